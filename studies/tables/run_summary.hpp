#pragma once

#include <string>

#include "model_settings.hpp"
#include "run_outcome.hpp"

namespace zantrel::studies {

// The lines that close a run, as every front end shows them: the scenario, the settings that
// differ from their defaults, the rounds run, the stop rules and the final count of each group
// by name, each line ending in '\n'.
std::string RunSummaryText(const ModelSettings& settings, const RunOutcome& outcome);

// Why the run ended, in words for people: each stop rule that held at its last round end, as in
// "the strategy counts were unchanged at two round ends in a row", joined by "; and ".
std::string StopRulesInWords(const ModelSettings& settings, unsigned stopRules);

}  // namespace zantrel::studies
