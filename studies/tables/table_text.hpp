#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "summary_table.hpp"
#include "sweep_table.hpp"

namespace zantrel::studies {

// The tables as the command line prints them: fixed-width columns for a terminal.
std::string SummaryTableText(const SummaryTableData& table);
std::string SweepTableText(const SweepTableData& table);

// Hands each row of a sweep's table, in order, to the function it is given; called once for each
// section of the table.
using SweepRowVisitor = std::function<void(const std::function<void(const SweepTableRow&)>& visit)>;
// The sweep's table into `out`: `head` (SweepTableData but its rows), `points` rows, the widths
// of the varied columns and the rows as `rows` hands them out. SweepTableText's text.
void WriteSweepTable(std::ostream& out, const SweepTableData& head, std::size_t points,
                     const std::vector<std::size_t>& widths, const SweepRowVisitor& rows);

// What `batch` prints: the study's description ("study: scenario C/I_Alt, round limit 50") and
// the summary table of its runs.
std::string BatchSummaryText(const ModelSettings& settings, const StudyStatistics& statistics);

}  // namespace zantrel::studies
