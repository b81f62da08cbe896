#pragma once

// Runs the zantrel-cli binary for the runner tests and reads what it wrote.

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

// Runs zantrel-cli with `arguments` (already quoted for the shell) through the shell, in the
// scratch folder, so that `arguments` may end in a redirection of stdin and relative names land
// in the folder.
inline CliResult RunCli(const ScratchDir& dir, const std::string& arguments) {
  const std::string command = "cd '" + dir.Path().string() + "' && " + std::string(ZANTREL_CLI) +
                              " " + arguments + " >" + (dir / "stdout").string() + " 2>" +
                              (dir / "stderr").string();
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir / "stdout"),
          ReadText(dir / "stderr")};
}

}  // namespace zantrel::cli::testing
