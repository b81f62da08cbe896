#include "experiment_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "arguments.hpp"
#include "files.hpp"

namespace zantrel::cli {

namespace {

// Only a regular file of at most this size is an experiment file: a device, a FIFO or a folder
// would be read without end, waited on, or read as nothing.
constexpr std::size_t MaxExperimentBytes = std::size_t{1} << 20;

}  // namespace

studies::Experiment ReadExperiment(const std::string& path) {
  const auto refusal = [&](const std::string& reason) {
    return UsageError("cannot read the experiment file \"" + path + "\": " + reason);
  };
  // Not waiting on open: a FIFO without a writer is refused below rather than waited for.
  const int descriptor =
      open(path.c_str(), O_RDONLY | OpenNonBlocking | OpenNoTerminal | OpenNoInherit | OpenBinary);
  if (descriptor < 0) throw refusal(std::strerror(errno));
  struct Closer {
    int Descriptor;
    ~Closer() { close(Descriptor); }
  } const closer{descriptor};
  struct stat status {};
  if (fstat(descriptor, &status) != 0) throw refusal(std::strerror(errno));
  if (S_ISDIR(status.st_mode)) throw refusal("it is a folder");
  if (!S_ISREG(status.st_mode)) throw refusal("it is not a regular file");
  const std::string tooLarge = "it is larger than " + std::to_string(MaxExperimentBytes >> 20) +
                               " MiB, too large for an experiment file";
  if (static_cast<std::uintmax_t>(status.st_size) > MaxExperimentBytes) throw refusal(tooLarge);
  // Read to one byte past the limit, in case the file grew since it was looked at.
  std::string text(MaxExperimentBytes + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    const ssize_t got = read(descriptor, text.data() + length, text.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw refusal(std::strerror(errno));
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  if (length > MaxExperimentBytes) throw refusal(tooLarge);
  text.resize(length);
  return studies::ParseExperiment(text, path);
}

}  // namespace zantrel::cli
