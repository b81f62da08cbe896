#pragma once

#include <cstdint>
#include <optional>

#include "population.hpp"
#include "random.hpp"
#include "run.hpp"
#include "update_rules/update_rules.hpp"

namespace zantrel {

// The first round of a run whose start holds two strategies, played to its payoffs; in place of
// its end, the exact chances that the update rule's next event adds an agent to the strategy of
// the start's second block (the higher id) or takes one away. Nothing of the round end is drawn,
// no strategy changes, nothing is recounted: a round end draws from these chances, so their
// mean over many such rounds is that of the event itself. The round is the first round of the
// run with the same seed, draw for draw. One sampler plays any number of rounds of one
// settings, keeping its working space between them; samplers share nothing.
class RoundSampler {
 public:
  // The settings must have passed ValidateSettings, start with two blocks and run a rule with
  // chances (UpdateRuleHasSteps).
  explicit RoundSampler(const ModelSettings& settings)
      : settings_(settings), mutant_(settings.Start.Blocks.back().Id) {}

  StepChances Sample(std::uint64_t seed) {
    random_ = Xoshiro256(seed);
    run_.BeginRun(settings_);
    run_.BeginRound();
    do {
      run_.BeginIteration();
      run_.GiveAndSettle();
    } while (run_.State().Iteration < settings_.Iterations);
    const TwoStrategyRound round{population_.AgentStrategy, run_.State().Payoff, mutant_};
    return *UpdateRules::Chances(settings_.Update, round, settings_);
  }

 private:
  ModelSettings settings_;
  int mutant_;
  Population population_;
  Xoshiro256 random_{0};
  Run<Xoshiro256> run_{population_, random_};
};

}  // namespace zantrel
