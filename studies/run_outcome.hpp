#pragma once

#include <cstdint>
#include <vector>

#include "model_settings.hpp"
#include "population.hpp"
#include "run_observer.hpp"

namespace zantrel::studies {

// What one run of a study yields: its seed, how it ended and the final counts.
struct RunOutcome {
  std::uint64_t Seed = 0;
  int Rounds = 0;
  unsigned StopRules = 0;
  int Agents = ScenarioAgentCount;
  OneBased<AgentTally, GroupTotal> GroupCount{};
  OneBased<AgentTally, StrategyTotal> StrategyCount{};
  // The group counts after the set-up (round 0) and after every round, when asked for.
  std::vector<OneBased<AgentTally, GroupTotal>> Trajectory;
};

// Runs one seeded run, reporting to `observer` (which may be null), and records the trajectory
// of its group counts if asked to.
RunOutcome RunSeeded(const ModelSettings& settings, std::uint64_t seed, RunObserver* observer,
                     bool trajectory = false);

}  // namespace zantrel::studies
