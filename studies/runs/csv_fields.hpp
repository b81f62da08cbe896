#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "outcome_row.hpp"
#include "study_error.hpp"
#include "sweep_grid.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

// A study CSV that cannot be read; the message names the file and the line. Bad input, so it
// ends the command with the usage exit code.
class CsvError : public StudyError {
 public:
  using StudyError::StudyError;
};

// A study has at most as many runs per point as --runs takes, and at most as many points as a
// grid: a row past them is not one of a study, and no count of runs can overflow.
inline constexpr std::int64_t LargestRun = std::numeric_limits<int>::max() - 1;
inline constexpr std::int64_t LargestPoint = static_cast<std::int64_t>(MaxGridPoints) - 1;

// The name of an outcome column by its place, 0 for "run": made once, as every row needs them.
inline std::string_view ColumnName(int index) {
  static const std::vector<std::string> names = OutcomeColumnNames();
  return names[static_cast<std::size_t>(index)];
}

// The fields of one line of a CSV, checked alike by the readers of study and trajectory CSVs;
// a refusal names the input and the line.
class FieldReader {
 public:
  FieldReader(const std::string& name, long long line) : name_(name), line_(line) {}

  [[noreturn]] void Fail(const std::string& message) const {
    throw CsvError(name_ + ":" + std::to_string(line_) + ": " + message);
  }

  template <class Number>
  Number Whole(std::string_view text, std::string_view column, Number low, Number high) const {
    Number value{};
    if (!ParseWhole(text, value) || value < low || value > high) {
      Fail(std::string(column) + " must be a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not " + Quoted(text));
    }
    return value;
  }

 private:
  const std::string& name_;
  long long line_;
};

}  // namespace zantrel::studies
