#pragma once

#include <cstdint>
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
  std::vector<std::string> Varied;     // the settings that differ between points
  std::vector<std::string> Groups;     // group names 1..9
  std::vector<std::string> StopRules;  // by bit
  std::vector<SweepTableRow> Rows;     // in the order of the points given
  TableNote WonNote, StopNote, IntervalNote, RoundsWonNote;
};

SweepTableData SweepTableOf(const std::vector<PointSummary>& points);

}  // namespace zantrel::studies
