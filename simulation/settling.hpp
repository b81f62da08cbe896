#pragma once

#include "run_state.hpp"
#include "standing.hpp"
#include "strategy.hpp"
#include "worker_team.hpp"

namespace zantrel {

// Ends an iteration: what each agent gave, its standing at the four levels, the gifts multiplied
// by the benefit and the weighted payoffs.
void SettleIteration(RunState& state);

// The same, its work split among the team's threads with the same result to the last bit.
void SettleIteration(RunState& state, WorkerTeam& team);

}  // namespace zantrel
