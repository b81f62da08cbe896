#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model_settings.hpp"
#include "population.hpp"
#include "round_measures.hpp"
#include "run_observer.hpp"
#include "update_rules/update_rule.hpp"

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
  // A sampled round's (SampleRoundSeeded) in place of a run's end: the chances of the update
  // rule's next event; the counts are then those of the start.
  std::optional<StepChances> Sampled;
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

// The first round of the run of `settings` (two strategies, a rule with chances) from `seed`,
// played to its payoffs; the chances that the rule's next event then adds an agent to the start's
// second strategy or takes one away (RoundSampler), as the outcome's Sampled.
RunOutcome SampleRoundSeeded(const ModelSettings& settings, std::uint64_t seed);

// The same run as RunSeeded, played at the pace of its caller: a page that pauses, steps and
// slows it keeps it here and plays it on, so that nothing is computed twice and its outcome and
// the observer's rows are those of RunSeeded.
class SteppedRun {
 public:
  SteppedRun(const ModelSettings& settings, std::uint64_t seed, RunObserver* observer,
             bool trajectory = false, TrajectoryExtras extras = {});
  ~SteppedRun();
  SteppedRun(const SteppedRun&) = delete;
  SteppedRun& operator=(const SteppedRun&) = delete;

  // Plays up to `iterations` iterations, fewer when the run ends or, with `toRoundEnd`, when a
  // round ends first. Returns how many it played.
  int Advance(int iterations, bool toRoundEnd);
  bool Ended() const;
  // The round going on (or the last one, once ended) and its iterations played.
  int Round() const;
  int Iteration() const;
  // The rounds whose end has been played.
  int RoundsCompleted() const;
  // The run so far: the rounds completed with their trajectory, the stop rules once it has ended.
  const RunOutcome& Outcome();
  const Population& Agents() const;
  // The run's variables as the last step left them: the last iteration's gifts, totals and
  // standing until the next iteration begins.
  const RunState& State() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace zantrel::studies
