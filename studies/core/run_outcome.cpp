/*
 * Plays seeded runs and gathers what they yield into a RunOutcome. RunSeeded plays a run in one
 * call, SteppedRun keeps the same set of objects alive between calls, and SampleRoundSeeded only
 * asks a RoundSampler for the chances after one round. While a run reports to it,
 * TrajectoryRecorder adds the rows of each round; Conclude then copies the totals from the
 * population and the run's state. The recorder and the run hold references to their neighbours, so
 * those must be built first and stay in place.
 */
#include "run_outcome.hpp"

#include <optional>

#include "observer_pair.hpp"
#include "round_view.hpp"
#include "run.hpp"
#include "sampled_round.hpp"

namespace zantrel::studies {

namespace {

// The group counts of a run after its set-up and after every round, and with extras the
// measures and strategy counts of each round. The measures' working part, which adds up every
// iteration's gifts, is only called on when they are asked for.
class TrajectoryRecorder : public RunObserver {
 public:
  TrajectoryRecorder(RunOutcome& outcome, TrajectoryExtras extras)
      : outcome_(outcome), extras_(extras), rounds_([this](const RoundView& view) {
          // The callback captures this recorder's address, so a recorder must not be copied or
          // moved once built.
          outcome_.Measures.push_back(MeasureValues(MeasureRound(view)));
        }) {}
  void RunBegun(const Population& population, const RunState&) override {
    outcome_.Trajectory.push_back(population.GroupCount);
    // Round 0 has no measures, but its row of empty values keeps Measures[r] and Trajectory[r] on
    // the same round.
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

// The observer that a run reports to: the caller's, the trajectory's or both.
RunObserver* Reporting(RunObserver* observer, TrajectoryRecorder& recorder, bool trajectory,
                       std::optional<ObserverPair>& both) {
  // The recorder comes first, so the caller's observer is told of a round after its counts have
  // been added. The pair lives in the caller's `both`, which must outlast the run.
  if (trajectory && observer) return &both.emplace(recorder, *observer);
  if (trajectory) return &recorder;
  return observer;
}

// Leaves the trajectory tables alone and overwrites the rest, so it can be called again and again
// on a run still being played.
void Conclude(RunOutcome& outcome, std::uint64_t seed, const Population& population,
              const RunState& state) {
  outcome.Seed = seed;
  outcome.Agents = population.Agents();
  outcome.Rounds = state.Round;
  outcome.StopRules = state.StopRules;
  outcome.GroupCount = population.GroupCount;
  outcome.StrategyCount = population.StrategyCount;
}

}  // namespace

RunOutcome RunSeeded(const ModelSettings& settings, std::uint64_t seed, RunObserver* observer,
                     bool trajectory, TrajectoryExtras extras, int threads) {
  RunOutcome outcome;
  Population population;
  Xoshiro256 random(seed);
  TrajectoryRecorder recorder(outcome, extras);
  std::optional<ObserverPair> both;
  // Declared last because it refers to the objects above, and so destroyed before them.
  Run run(population, random, Reporting(observer, recorder, trajectory, both));
  run.SetThreads(threads);
  run.Execute(settings);
  Conclude(outcome, seed, population, run.State());
  return outcome;
}

RunOutcome SampleRoundSeeded(const ModelSettings& settings, std::uint64_t seed) {
  RunOutcome outcome;
  RoundSampler sampler(settings);
  outcome.Sampled = sampler.Sample(seed);
  Population start;
  // A second population, set up only to read the counts of the start, which the outcome reports in
  // place of final ones.
  start.DefaultValues(settings);
  outcome.Seed = seed;
  outcome.Agents = start.Agents();
  outcome.Rounds = 1;
  outcome.GroupCount = start.GroupCount;
  outcome.StrategyCount = start.StrategyCount;
  return outcome;
}

// Members are initialised in the order of their declaration: `outcome` must precede `recorder`,
// and `both` must precede `run`, whose initialiser may already place the observer pair in it. Held
// by pointer, the whole keeps one address.
struct SteppedRun::Parts {
  Parts(const ModelSettings& given, std::uint64_t seedValue, RunObserver* observer, bool trajectory,
        TrajectoryExtras extras)
      : settings(given),
        seed(seedValue),
        random(seedValue),
        recorder(outcome, extras),
        run(population, random, Reporting(observer, recorder, trajectory, both)) {}

  // A copy, since the steps are played after the constructor has returned and the caller's
  // settings may be gone.
  ModelSettings settings;
  std::uint64_t seed;
  RunOutcome outcome;
  Population population;
  Xoshiro256 random;
  TrajectoryRecorder recorder;
  std::optional<ObserverPair> both;
  Run<Xoshiro256> run;
  // What the last StepIteration returned; false once the run has ended, after which Advance plays
  // nothing.
  bool going = true;
};

SteppedRun::SteppedRun(const ModelSettings& settings, std::uint64_t seed, RunObserver* observer,
                       bool trajectory, TrajectoryExtras extras)
    : parts_(std::make_unique<Parts>(settings, seed, observer, trajectory, extras)) {
  parts_->run.BeginRun(parts_->settings);
}

SteppedRun::~SteppedRun() = default;

int SteppedRun::Advance(int iterations, bool toRoundEnd) {
  Parts& p = *parts_;
  int played = 0;
  while (p.going && played < iterations) {
    // The iteration that ends the run counts as played. Asked for 10 with toRoundEnd, in a round
    // that ends on the fourth, Advance returns 4.
    p.going = p.run.StepIteration(p.settings);
    ++played;
    if (toRoundEnd && !p.run.InRound()) break;
  }
  return played;
}

bool SteppedRun::Ended() const {
  return !parts_->going;
}
int SteppedRun::Round() const {
  return parts_->run.State().Round;
}
int SteppedRun::Iteration() const {
  return parts_->run.State().Iteration;
}
int SteppedRun::RoundsCompleted() const {
  // In the middle of round 5 the state's Round is 5 but 4 are complete; once that round has ended,
  // all 5 are.
  return parts_->run.State().Round - (parts_->run.InRound() ? 1 : 0);
}

const RunOutcome& SteppedRun::Outcome() {
  Parts& p = *parts_;
  // Refreshed on each call, then corrected below for a run still going on. The reference returned
  // is to the live outcome, which later steps change.
  Conclude(p.outcome, p.seed, p.population, p.run.State());
  // The round going on has no row yet.
  p.outcome.Rounds = RoundsCompleted();
  if (!Ended()) p.outcome.StopRules = 0;
  return p.outcome;
}

const Population& SteppedRun::Agents() const {
  return parts_->population;
}

const RunState& SteppedRun::State() const {
  return parts_->run.State();
}

}  // namespace zantrel::studies
