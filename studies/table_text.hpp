#pragma once

#include <string>

#include "summary_table.hpp"
#include "sweep_table.hpp"

namespace zantrel::studies {

// The tables as the command line prints them: fixed-width columns for a terminal.
std::string SummaryTableText(const SummaryTableData& table);
std::string SweepTableText(const SweepTableData& table);

// What `batch` prints: the study's description ("study: scenario C/I_Alt, round limit 50") and
// the summary table of its runs.
std::string BatchSummaryText(const ModelSettings& settings, const StudyStatistics& statistics);

}  // namespace zantrel::studies
