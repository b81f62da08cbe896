/*
 * Draws 64 bits from the operating system's random source, or throws with the reason for the
 * failure and the caller's remedy. On Windows a single BCryptGenRandom call fills the seed.
 * Elsewhere getrandom fills it in as many calls as it takes, and a kernel without that call hands
 * the work to SeedFromDevice, which reads /dev/urandom through ReadAll. Nothing is kept between
 * calls.
 */
#include "system_seed.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>
#else
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#endif

namespace zantrel {

#ifdef _WIN32

std::uint64_t SeedFromSystem(std::string_view remedy) {
  std::uint64_t seed = 0;
  const NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&seed), sizeof seed,
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status != 0) {
    // A failing NTSTATUS is negative as a signed number; the cast prints it as an unsigned one.
    throw std::runtime_error(
        "cannot take a seed from the system's random source: BCryptGenRandom failed with " +
        std::to_string(static_cast<unsigned long>(status)) + "; " + std::string(remedy));
  }
  return seed;
}

#else

namespace {

[[noreturn]] void Fail(int error, std::string_view remedy) {
  throw std::runtime_error(std::string("cannot take a seed from the system's random source: ") +
                           std::strerror(error) + "; " + std::string(remedy));
}

// Reads all of `size` bytes, resuming after interruptions. Returns 0, or the error that stopped it
// (EIO for a source that ended).
int ReadAll(int descriptor, unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t got = read(descriptor, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    // A read of 0 bytes sets no errno and would repeat forever, so it needs an error value of its
    // own.
    if (got == 0) return EIO;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return 0;
}

// Kernels older than getrandom (Linux 3.17) have only the device.
std::uint64_t SeedFromDevice(std::string_view remedy) {
  std::uint64_t seed = 0;
  const int descriptor = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) Fail(errno, remedy);
  const int error = ReadAll(descriptor, reinterpret_cast<unsigned char*>(&seed), sizeof seed);
  // The error is already held in a variable, so whatever close does to errno cannot change the
  // message.
  close(descriptor);
  if (error != 0) Fail(error, remedy);
  return seed;
}

}  // namespace

std::uint64_t SeedFromSystem(std::string_view remedy) {
  std::uint64_t seed = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&seed);
  std::size_t filled = 0;
  while (filled < sizeof seed) {
    // A call may give fewer bytes than asked: after 3 of 8, the next one asks for 5 at offset 3.
    const ssize_t got = getrandom(bytes + filled, sizeof seed - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSYS) return SeedFromDevice(remedy);
      Fail(errno, remedy);
    }
    filled += static_cast<std::size_t>(got);
  }
  return seed;
}

#endif

}  // namespace zantrel
