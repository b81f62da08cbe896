#pragma once

#include "run_state.hpp"
#include "strategy.hpp"

namespace zantrel {

// The standing thresholds, level 1..4: a level's gift amount less a tolerance, which is tight in
// the first iteration of a round and loose afterwards.
inline constexpr OneBased<double, StandingLevelTotal> FirstIterationThreshold = {
    0.0, 2.49999, 4.99999, 7.49999, 9.99999};
inline constexpr OneBased<double, StandingLevelTotal> LaterIterationThreshold = {0.0, 2.4, 4.9, 7.4,
                                                                                 9.9};

// Ends an iteration: what each agent gave, its standing at the four levels, the gifts multiplied
// by the benefit and the weighted payoffs.
void SettleIteration(RunState& state);

}  // namespace zantrel
