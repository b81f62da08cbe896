/*
 * Plays one run from a seed and gathers its results in a RunOutcome. RunSeeded owns the population
 * and the random generator, attaches the observers, executes the run and then copies the final
 * state out. When a trajectory is wanted, TrajectoryRecorder writes into the same outcome while
 * the run goes on, adding an entry at the set-up and one per round shown.
 */
#include "run_outcome.hpp"

#include <optional>

#include "observer_pair.hpp"
#include "round_view.hpp"
#include "run.hpp"

namespace zantrel::studies {

namespace {

// The group counts of a run after its set-up and after every round, and with extras the
// measures and strategy counts of each round. The measures' working part, which adds up every
// iteration's gifts, is only called on when they are asked for.
class TrajectoryRecorder : public RunObserver {
 public:
  // The callback captures `this` and the outcome is held by reference, so the recorder must stay
  // where it was built and not outlive the outcome.
  TrajectoryRecorder(RunOutcome& outcome, TrajectoryExtras extras)
      : outcome_(outcome), extras_(extras), rounds_([this](const RoundView& view) {
          outcome_.Measures.push_back(MeasureValues(MeasureRound(view)));
        }) {}
  void RunBegun(const Population& population, const RunState&) override {
    outcome_.Trajectory.push_back(population.GroupCount);
    // An entry of empty values for round 0, so that index n of Measures is round n, as in
    // Trajectory.
    if (extras_.Measures) outcome_.Measures.emplace_back();
    if (extras_.StrategyCounts) outcome_.StrategyTrajectory.push_back(population.StrategyCount);
  }
  void RoundBegun(const Population& population, const RunState& state) override {
    if (extras_.Measures) rounds_.RoundBegun(population, state);
  }
  void IterationSettled(const Population& population, const RunState& state) override {
    if (extras_.Measures) rounds_.IterationSettled(population, state);
  }
  void RoundShown(const Population& population, const RunState& state) override {
    outcome_.Trajectory.push_back(population.GroupCount);
    if (extras_.Measures) rounds_.RoundShown(population, state);
    if (extras_.StrategyCounts) outcome_.StrategyTrajectory.push_back(population.StrategyCount);
  }

 private:
  RunOutcome& outcome_;
  TrajectoryExtras extras_;
  RoundRecorder rounds_;
};

}  // namespace

RunOutcome RunSeeded(const ModelSettings& settings, std::uint64_t seed, RunObserver* observer,
                     bool trajectory, TrajectoryExtras extras, int threads) {
  RunOutcome outcome;
  Population population;
  Xoshiro256 random(seed);
  TrajectoryRecorder recorder(outcome, extras);
  // Declared outside the branch because the run keeps using the pair through `reporting`. Without
  // a trajectory the recorder is not attached, and `extras` has no effect.
  std::optional<ObserverPair> both;
  RunObserver* reporting = observer;
  if (trajectory && observer) {
    reporting = &both.emplace(recorder, *observer);
  } else if (trajectory) {
    reporting = &recorder;
  }
  Run run(population, random, reporting);
  run.SetThreads(threads);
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
