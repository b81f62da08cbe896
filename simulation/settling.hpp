#pragma once

#include "run_state.hpp"

namespace zantrel {

// The weight of an iteration's payoff: 1.0 multiplied Iteration - 1 times in succession by the
// extended-precision 0.95, rounded to double after each multiplication.
double IterationWeight(int iteration);

// Ends an iteration: what each agent gave, its standing at the four levels, the doubled gifts
// and the weighted payoffs.
void SettleIteration(RunState& state);

}  // namespace zantrel
