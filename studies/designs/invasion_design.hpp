#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model_settings.hpp"
#include "strategy.hpp"
#include "sweep_grid.hpp"

namespace zantrel::studies {

// Who invades whom: for every ordered pair of the strategies, populations of the resident
// holding all but `Mutants` agents, which the mutant holds, run until one strategy holds every
// agent or the round limit.
struct InvasionSetup {
  std::vector<int> Strategies;  // two to 45 ids, ascending
  int Mutants = 1;
  // Instead of runs to fixation, sampled rounds at every mix of each unordered pair (below).
  bool SampledRounds = false;
  // How the front end's user writes that method and the mutants, for the messages.
  std::string RoundsMethod = "--method rounds";
  std::string RunsMethod = "--method runs";
  std::string MutantsOption = "--mutants";
};

// "1,6,21,41" (or joined by '+'): ids 1..45, each once, in any order; given back ascending.
// Throws StudyError naming the valid values.
std::vector<int> ParseStrategyList(std::string_view text, std::string_view what = "--strategies");

// The study of `setup` on the settings that `base` fixes: a sweep whose one varied setting is
// `start`, one value per ordered pair (resident r, mutant m), r and then m ascending, with
// stop=uniform-strategy, mutation 0 and, unless `base` sets it, selection=1. `base` must leave
// start, scenario and stop to the study and may set mutation only to 0; the mutants must be fewer
// than the residents. So its rows are exactly those of the same sweep run by hand.
//
// With SampledRounds, one value per unordered pair a < b and count k = 1..N-1 of b, the pairs
// ascending and k fastest: start a:N-k+b:k. Its rounds are steps of a birth-death chain only
// with one event a round of a rule that moves one agent at most (UpdateRuleHasSteps), so
// another rule, a selection other than 1 and mutants other than 1 are refused, each saying what
// to do instead. Throws StudyError.
StudyDesign InvasionDesign(const StudyDesign& base, const InvasionSetup& setup);

// Whether the rounds of these settings are steps of a birth-death chain: a rule that moves one
// agent at most (UpdateRuleHasSteps) with one event a round, as an invasion study takes unless
// told. Throws StudyError for a bad value of update or selection.
bool IsOneEventChain(const std::vector<SettingAssignment>& fixed);

// The mixes of a study of sampled rounds, by point: the pair a < b and the count k of b.
struct InvasionMix {
  int Resident = 0;  // a
  int Mutant = 0;    // b
  int Mutants = 0;   // k
};
// The mix that a point's settings sample, when they are those of such a study: an explicit
// population of two strategies, the stop rule uniform-strategy alone and no mutation.
std::optional<InvasionMix> InvasionMixOf(const ModelSettings& settings);

// One point of an invasion study, as its settings show it.
struct InvasionPair {
  int Resident = 0;
  int Mutant = 0;
};

// The pair that a point's settings run, when they are those of an invasion study: an explicit
// population of two strategies of which the mutant holds fewer agents, the stop rule
// uniform-strategy alone and no mutation.
std::optional<InvasionPair> InvasionPairOf(const ModelSettings& settings);

// The most points an invasion study has: every ordered pair of distinct strategies. Points of
// more are no invasion study's, so that a reader need not hold them all to ask.
inline constexpr std::size_t MostInvasionPoints = StrategyTotal * (StrategyTotal - 1);

// Whether the points, in their order, are an invasion study: each one's settings a pair of
// InvasionPairOf, no pair twice, the same number of mutants, and all other settings alike. Their
// pairs, in the points' order, when they are.
std::optional<std::vector<InvasionPair>> InvasionPairsOf(
    const std::vector<const ModelSettings*>& points);

}  // namespace zantrel::studies
