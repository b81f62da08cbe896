#pragma once

#include <stdexcept>
#include <string>

namespace zantrel {

// An output that another process (or another open of it in this one) is writing: refused at
// once rather than waited for, so that two writers never mix their rows in one file.
class OutputBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An advisory write lock on a whole output file, held for as long as the object lives: an open
// file description lock (fcntl F_OFD_SETLK). Unlike a process's POSIX record locks it is not
// dropped when the process closes some other descriptor of the same file (reading it back to
// resume, say), it conflicts between two opens within one process (two Python threads), and
// on NFS it travels to the server as a POSIX lock, where flock would not on older kernels.
// Every writer of this program takes it; programs that take no lock are not kept out.
class OutputLock {
 public:
  OutputLock() = default;
  // Locks the regular file open for writing at `descriptor`, which the caller keeps open as
  // long as the lock is needed (the lock goes with the open file, and with it when it closes).
  // Devices, FIFOs and terminals are not locked. Throws OutputBusy naming `path` when another
  // writer holds the lock, std::runtime_error when the lock cannot be taken.
  static void Lock(int descriptor, const std::string& path);
  // Opens the existing regular file `path` for writing, neither made nor cut, and locks it for
  // the life of the object; none when there is no such file. Messages name it `shown` (the
  // path as the user gave it), or `path`.
  static OutputLock Existing(const std::string& path, const std::string& shown = {});

  ~OutputLock();
  OutputLock(OutputLock&& other) noexcept : descriptor_(other.descriptor_) {
    other.descriptor_ = -1;
  }
  OutputLock& operator=(OutputLock&& other) noexcept;
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

  bool Held() const { return descriptor_ >= 0; }

 private:
  explicit OutputLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

// "cannot write the output file "PATH": another process is writing it ...", the refusal of a
// locked output in every front end.
std::string BusyMessage(const std::string& path);

}  // namespace zantrel
