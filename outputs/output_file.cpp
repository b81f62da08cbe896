#include "output_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

#include "files.hpp"
#include "stop_signals.hpp"
#include "text_fields.hpp"
#include "usage_error.hpp"

namespace zantrel::outputs {

namespace {

constexpr int MaxLinks = 40;  // as the kernel follows at most
#ifdef _WIN32
constexpr std::size_t LongestName = 255;
// Windows has no permission to enter a folder.
constexpr int FolderTakesFiles = W_OK;
#else
constexpr std::size_t LongestName = NAME_MAX;
constexpr int FolderTakesFiles = W_OK | X_OK;
#endif

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
  throw UsageError("cannot write the output file \"" + path + "\": " + reason);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The links of /proc, such as /dev/stdout's /proc/self/fd/1, lead to open files rather than to
// names; only opening them as they are reaches the file, pipe or terminal behind them.
#ifndef _WIN32
bool InProc([[maybe_unused]] const std::string& folder) {
#ifdef __linux__
  struct statfs filesystem {};
  return statfs(folder.c_str(), &filesystem) == 0 && filesystem.f_type == PROC_SUPER_MAGIC;
#else
  return false;
#endif
}
#endif

// The temporary files being written, where the signal handler finds them: fixed slots, so that
// the handler needs neither memory nor a lock. Slots are taken and given back on the main thread.
struct TemporarySlot {
  bool Taken = false;
  std::atomic<bool> Made{false};  // the file exists under Path
  char Path[PATH_MAX] = {};
  // What the handler says of it, made beforehand: a handler can neither allocate nor escape.
  char Said[PATH_MAX + 128] = {};
};
TemporarySlot slots[4];

void Say(const char* text) {
  for (std::size_t left = std::strlen(text); left > 0;) {
    const auto written = write(STDERR_FILENO, text, static_cast<unsigned>(left));
    if (written <= 0) return;  // a closed stderr, as under SIGPIPE: nothing more to say
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

// Every terminating signal that can be caught and that a command meets in use (a stop from the
// terminal or the system, a closed pipe (`... | head`), a file size limit (`ulimit -f`)) removes
// the temporary files, says so, then ends the program as the signal would have, so that the
// caller sees 128 + signal.
void RemoveTemporaryFiles(int signal) {
#ifdef SIGPIPE
  // A stderr that is a closed pipe must not end the program by SIGPIPE in place of `signal`.
  if (signal != SIGPIPE) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
  }
#endif
  // Said of each file once it is gone, so that what is said is what happened.
  for (TemporarySlot& slot : slots) {
    if (!slot.Made.load() || !RemoveFileNow(slot.Path)) continue;
    Say("zantrel-cli: stopped by SIG");
    Say(SignalName(signal));
    Say(slot.Said);
  }
  RaiseAsDefault(signal);
}

void InstallHandlers() {
  // Kept to the very end of the program, past the destructors of its static objects: made in
  // storage of its own and never destroyed.
  alignas(SignalHandlers) static unsigned char storage[sizeof(SignalHandlers)];
  static const bool installed =
      (new (storage) SignalHandlers(EndingSignals(), RemoveTemporaryFiles), true);
  static_cast<void>(installed);
}

// The final name with a suffix, its last component shortened where the two together would pass
// the longest name a folder holds, so that any name that can be written can be written in place.
std::string TemporaryName(const std::string& finalPath) {
  constexpr std::string_view Suffix = ".partial-XXXXXX";
  const std::size_t slash = finalPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t nameLength =
      std::min(finalPath.size() - nameStart, LongestName - Suffix.size());
  return finalPath.substr(0, nameStart + nameLength) + std::string(Suffix);
}

void ReleaseSlot(int slot) {
  slots[slot].Made.store(false);
  slots[slot].Taken = false;
}

}  // namespace

OutputTarget ResolveOutput(const std::string& path, OutputWriting writing) {
  OutputTarget target;
  target.Path = path;
  std::string current = path;
  bool descriptorLink = false;
#ifndef _WIN32
  for (int links = 0;; ++links) {
    struct stat link {};
    if (lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    if (InProc(FolderOf(current))) {
      descriptorLink = true;
      break;
    }
    if (links == MaxLinks) Refuse(path, std::strerror(ELOOP));
    std::string text(PATH_MAX, '\0');
    const ssize_t length = readlink(current.c_str(), text.data(), text.size());
    if (length <= 0) Refuse(path, std::strerror(length < 0 ? errno : ENOENT));
    text.resize(static_cast<std::size_t>(length));
    current = text.front() == '/' ? text : FolderOf(current) + '/' + text;
  }
#endif
  target.Resolved = current;

  struct stat info {};
  if (stat(current.c_str(), &info) == 0) {
    target.Exists = true;
    target.Mode = info.st_mode;
    if (S_ISDIR(info.st_mode)) Refuse(path, "it is a folder");
    if (access(current.c_str(), W_OK) != 0) Refuse(path, std::strerror(errno));
    if (const auto identity = IdentityOf(current)) {
      target.Device = identity->Device;
      target.Inode = identity->Number;
    }
    target.Replace = S_ISREG(info.st_mode) && !descriptorLink;
    if (target.Replace && writing == OutputWriting::Replaced &&
        access(FolderOf(current).c_str(), FolderTakesFiles) != 0) {
      Refuse(path, "its folder does not take new files: " + std::string(std::strerror(errno)));
    }
    return target;
  }
  if (errno != ENOENT || descriptorLink) Refuse(path, std::strerror(errno));

  // A file still to be made: its folder must exist and take new files.
  const std::string folder = FolderOf(current);
  struct stat folderInfo {};
  if (stat(folder.c_str(), &folderInfo) != 0) {
    Refuse(path, errno == ENOENT ? "its folder \"" + folder + "\" does not exist"
                                 : std::string(std::strerror(errno)));
  }
  if (access(folder.c_str(), FolderTakesFiles) != 0) Refuse(path, std::strerror(errno));
  const auto folderIdentity = IdentityOf(folder);
  if (!folderIdentity) Refuse(path, std::strerror(errno));
  target.Replace = true;
  target.Device = folderIdentity->Device;
  target.Inode = folderIdentity->Number;
  target.NewName = NameOf(current);
  return target;
}

std::string WriteFailure(const std::string& path, const std::string& reason) {
  return "cannot write the output file \"" + path + "\": " + reason;
}

bool SameFile(const OutputTarget& a, const OutputTarget& b) {
  return a.Device == b.Device && a.Inode == b.Inode && a.NewName == b.NewName;
}

bool Overwrites(const OutputTarget& output, const std::string& inputPath) {
  if (!output.Exists) return false;
  // "-" reads stdin, whatever file the shell opened there (`< b.csv`).
  const auto input = inputPath == "-" ? IdentityOfDescriptor(STDIN_FILENO) : IdentityOf(inputPath);
  return input && *input == FileIdentity{output.Device, output.Inode};
}

void RefuseOutputsOverInputs(const std::vector<NamedPath>& outputs,
                             const std::vector<NamedPath>& inputs, OutputWriting writing) {
  for (const auto& [outputOption, outputPath] : outputs) {
    if (outputPath.empty()) continue;
    const OutputTarget target = ResolveOutput(outputPath, writing);
    for (const auto& [inputOption, inputPath] : inputs) {
      if (Overwrites(target, inputPath)) {
        throw UsageError(outputOption + " \"" + outputPath + "\" is " + inputOption + " \"" +
                         inputPath + (inputPath == "-" ? "\" (stdin)" : "\"") +
                         ", which the command reads: an output never replaces an input, so "
                         "give it another name");
      }
    }
  }
}

OutputFile::OutputFile(const std::string& path, OutputLock held)
    : path_(path), existing_(std::move(held)) {
  if (path_.empty()) {
    stream_ = stdout;
    return;
  }
  const OutputTarget target = ResolveOutput(path_);
  if (target.Replace) {
    if (!existing_.Held() && target.Exists) {
      existing_ = OutputLock::Existing(target.Resolved, path_);
    }
    OpenTemporary(target);
  } else {
    OpenDirectly(target);
  }
}

void OutputFile::OpenDirectly(const OutputTarget& target) {
  // A regular file behind a descriptor (/dev/stdout sent to a file) is added to, as writing to
  // the descriptor itself would; devices and FIFOs take no position.
  const int flags = O_WRONLY | OpenNoTerminal | OpenNoInherit | OpenBinary |
                    (S_ISREG(target.Mode) ? O_APPEND : 0);
  const int descriptor = open(target.Resolved.c_str(), flags);
  if (descriptor < 0) Refuse(path_, std::strerror(errno));
  stream_ = fdopen(descriptor, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    close(descriptor);
    Refuse(path_, std::strerror(error));
  }
}

void OutputFile::OpenTemporary(const OutputTarget& target) {
  finalPath_ = target.Resolved;
  const std::string name = TemporaryName(finalPath_);
  if (name.size() >= PATH_MAX) Refuse(path_, std::strerror(ENAMETOOLONG));
  InstallHandlers();
  // No signal falls between the making of the file and its listing.
  const SignalsHeld held(EndingSignals());
  for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
    if (!slots[i].Taken) {
      slot_ = i;
      break;
    }
  }
  if (slot_ < 0) throw std::logic_error("too many output files at once");
  TemporarySlot& slot = slots[slot_];
  slot.Taken = true;
  std::memcpy(slot.Path, name.c_str(), name.size() + 1);
  const int descriptor = MakeUniqueFile(slot.Path);
  if (descriptor < 0) {
    const int error = errno;
    ReleaseSlot(slot_);
    slot_ = -1;
    Refuse(path_, std::strerror(error));
  }
  slot.Made.store(true);
  temporaryPath_ = slot.Path;
  const std::string said =
      studies::MessageText(" before \"" + path_ + "\" was finished: it is left as it was") + "\n";
  std::memcpy(slot.Said, said.c_str(), std::min(said.size() + 1, sizeof slot.Said));
  slot.Said[sizeof slot.Said - 1] = '\0';
  // Locked before it takes the file's name, and until the command is done with it.
  try {
    OutputLock::Lock(descriptor, path_);
  } catch (...) {
    close(descriptor);
    unlink(temporaryPath_.c_str());
    ReleaseSlot(slot_);
    slot_ = -1;
    throw;
  }

#ifndef _WIN32
  // mkstemp makes the file private. A replaced file keeps its permissions; a new one gets those
  // any new file of the user gets.
  mode_t mode = target.Mode & 0777;
  if (!target.Exists) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(descriptor, mode);
#endif
  stream_ = fdopen(descriptor, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    close(descriptor);
    unlink(temporaryPath_.c_str());
    ReleaseSlot(slot_);
    slot_ = -1;
    Refuse(path_, std::strerror(error));
  }
}

OutputFile::~OutputFile() {
  if (path_.empty() || committed_) return;
  std::fclose(stream_);
  if (slot_ >= 0) {
    unlink(temporaryPath_.c_str());
    ReleaseSlot(slot_);
  }
}

void OutputFile::Failed(int error) const {
  if (path_.empty()) {
    throw std::runtime_error("writing to stdout failed: " + std::string(std::strerror(error)));
  }
  throw std::runtime_error(WriteFailure(path_, std::strerror(error)));
}

void OutputFile::Commit() {
  if (path_.empty()) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) Failed(errno != 0 ? errno : EIO);
    return;
  }
  int error = 0;
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) error = errno != 0 ? errno : EIO;
  if (std::fclose(stream_) != 0 && error == 0) error = errno;
  committed_ = true;
  if (slot_ >= 0) {
    // Renamed before it leaves the list: a signal in between only removes a name that is gone.
#ifdef _WIN32
    // Windows renames over no file that is open: the old file's lock goes just before.
    existing_ = OutputLock();
#endif
    if (error == 0) error = RenameOver(temporaryPath_, finalPath_);
    if (error != 0) unlink(temporaryPath_.c_str());
    ReleaseSlot(slot_);
  }
  if (error != 0) {
    throw std::runtime_error(WriteFailure(path_, std::strerror(error)));
  }
}

}  // namespace zantrel::outputs
