/*
 * Turns the lines of a trajectory CSV into checked rows. A header line is matched against the
 * header text of each possible layout, and the layout found fixes how many fields the data lines
 * after it must have and what each one means. TrajectoryReader keeps that layout from call to
 * call, while ReadTrajectoryLine keeps nothing and takes the layout from its caller, so that
 * resuming a study can use it on single lines. Input that does not fit ends in an error naming the
 * input.
 */
#include "trajectory_reader.hpp"

#include <cmath>
#include <utility>

#include "number_text.hpp"
#include "outcome_reader.hpp"

namespace zantrel::studies {

// Builds the header of each of the eight combinations and compares whole texts, so a header with a
// column renamed, moved or added matches none.
std::optional<TrajectoryLayout> TrajectoryLayoutOf(std::string_view header) {
  for (const bool sweep : {false, true}) {
    for (const bool measures : {false, true}) {
      for (const bool strategies : {false, true}) {
        const TrajectoryLayout layout{sweep, {measures, strategies}};
        if (header == TrajectoryHeader(sweep, layout.Extras)) return layout;
      }
    }
  }
  return std::nullopt;
}

// The row is filled as the fields are checked, so after a throw it may hold a mix of this line and
// the one before.
void ReadTrajectoryLine(std::string_view line, const TrajectoryLayout& layout,
                        const std::string& name, long long lineNumber, TrajectoryRow& row) {
  const FieldReader reader(name, lineNumber);
  const auto fields = SplitFields(line);
  const bool sweep = layout.Sweep;
  const TrajectoryExtras extras = layout.Extras;
  // With nine groups and no extras, a sweep's line has 3 + 9 = 12 fields and a batch's 2 + 9 = 11.
  const std::size_t expected = (sweep ? 3 : 2) + GroupTotal + (extras.Measures ? MeasureTotal : 0) +
                               (extras.StrategyCounts ? StrategyTotal : 0);
  if (fields.size() != expected) {
    reader.Fail("expected " + std::to_string(expected) + " fields as the header " +
                TrajectoryHeader(sweep, extras) + " says, found " + std::to_string(fields.size()));
  }
  std::size_t at = 0;
  row.Sweep = sweep;
  row.Extras = extras;
  // From here `at` walks the fields from left to right, so the order of the reads below must stay
  // the order of the header's columns.
  row.Point = sweep ? reader.Whole<std::int64_t>(fields[at++], "point", 0, LargestPoint) : -1;
  row.Run = reader.Whole<std::int64_t>(fields[at++], "run", 0, LargestRun);
  row.Round = reader.Whole<int>(fields[at++], "round", 0, std::numeric_limits<int>::max());
  for (int g = 1; g <= GroupTotal; ++g) {
    row.Count[g] = reader.Whole<int>(fields[at++], ColumnName(3 + g), 0, MaxAgents);
  }
  // Callers may pass the same row again: without this reset, an empty field, which is skipped
  // below, would keep the value of an earlier line.
  row.Measures = {};
  if (extras.Measures) {
    for (int k = 0; k < MeasureTotal; ++k) {
      const std::string_view text = fields[at++];
      if (text.empty()) continue;
      const std::optional<double> value = ParseDecimal(text);
      if (!value || !std::isfinite(*value)) {
        reader.Fail(std::string(MeasureNames[k]) + " must be a number or empty, not " +
                    Quoted(text));
      }
      row.Measures[k] = *value;
    }
  }
  row.StrategyCount = {};
  if (extras.StrategyCounts) {
    for (int s = 1; s <= StrategyTotal; ++s) {
      row.StrategyCount[s] =
          reader.Whole<int>(fields[at++], ColumnName(3 + GroupTotal + s), 0, MaxAgents);
    }
    // A group's count must equal the sum over its strategies: if g1 is 5 and the strategies of
    // group 1 add up to 4, the line is refused.
    OneBased<int, GroupTotal> sums{};
    for (int s = 1; s <= StrategyTotal; ++s) sums[GetStrategyId(s).group] += row.StrategyCount[s];
    for (int g = 1; g <= GroupTotal; ++g) {
      if (sums[g] != row.Count[g]) {
        reader.Fail("g" + std::to_string(g) + " is " + std::to_string(row.Count[g]) +
                    " but its strategies' counts add up to " + std::to_string(sums[g]));
      }
    }
  }
  row.Line = lineNumber;
}

TrajectoryReader::TrajectoryReader(std::istream& in, std::string name)
    : lines_(in), name_(std::move(name)) {}

bool TrajectoryReader::Next(TrajectoryRow& row) {
  while (lines_.Next(line_)) {
    const FieldReader reader(name_, lines_.Number());
    if (lines_.TooLong()) {
      reader.Fail("the line is longer than " + std::to_string(LineReader::MaxLineLength) +
                  " bytes: not a row of a trajectory CSV");
    }
    line_ = std::string(StudyLineReader::Stripped(line_));
    if (line_.empty()) continue;
    // The first line that is not empty must be a header, whatever it begins with. A later header
    // replaces the layout, so joined files may differ in their columns.
    if (line_.starts_with("point,") || line_.starts_with("run,") || !layout_) {
      layout_ = TrajectoryLayoutOf(line_);
      if (!layout_) {
        reader.Fail("not a trajectory CSV: expected the header " + TrajectoryHeader(false) +
                    " or " + TrajectoryHeader(true) + ", each perhaps followed by " +
                    std::string(MeasureNames.front()) + ".." + std::string(MeasureNames.back()) +
                    " and s1..s" + std::to_string(StrategyTotal) + ", found " + Quoted(line_));
      }
      continue;
    }
    ReadTrajectoryLine(line_, *layout_, name_, lines_.Number(), row);
    return true;
  }
  // A failed read ends the loop just as the end of the input does, so it is told apart first. A
  // file with a header and no rows is no error.
  if (lines_.Failed()) throw CsvError(name_ + ": cannot be read");
  if (!layout_) {
    throw CsvError(name_ + ": empty, not a trajectory CSV with the header " +
                   TrajectoryHeader(false));
  }
  return false;
}

}  // namespace zantrel::studies
