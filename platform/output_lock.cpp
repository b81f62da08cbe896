#include "output_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zantrel {

std::string BusyMessage(const std::string& path) {
  return "cannot write the output file \"" + path +
         "\": another process is writing it (it holds the file's lock); wait for it to end, or "
         "give another name";
}

void OutputLock::Lock(int descriptor, const std::string& path) {
  struct stat info {};
  if (fstat(descriptor, &info) != 0) {
    throw std::runtime_error("cannot lock the output file \"" + path +
                             "\": " + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) return;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end, however far the file grows
  if (fcntl(descriptor, F_OFD_SETLK, &whole) == 0) return;
  if (errno == EAGAIN || errno == EACCES) throw OutputBusy(BusyMessage(path));
  throw std::runtime_error("cannot lock the output file \"" + path + "\": " + std::strerror(errno));
}

OutputLock OutputLock::Existing(const std::string& path, const std::string& shown) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return OutputLock();
  OutputLock lock(descriptor);
  Lock(descriptor, shown.empty() ? path : shown);
  return lock;
}

OutputLock::~OutputLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

OutputLock& OutputLock::operator=(OutputLock&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

}  // namespace zantrel
