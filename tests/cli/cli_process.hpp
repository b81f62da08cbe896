#pragma once

// Runs the zantrel-cli binary for the runner tests and reads what it wrote.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zantrel::cli::testing {

namespace fs = std::filesystem;

struct CliResult {
  int exitCode;
  std::string out;
  std::string err;
};

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.push_back("");  // an empty last field
  return fields;
}

// The fields of a CSV row under the columns `names` of its header, joined by commas: what a test
// checks of a row whatever other columns the file has. "?" for a column the header lacks.
inline std::string FieldsNamed(const std::string& header, const std::string& row,
                               const std::vector<std::string>& names) {
  const std::vector<std::string> columns = CsvFields(header);
  const std::vector<std::string> fields = CsvFields(row);
  std::string text;
  for (const std::string& name : names) {
    std::size_t at = 0;
    while (at < columns.size() && columns[at] != name) ++at;
    text += (text.empty() ? "" : ",") + (at < fields.size() ? fields[at] : std::string("?"));
  }
  return text;
}

// A scratch folder of its own for each test process, removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir()
      : path_(fs::temp_directory_path() / ("zantrel-cli-test-" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() { fs::remove_all(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Runs a shell command line in the scratch folder, its output into files there, and reads them.
inline CliResult RunInDir(const ScratchDir& dir, const std::string& command) {
  const std::string line = "cd '" + dir.Path().string() + "' && " + command + " >" +
                           (dir / "stdout").string() + " 2>" + (dir / "stderr").string();
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir / "stdout"),
          ReadText(dir / "stderr")};
}

// Runs zantrel-cli with `arguments` (already quoted for the shell) through the shell, in the
// scratch folder, so that `arguments` may end in a redirection of stdin and relative names land
// in the folder.
inline CliResult RunCli(const ScratchDir& dir, const std::string& arguments) {
  return RunInDir(dir, std::string(ZANTREL_CLI) + " " + arguments);
}

// Holds a write lock on a file as another writer of it would, until destroyed.
class ForeignWriter {
 public:
  explicit ForeignWriter(const fs::path& path)
      : descriptor_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    locked_ = descriptor_ >= 0 && fcntl(descriptor_, F_OFD_SETLK, &whole) == 0;
  }
  ~ForeignWriter() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  ForeignWriter(const ForeignWriter&) = delete;
  ForeignWriter& operator=(const ForeignWriter&) = delete;
  bool Locked() const { return locked_; }

 private:
  int descriptor_;
  bool locked_ = false;
};

}  // namespace zantrel::cli::testing
