#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "run_state.hpp"
#include "standing.hpp"
#include "strategy.hpp"
#include "worker_team.hpp"

namespace zantrel {

// Ends an iteration: what each agent gave, its standing at the four levels, the gifts multiplied
// by the benefit and the weighted payoffs.
void SettleIteration(RunState& state);

// A giver's gifts as the shared settling reads them: its recipients and the value each receives,
// already multiplied by the benefit. A few words, where a row of the gift matrix takes 128 bytes.
struct SettledGifts {
  AgentIndex Giver;
  std::uint32_t Count;
  std::array<AgentIndex, MaxRecipients> Receiver;
  double Unit;
};

// Working space of the shared settling, kept between iterations so that its lists keep their
// room: Lists[k] holds the gifts of the givers of part k, in ascending order of giver.
struct SharedSettling {
  std::vector<std::vector<SettledGifts>> Lists;
};

// The same, its work split among the team's threads with the same result to the last bit.
// Part k settles the givers giverBounds[k]..giverBounds[k+1]-1 (consecutive, ascending ranges
// that cover 1..N).
void SettleIteration(RunState& state, WorkerTeam& team, const std::vector<int>& giverBounds,
                     SharedSettling& space);

}  // namespace zantrel
