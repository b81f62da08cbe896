#pragma once

#include <string>

#include "study_statistics.hpp"

namespace zantrel::cli {

// The readable summary of a study that `batch` and `summarize` print: the seeds, the stop
// rules, and per strategy group how often it led or took over and its final counts, then the
// rounds run. Built from the statistics alone, so both commands print it alike.
std::string SummaryTable(const StudyStatistics& statistics);

// The name of a strategy group 1..9: "NonCoop", "C_Alt 2.5" ... "I_Alt 10.0".
std::string GroupName(int group);

}  // namespace zantrel::cli
