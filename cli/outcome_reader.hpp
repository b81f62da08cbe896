#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "arguments.hpp"
#include "model_settings.hpp"
#include "run_command.hpp"

namespace zantrel::cli {

// A study CSV that cannot be read; the message names the file and the line. Bad input, so it
// ends the command with the usage exit code.
class CsvError : public UsageError {
 public:
  using UsageError::UsageError;
};

// The study that a row belongs to, as its own columns name it.
struct StudyIdentity {
  ModelSettings Settings;
  // The same for every row of one study and different between studies: the scenario, the round
  // limit and every setting, written alike for equal values.
  std::string Key;
  // False for rows of older CSVs, whose columns did not name their study.
  bool Named = true;
};

// One run of a study CSV.
struct StudyRow {
  bool Sweep = false;
  std::int64_t Point = -1;  // the sweep's point; -1 in a batch
  std::int64_t Run = 0;
  std::shared_ptr<const StudyIdentity> Study;  // shared by the rows of one study
  RunOutcome Outcome;
};

// Reads the rows of a study CSV as `batch` and `sweep` write them, one at a time, and hands each
// to `take`; nothing but the row at hand is held, whatever the size of the file. The first line
// must be a header; a header can come again (CSVs joined with cat), and applies to the rows that
// follow it. Every field is checked: the settings, that the counts add up to the study's number
// of agents and that each group count is the sum of its strategy counts, so a file cut or mixed
// up is not read as if it were sound. A UTF-8 byte-order mark is skipped; lines are bounded.
// `name` names the input in messages. Throws CsvError.
void ReadStudyRows(std::istream& in, const std::string& name,
                   const std::function<void(const StudyRow&)>& take);

}  // namespace zantrel::cli
