#pragma once

#include <string>

#include "summary_table.hpp"
#include "sweep_table.hpp"

namespace zantrel::studies {

// The tables as the command line prints them: fixed-width columns for a terminal.
std::string SummaryTableText(const SummaryTableData& table);
std::string SweepTableText(const SweepTableData& table);

}  // namespace zantrel::studies
