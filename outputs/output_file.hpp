#pragma once

#include <sys/types.h>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "output_lock.hpp"

namespace zantrel::outputs {

// Where an output path leads, found out before anything is written.
struct OutputTarget {
  std::string Path;      // as given
  std::string Resolved;  // with its symbolic links followed
  // A regular file, or one still to be made: written beside it and renamed into place. Anything
  // else (a device, a FIFO, a descriptor such as /dev/stdout) is written into directly.
  bool Replace = false;
  bool Exists = false;
  mode_t Mode = 0;  // of the existing file
  // What the target is: the file itself, or for a file still to be made its folder and name.
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::string NewName;
};

// How an output is written: into a temporary file renamed over the old one (OutputFile), which
// needs a folder that takes new files, or into the existing file itself (a study's rows, written
// and flushed row by row), which needs only the file to be writable.
enum class OutputWriting { Replaced, InPlace };

// Follows `path` to what it names and checks that it can be written so: a folder, a missing
// folder or a missing permission throw UsageError naming the path, so that a run is refused
// before it starts rather than failing at its end.
OutputTarget ResolveOutput(const std::string& path,
                           OutputWriting writing = OutputWriting::Replaced);

// Whether two outputs lead to the same file.
bool SameFile(const OutputTarget& a, const OutputTarget& b);

// A file that a command reads or writes, and what names it in messages: an option such as
// "--output", or "the experiment file".
using NamedPath = std::pair<std::string, std::string>;

// Whether writing `output` would replace the existing file `inputPath` ("-": the file open as
// stdin), whatever path, link or hard link leads there.
bool Overwrites(const OutputTarget& output, const std::string& inputPath);

// Refuses, with a UsageError naming both, an output (empty: none) that leads to an input, so
// that no command can destroy what it reads.
void RefuseOutputsOverInputs(const std::vector<NamedPath>& outputs,
                             const std::vector<NamedPath>& inputs,
                             OutputWriting writing = OutputWriting::Replaced);

// "cannot write the output file "PATH": REASON", as every output says a failed write.
std::string WriteFailure(const std::string& path, const std::string& reason);

// Where a command writes its data: stdout, a regular file that appears under its name only once
// all of it has been written, or a device or FIFO written into directly. A regular file's data
// goes to a temporary file beside it until Commit; that file is removed if the command fails or
// is stopped by SIGINT, SIGTERM, SIGHUP, SIGPIPE or SIGXFSZ (on Windows SIGINT, SIGTERM or
// SIGBREAK), so no partial file is ever left behind. The file under its name and the one that
// replaces it are locked (OutputLock) from the start until the end, so that a second writer is
// refused; two writers of a file still to be made can both start, and the file is then one of
// theirs, whole.
class OutputFile {
 public:
  // An empty path means stdout. Throws UsageError when the output cannot be written, OutputBusy
  // when another writer holds it. `held`: the file's lock, when the caller took it earlier.
  explicit OutputFile(const std::string& path, OutputLock held = {});
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* Stream() const { return stream_; }

  // Flushes and, for a regular file, moves it into place. Throws std::runtime_error on a write
  // error.
  void Commit();
  // Throws the error of a write that failed before Commit (errno `error`), naming the output.
  [[noreturn]] void Failed(int error) const;

 private:
  void OpenDirectly(const OutputTarget& target);
  void OpenTemporary(const OutputTarget& target);

  std::string path_;
  std::string finalPath_;      // where a temporary file is renamed to
  std::string temporaryPath_;  // empty when written directly
  int slot_ = -1;              // of the temporary file in the list the signal handler removes
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
  OutputLock existing_;  // of the file that this one replaces
};

}  // namespace zantrel::outputs
