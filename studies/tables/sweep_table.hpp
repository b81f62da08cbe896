#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "summary_table.hpp"

namespace zantrel::studies {

// A point of a sweep in its table: the values of the settings that differ between points, its
// runs, and per group (1..9) its mean final count and share of runs won, per stop rule the share
// of runs it ended, and the mean rounds run.
struct SweepTableRow {
  std::int64_t Point = 0;
  std::vector<std::string> Values;  // one per varied setting
  std::uint64_t Runs = 0;
  std::vector<double> MeanFinalCount;       // [group - 1]
  std::vector<double> WonPercent;           // [group - 1]
  std::vector<ShareInterval> Won;           // [group - 1]: the share won, 95 % Wilson interval
  std::vector<RoundsWonSummary> RoundsWon;  // [group - 1]
  std::vector<double> StoppedPercent;       // [stop rule bit]
  double MeanRounds = 0;
};

// The compact table of a sweep: a row per point with the settings that differ between points;
// the settings that all points share are named once ("scenario", "round limit" and every other
// setting that differs from its default), in the order of their columns.
struct SweepTableData {
  std::vector<SettingAssignment> Shared;
  std::string Seeds;                   // SeedsLine of the first point
  std::vector<std::string> Varied;     // the settings that differ between points
  std::vector<std::string> Groups;     // group names 1..9
  std::vector<std::string> StopRules;  // by bit
  std::vector<SweepTableRow> Rows;     // in the order of the points given
  TableNote WonNote, StopNote, IntervalNote, RoundsWonNote;
};

SweepTableData SweepTableOf(const std::vector<PointSummary>& points);

// The parts of SweepTableOf, for a table made one point at a time (SweepTableSpool).
// A column the table may have: its name in the table, the study variable it shows (as
// DifferingSettings names it) and its value's text; in the order of the table.
struct SweepColumn {
  std::string Name;
  std::string Variable;
  std::function<std::string(const ModelSettings&)> Value;
};
const std::vector<SweepColumn>& SweepColumns();
// The table without rows, varied columns or shared settings, with the stop rules shown (bits).
SweepTableData SweepTableHead(const std::vector<unsigned>& shownRules);
// Names the varied columns (`differing`, by SweepColumns) and the shared settings, as the first
// point has them.
void NameSweepColumns(SweepTableData& table, const ModelSettings& first,
                      const std::vector<bool>& differing);
// A point's row without its values.
SweepTableRow SweepRowOf(const PointSummary& point, const std::vector<unsigned>& shownRules);

}  // namespace zantrel::studies
