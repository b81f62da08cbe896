#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv_fields.hpp"
#include "line_reader.hpp"
#include "model_settings.hpp"
#include "run_outcome.hpp"
#include "strategy.hpp"
#include "study_error.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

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
  // Rows of the common layout name their point whether batch or sweep: Sweep is false, and
  // whether the rows make a sweep is told by the points they hold (see StudyKind).
  bool CommonLayout = false;
  bool Sweep = false;       // a row of an older layout's sweep
  std::int64_t Point = -1;  // the sweep's point (0 in a batch of the common layout); -1 in an
                            // older layout's batch
  std::int64_t Run = 0;
  std::shared_ptr<const StudyIdentity> Study;  // shared by the rows of one study
  // The first seed of a study of independent seeds (see SeedRule), which its rows name; none for
  // common seeds, whose first seed is a row's seed less its run.
  std::optional<std::uint64_t> IndependentFrom;
  RunOutcome Outcome;

  std::uint64_t FirstSeed() const {
    return IndependentFrom ? *IndependentFrom : Outcome.Seed - static_cast<std::uint64_t>(Run);
  }
};

// What tells the points of a study apart: their index in a sweep as well as their settings, so
// that two points of the same settings are never merged into one.
inline std::string PointKey(const StudyRow& row) {
  return std::to_string(row.Point) + ' ' + row.Study->Key +
         (row.IndependentFrom ? " independent from " + std::to_string(*row.IndependentFrom) : "");
}

// Whether the study CSVs given together are of one kind. Among rows of the older layouts the
// first row read fixes it, and a row of a batch among sweeps, or of a sweep among batches, is
// refused. Rows of the common layout name their point and every setting, so they go with any:
// they make a sweep once one of them is of a point other than 0.
class StudyKind {
 public:
  // Throws StudyError naming `file` and the first file, and what to do: "`command` the CSVs of
  // batches and of sweeps apart".
  void Check(const std::string& file, const StudyRow& row, const char* command);
  bool Sweep() const { return sweep_ || laterPoint_; }

 private:
  bool seen_ = false;
  bool sweep_ = false;
  bool laterPoint_ = false;
  std::string firstFile_;
};

// The one check of the lines of a study CSV, for every reader of them (summaries, figures,
// resume, Python): given the lines one at a time, it reads the headers and checks every row, as
// ReadStudyRows says. A line may end in "\r" (written on Windows) and begin with a UTF-8
// byte-order mark: both are read past, by every reader alike.
class StudyLineReader {
 public:
  explicit StudyLineReader(std::string name);
  ~StudyLineReader();
  StudyLineReader(const StudyLineReader&) = delete;
  StudyLineReader& operator=(const StudyLineReader&) = delete;

  // Reads line `number` (from 1, without its "\n"; `tooLong`: cut at LineReader's bound):
  // the row it holds, valid until the next call, or null for a header or an empty line. Throws
  // CsvError naming the input and line.
  const StudyRow* Read(std::string_view line, long long number, bool tooLong = false);
  bool HeaderRead() const;
  // The last header read, without its line end and byte-order mark; empty before one.
  const std::string& Header() const;
  // `line` without a "\r" at its end and a byte-order mark at its start.
  static std::string_view Stripped(std::string_view line);

 private:
  struct State;
  std::string name_;
  std::unique_ptr<State> state_;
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

}  // namespace zantrel::studies
