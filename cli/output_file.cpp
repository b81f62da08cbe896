/*
 * Hands a command one stream to write to, either stdout or a temporary file that a rename turns
 * into the target. The constructor opens it, the caller writes through Stream(), and Commit must
 * come last: without it the destructor deletes what was written. An empty path_ selects the stdout
 * case in all three.
 */
#include "output_file.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "arguments.hpp"

namespace zantrel::cli {

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path_.empty()) {
    stream_ = stdout;
    return;
  }
  temporaryPath_ = path_ + ".partial-XXXXXX";
  const int descriptor = mkstemp(temporaryPath_.data());
  if (descriptor < 0) {
    throw UsageError("cannot write the output file \"" + path_ + "\": " + std::strerror(errno));
  }
  // mkstemp makes the file private; give it the permissions any new file of the user gets.
  const mode_t mask = umask(0);
  // umask can only be read by setting it, so the old mask goes straight back; with mask 022 the
  // file gets 0666 & ~022 = 0644.
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  stream_ = fdopen(descriptor, "w");
  if (stream_ == nullptr) {
    // Saved first, because close and remove may overwrite errno.
    const int error = errno;
    close(descriptor);
    std::remove(temporaryPath_.c_str());
    throw UsageError("cannot write the output file \"" + path_ + "\": " + std::strerror(error));
  }
}

OutputFile::~OutputFile() {
  if (path_.empty() || committed_) return;
  std::fclose(stream_);
  std::remove(temporaryPath_.c_str());
}

void OutputFile::Commit() {
  if (path_.empty()) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      throw std::runtime_error("writing to stdout failed");
    }
    return;
  }
  const bool writeFailed = std::fflush(stream_) != 0 || std::ferror(stream_);
  const bool closeFailed = std::fclose(stream_) != 0;
  // Set even if the rename then fails: the stream is closed by now, and the destructor must not
  // close it again.
  committed_ = true;
  if (writeFailed || closeFailed || std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    std::remove(temporaryPath_.c_str());
    throw std::runtime_error("cannot write the output file \"" + path_ +
                             "\": " + std::strerror(error));
  }
}

}  // namespace zantrel::cli
