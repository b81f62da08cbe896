#include "output_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include "files.hpp"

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
#ifdef _WIN32
  // Windows' locks keep every other handle from the bytes they cover, even from reading them:
  // the lock covers one byte far past any end the file reaches, which only other locks meet.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  OVERLAPPED beyond{};
  beyond.OffsetHigh = 0x80000000;
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &beyond)) {
    return;
  }
  if (GetLastError() == ERROR_LOCK_VIOLATION) throw OutputBusy(BusyMessage(path));
  throw std::runtime_error("cannot lock the output file \"" + path + "\": Windows error " +
                           std::to_string(GetLastError()));
#else
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end, however far the file grows
  if (fcntl(descriptor, F_OFD_SETLK, &whole) == 0) return;
  if (errno == EAGAIN || errno == EACCES) throw OutputBusy(BusyMessage(path));
  throw std::runtime_error("cannot lock the output file \"" + path + "\": " + std::strerror(errno));
#endif
}

OutputLock OutputLock::Existing(const std::string& path, const std::string& shown) {
#ifdef _WIN32
  // Opened so that the file it locks can still be replaced by a rename over it.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OutputLock();
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return OutputLock();
  }
#else
  const int descriptor =
      open(path.c_str(), O_WRONLY | OpenNoTerminal | OpenNoInherit | OpenNonBlocking);
  if (descriptor < 0) return OutputLock();
#endif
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
