#pragma once

#include <cstdio>
#include <string>

namespace zantrel::cli {

// Where a command writes its data: stdout, or a file that appears under its name only once all
// of it has been written. Until Commit the data goes to a temporary file beside it, which is
// removed if the command fails, so a failed or interrupted run leaves no partial file behind.
class OutputFile {
 public:
  // An empty path means stdout. Throws UsageError when the file cannot be created.
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* Stream() const { return stream_; }

  // Flushes and moves the file into place. Throws std::runtime_error on a write error.
  void Commit();

 private:
  std::string path_;
  std::string temporaryPath_;
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
};

}  // namespace zantrel::cli
