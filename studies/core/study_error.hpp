#pragma once

#include <stdexcept>
#include <string>

#include "error_text.hpp"

namespace zantrel::studies {

// Input that a study cannot use: a setting, a grid, an experiment file or a study CSV. The
// message says what is wrong and names the file and line where there is one; a front end shows
// it as it is (the command line ends with its usage exit code).
class StudyError : public std::runtime_error {
 public:
  explicit StudyError(const std::string& message) : std::runtime_error(NulEscaped(message)) {}
  // "name:line: message", for an error found at a line of a file.
  StudyError(const std::string& file, long long line, const std::string& message)
      : std::runtime_error(NulEscaped(file + ":" + std::to_string(line) + ": " + message)),
        file_(file),
        line_(line) {}

  // The file and line the error was found at; empty and 0 when it concerns no file.
  const std::string& File() const { return file_; }
  long long Line() const { return line_; }

 private:
  std::string file_;
  long long line_ = 0;
};

}  // namespace zantrel::studies
