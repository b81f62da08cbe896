#pragma once

#include <functional>
#include <istream>
#include <string>

#include "arguments.hpp"
#include "run_command.hpp"

namespace zantrel::cli {

// A study CSV that cannot be read; the message names the file and the line. Bad input, so it
// ends the command with the usage exit code.
class CsvError : public UsageError {
 public:
  using UsageError::UsageError;
};

// Reads the rows of a study CSV as `batch --output` writes them and hands each run to `take`.
// The first line must be the header; later copies of it are skipped, so CSVs joined with `cat`
// read as one. Every field is checked, including that the group counts are the sums of their
// strategy counts, so a file cut or mixed up is not summarized as if it were sound.
// `name` names the input in messages. Throws CsvError.
void ReadOutcomes(std::istream& in, const std::string& name,
                  const std::function<void(const RunOutcome&)>& take);

}  // namespace zantrel::cli
