#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "csv_fields.hpp"
#include "line_reader.hpp"
#include "outcome_row.hpp"
#include "round_measures.hpp"
#include "strategy.hpp"

namespace zantrel::studies {

// Which columns a trajectory CSV has, as its header says.
struct TrajectoryLayout {
  bool Sweep = false;
  TrajectoryExtras Extras;
};
// The layout whose header is `header`, if any.
std::optional<TrajectoryLayout> TrajectoryLayoutOf(std::string_view header);

// One row of a trajectory CSV: a run's group counts at one round (0: right after the set-up),
// and the measures and strategy counts where the file has them.
struct TrajectoryRow {
  bool Sweep = false;
  std::int64_t Point = -1;  // the sweep's point; -1 in a batch
  std::int64_t Run = 0;
  int Round = 0;
  OneBased<int, GroupTotal> Count{};
  TrajectoryExtras Extras;  // which of the following the file holds
  std::array<std::optional<double>, MeasureTotal> Measures{};
  OneBased<int, StrategyTotal> StrategyCount{};
  long long Line = 0;  // where it was read, for messages
};

// Reads one data line of a trajectory CSV of `layout` into `row`: every field is checked. Throws
// CsvError naming `name` and `lineNumber`.
void ReadTrajectoryLine(std::string_view line, const TrajectoryLayout& layout,
                        const std::string& name, long long lineNumber, TrajectoryRow& row);

// Reads a trajectory CSV as `batch --trajectories` and `sweep --trajectories` write it,
// [point,]run,round,g1..g9 and the extras they were asked for, one row at a time: nothing but the
// row at hand is held. As for study CSVs, a header may come again, a byte-order mark is skipped,
// lines are bounded and every field is checked; the messages name the file and the line. Whether
// the rows fit a study is for the caller to check.
class TrajectoryReader {
 public:
  TrajectoryReader(std::istream& in, std::string name);

  // The next row; false at the end of the input. Throws CsvError.
  bool Next(TrajectoryRow& row);
  const std::string& Name() const { return name_; }

 private:
  LineReader lines_;
  std::string name_;
  std::string line_;
  std::optional<TrajectoryLayout> layout_;  // none before the header
};

}  // namespace zantrel::studies
