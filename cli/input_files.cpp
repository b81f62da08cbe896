#include "input_files.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "arguments.hpp"

namespace zantrel::cli {

InputFiles::Opened InputFiles::Open(const std::string& name, const std::string& what) {
  // A trajectory CSV named "-" is a file of that name, as it always was: only study CSVs come
  // from stdin.
  if (name == "-" && what == "study CSV") {
    if (stdinRead_) throw UsageError("- (stdin) is given twice: it can be read once");
    stdinRead_ = true;
    return {std::cin, "stdin"};
  }
  // A folder opens like a file and reads as empty; name it for what it is.
  if (std::filesystem::is_directory(name)) {
    throw UsageError("cannot read the " + what + " \"" + name + "\": it is a folder");
  }
  auto file = std::make_unique<std::ifstream>(name);
  if (!*file) {
    throw UsageError("cannot read the " + what + " \"" + name + "\": " + std::strerror(errno));
  }
  files_.push_back(std::move(file));
  return {*files_.back(), name};
}

}  // namespace zantrel::cli
