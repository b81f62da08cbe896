#include "run_outcome.hpp"

#include <optional>

#include "observer_pair.hpp"
#include "run.hpp"

namespace zantrel::studies {

namespace {

// The group counts of a run after its set-up and after every round.
class TrajectoryRecorder : public RunObserver {
 public:
  explicit TrajectoryRecorder(std::vector<OneBased<AgentTally, GroupTotal>>& trajectory)
      : trajectory_(trajectory) {}
  void RunBegun(const Population& population, const RunState&) override {
    trajectory_.push_back(population.GroupCount);
  }
  void RoundShown(const Population& population, const RunState&) override {
    trajectory_.push_back(population.GroupCount);
  }

 private:
  std::vector<OneBased<AgentTally, GroupTotal>>& trajectory_;
};

}  // namespace

RunOutcome RunSeeded(const ModelSettings& settings, std::uint64_t seed, RunObserver* observer,
                     bool trajectory) {
  RunOutcome outcome;
  Population population;
  Xoshiro256 random(seed);
  TrajectoryRecorder recorder(outcome.Trajectory);
  std::optional<ObserverPair> both;
  RunObserver* reporting = observer;
  if (trajectory && observer) {
    reporting = &both.emplace(recorder, *observer);
  } else if (trajectory) {
    reporting = &recorder;
  }
  Run run(population, random, reporting);
  run.Execute(settings);
  outcome.Seed = seed;
  outcome.Agents = population.Agents();
  outcome.Rounds = run.State().Round;
  outcome.StopRules = run.State().StopRules;
  outcome.GroupCount = population.GroupCount;
  outcome.StrategyCount = population.StrategyCount;
  return outcome;
}

}  // namespace zantrel::studies
