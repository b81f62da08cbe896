#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "study_statistics.hpp"

namespace zantrel::studies {

// The readable summary of a study that `batch` and `summarize` print: the seeds, the stop
// rules, and per strategy group how often it led or took over and its final counts, then the
// rounds run. Built from the statistics alone, so both commands print it alike.
std::string SummaryTable(const StudyStatistics& statistics);

// "scenario C/I_Alt, round limit 50, benefit=3": a study's scenario (or explicit starting
// population), its round limit and every setting that differs from its default.
std::string StudyDescription(const ModelSettings& settings);

// One point of a sweep: its number, its settings and the statistics of its runs.
struct PointSummary {
  std::int64_t Point = 0;
  ModelSettings Settings;
  StudyStatistics Statistics;
};

// The compact table of a sweep: a line per point with the settings that differ between points,
// the runs, the mean final count and the share of runs won of each group, and how its runs
// ended. The settings that all points share are named once above it.
std::string SweepTable(const std::vector<PointSummary>& points);

// The name of a strategy group 1..9: "NonCoop", "C_Alt 2.5" ... "I_Alt 10.0".
std::string GroupName(int group);

}  // namespace zantrel::studies
