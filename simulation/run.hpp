#pragma once

#include <memory>

#include "giving.hpp"
#include "population.hpp"
#include "random.hpp"
#include "round_end.hpp"
#include "run_observer.hpp"
#include "run_state.hpp"
#include "settling.hpp"

namespace zantrel {

struct RunSettings {
  int ScenarioIndex = DefaultScenarioIndex;
  int RoundLimit = RoundLimitChoices[DefaultRoundLimitIndex];  // any whole number from 1
};

// One run of the simulation over a population the caller owns, drawing from a source the caller
// owns. Runs share nothing, so any number of them can go on at once.
template <RandomSource Random>
class Run {
 public:
  Run(Population& population, Random& random, RunObserver* observer = nullptr)
      : population_(population), random_(random), observer_(observer) {}

  // A complete run: rounds of 300 iterations until a stop rule holds.
  void Execute(const RunSettings& settings) {
    BeginRun(settings);
    do {
      BeginRound();
      do {
        BeginIteration();
        GiveAll(population_, *state_, random_);
        SettleIteration(*state_);
      } while (state_->Iteration < IterationsPerRound);
      EndRound(population_, *state_, random_);
      Mutate(population_, *state_, random_);
      ShowRound();
    } while (!state_->Finished);
    ShowFinal();
  }

  void BeginRun(const RunSettings& settings) {
    population_.DefaultValues(settings.ScenarioIndex, -1);
    population_.RoundLimit = settings.RoundLimit;
    state_ = std::make_unique<RunState>();
    state_->Round = 0;
    state_->Finished = false;
    state_->SteadyOnce = false;
    if (observer_) observer_->RunBegun(population_, *state_);
  }

  void BeginRound() {
    RunState& state = *state_;
    ++state.Round;
    state.Iteration = 0;
    state.Payoff.fill(0.0);
    state.GivenTotal.fill(0.0);
    if (observer_) observer_->RoundBegun(population_, state);
  }

  void BeginIteration() {
    RunState& state = *state_;
    ++state.Iteration;
    state.GiftMatrix.Clear();
    if (observer_) observer_->IterationBegun(population_, state);
  }

  void ShowRound() {
    if (observer_) observer_->RoundShown(population_, *state_);
  }

  void ShowFinal() {
    if (observer_) observer_->RunEnded(population_, *state_);
  }

  const RunState& State() const { return *state_; }
  RunState& State() { return *state_; }

 private:
  Population& population_;
  Random& random_;
  RunObserver* observer_;
  std::unique_ptr<RunState> state_;  // about 14 kB: kept off the caller's stack
};

}  // namespace zantrel
