#include "study_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "study_error.hpp"

namespace zantrel::python {

namespace {

// The descriptor of the regular file `path`, open for reading. Throws StudyError.
int OpenRegularFile(const std::string& path, const std::string& what) {
  const auto refusal = [&](const std::string& reason) {
    return studies::StudyError("cannot read the " + what + " \"" + path + "\": " + reason);
  };
  // The C library would read only the name before it.
  if (path.find('\0') != std::string::npos) throw refusal("its name holds a NUL byte");
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) throw refusal(std::strerror(errno));
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    const int error = errno;
    close(descriptor);
    throw refusal(std::strerror(error));
  }
  if (!S_ISREG(status.st_mode)) {
    close(descriptor);
    throw refusal(S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file");
  }
  return descriptor;
}

}  // namespace

StudyFile::StudyFile(const std::string& path, const std::string& what)
    : buffer_(OpenRegularFile(path, what), std::ios::in),  // closes the descriptor when it goes
      stream_(&buffer_) {}

studies::StudyInputs::Opened StudyFileInputs::Open(const std::string& name,
                                                   const std::string& what) {
  files_.push_back(std::make_unique<StudyFile>(name, what));
  return {files_.back()->Stream(), name};
}

}  // namespace zantrel::python
