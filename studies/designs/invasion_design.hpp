#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model_settings.hpp"
#include "sweep_grid.hpp"

namespace zantrel::studies {

// Who invades whom: for every ordered pair of the strategies, populations of the resident
// holding all but `Mutants` agents, which the mutant holds, run until one strategy holds every
// agent or the round limit.
struct InvasionSetup {
  std::vector<int> Strategies;  // two to 45 ids, ascending
  int Mutants = 1;
};

// "1,6,21,41" (or joined by '+'): ids 1..45, each once, in any order; given back ascending.
// Throws StudyError naming the valid values.
std::vector<int> ParseStrategyList(std::string_view text, std::string_view what = "--strategies");

// The study of `setup` on the settings that `base` fixes: a sweep whose one varied setting is
// `start`, one value per ordered pair (resident r, mutant m), r and then m ascending, with
// stop=uniform-strategy, mutation 0 and, unless `base` sets it, selection=1. `base` must leave
// start, scenario and stop to the study and may set mutation only to 0; the mutants must be fewer
// than the residents. So its rows are exactly those of the same sweep run by hand. Throws
// StudyError.
StudyDesign InvasionDesign(const StudyDesign& base, const InvasionSetup& setup);

// One point of an invasion study, as its settings show it.
struct InvasionPair {
  int Resident = 0;
  int Mutant = 0;
};

// The pair that a point's settings run, when they are those of an invasion study: an explicit
// population of two strategies of which the mutant holds fewer agents, the stop rule
// uniform-strategy alone and no mutation.
std::optional<InvasionPair> InvasionPairOf(const ModelSettings& settings);

// Whether the points, in their order, are an invasion study: each one's settings a pair of
// InvasionPairOf, no pair twice, the same number of mutants, and all other settings alike. Their
// pairs, in the points' order, when they are.
std::optional<std::vector<InvasionPair>> InvasionPairsOf(
    const std::vector<const ModelSettings*>& points);

}  // namespace zantrel::studies
