#pragma once

#include <vector>

#include "run_state.hpp"
#include "standing.hpp"
#include "strategy.hpp"
#include "worker_team.hpp"

namespace zantrel {

// Ends an iteration: what each agent gave, its standing at the four levels, the gifts multiplied
// by the benefit and the weighted payoffs.
void SettleIteration(RunState& state);

// One gift on its way to its receiver, already multiplied by the benefit (or what a giver keeps,
// on its way to itself).
struct Receipt {
  double Value;
  AgentIndex Receiver;
};

// Working space of the shared settling, kept between iterations so that its lists keep their
// room: Lists[part x Size + owner] holds, in ascending order of giver, what the givers of one part
// hand to the receivers of one owner.
struct SharedSettling {
  std::vector<std::vector<Receipt>> Lists;
};

// The same, its work split among the team's threads with the same result to the last bit.
// Part k settles the givers giverBounds[k]..giverBounds[k+1]-1 (consecutive, ascending ranges
// that cover 1..N).
void SettleIteration(RunState& state, WorkerTeam& team, const std::vector<int>& giverBounds,
                     SharedSettling& space);

}  // namespace zantrel
