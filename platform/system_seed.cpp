#include "system_seed.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zantrel {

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

}  // namespace zantrel
