#pragma once

#include "run_state.hpp"
#include "standing.hpp"
#include "strategy.hpp"

namespace zantrel {

// Ends an iteration: what each agent gave, its standing at the four levels, the gifts multiplied
// by the benefit and the weighted payoffs.
void SettleIteration(RunState& state);

}  // namespace zantrel
