#pragma once

#include <string>

#include "run_command.hpp"

namespace zantrel::cli {

// The row layout of a study's CSV: one row per run, `run,seed,rounds,stop,g1..g9,s1..s45`.
inline constexpr int OutcomeFieldCount = 4 + GroupTotal + StrategyTotal;

// The header line, without the line end.
std::string OutcomeHeader();

// One run's row, with the line end, so that it can be written in one piece.
std::string OutcomeRow(long long run, const RunOutcome& outcome);

}  // namespace zantrel::cli
