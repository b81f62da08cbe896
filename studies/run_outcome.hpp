#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "model_settings.hpp"
#include "population.hpp"
#include "round_measures.hpp"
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
  // Beside it, when asked for: the measures of every round (none in round 0) and the strategy
  // counts, each indexed by round like Trajectory.
  std::vector<std::array<std::optional<double>, MeasureTotal>> Measures;
  std::vector<OneBased<AgentTally, StrategyTotal>> StrategyTrajectory;
};

// What a trajectory holds beside the group counts.
struct TrajectoryExtras {
  bool Measures = false;        // the round's measures (MeasureNames)
  bool StrategyCounts = false;  // s1..s45
  friend bool operator==(const TrajectoryExtras&, const TrajectoryExtras&) = default;
};

// Runs one seeded run, reporting to `observer` (which may be null), and records the trajectory
// of its group counts, with `extras`, if asked to. A run of direct sampling shares its
// iterations among `threads` threads, with the same result for any number.
RunOutcome RunSeeded(const ModelSettings& settings, std::uint64_t seed, RunObserver* observer,
                     bool trajectory = false, TrajectoryExtras extras = {}, int threads = 1);

}  // namespace zantrel::studies
