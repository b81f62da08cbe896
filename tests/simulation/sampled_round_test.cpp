// A sampled round: the first round of its run, and in place of its end the chances of the update
// rule's next event, which must be those of the round end itself.
#include "sampled_round.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "round_end.hpp"
#include "run.hpp"

namespace zantrel {
namespace {

ModelSettings SettingsOf(const std::vector<std::pair<std::string, std::string>>& assignments) {
  ModelSettings settings;
  SetSettings(settings, assignments);
  return settings;
}

// The round end's own events against the chances of the rule: nine agents, three of them mutants
// (id 21), payoffs all different but for ties at the top and at the bottom, one event. The
// statistic: how often 40,000 round ends (seeds 1..40000) raise and lower the mutants' count;
// the check: each within 4.5 binomial standard errors of its chance (a right rule fails one of
// the ten with chance below 1e-4, while a chance summed over the wrong agents, or a mutant's own
// payoff left in the others' share, is off by 20 or more).
TEST(SampledRoundTest, TheChancesAreThoseOfTheRoundEndItself) {
  constexpr int Agents = 9;
  constexpr int Seeds = 40000;
  const std::vector<std::int32_t> strategy = {0, 1, 21, 1, 1, 21, 1, 1, 21, 1};
  const std::vector<double> payoff = {0, 30.0, 12.5, 30.0, 4.0, 7.25, 4.0, 18.0, 30.0, 9.5};
  for (const char* rule : {"moran", "moran-bd", "fermi", "truncation"}) {
    SCOPED_TRACE(rule);
    RunState state(SettingsOf({{"start", "1:6,21:3"},
                               {"selection", "1"},
                               {"update", rule},
                               {"beta", "0.08"},
                               {"stop", "none"}}));
    state.Payoff = payoff;
    const StepChances chances = *UpdateRules::Chances(
        state.Settings.Update, TwoStrategyRound{strategy, payoff, 21}, state.Settings);
    int gains = 0, losses = 0;
    Population population;
    for (int seed = 1; seed <= Seeds; ++seed) {
      population.DefaultValues(state.Settings);
      population.AgentStrategy = strategy;
      Xoshiro256 random(static_cast<std::uint64_t>(seed));
      UpdateRules::Apply(state.Settings.Update, population, state, random);
      int mutants = 0;
      for (int a = 1; a <= Agents; ++a) mutants += population.AgentStrategy[a] == 21;
      gains += mutants == 4;
      losses += mutants == 2;
    }
    for (const auto& [count, chance] :
         {std::pair{gains, chances.Gain}, std::pair{losses, chances.Loss}}) {
      const double error = std::sqrt(chance * (1 - chance) / Seeds);
      EXPECT_NEAR(static_cast<double>(count) / Seeds, chance, 4.5 * error + 1e-12)
          << count << " of " << Seeds;
    }
  }
}

// Captures the payoffs and strategies at the end of a run's first round, before its round end.
class FirstRound : public RunObserver {
 public:
  void IterationSettled(const Population& population, const RunState& state) override {
    if (state.Round == 1 && state.Iteration == state.Settings.Iterations) {
      Strategy = population.AgentStrategy;
      Payoff = state.Payoff;
    }
  }
  std::vector<std::int32_t> Strategy;
  std::vector<double> Payoff;
};

// The sampled round is the first round of the run of the same seed, to the last bit: under
// thinning and direct sampling, with errors and with private reputations, for seed after seed
// of one sampler, which keeps its working space between them.
TEST(SampledRoundTest, IsTheFirstRoundOfTheRunOfItsSeed) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
      {{"update", "moran"}},
      {{"update", "moran-bd"}, {"sampling", "direct"}},
      {{"update", "fermi"}, {"beta", "0.2"}, {"error", "0.1"}},
      {{"update", "moran"}, {"observation", "0.5"}, {"assessment_error", "0.05"}},
  };
  for (const auto& extra : cases) {
    auto assignments = extra;
    assignments.insert(assignments.end(), {{"start", "22:9,42:5"},
                                           {"iterations", "6"},
                                           {"selection", "1"},
                                           {"stop", "uniform-strategy"},
                                           {"mutation", "0"}});
    const ModelSettings settings = SettingsOf(assignments);
    SCOPED_TRACE(extra.front().second + " " + std::to_string(extra.size()));
    RoundSampler sampler(settings);
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      FirstRound first;
      Population population;
      Xoshiro256 random(seed);
      zantrel::Run run(population, random, &first);
      run.Execute(settings);
      const StepChances expected = *UpdateRules::Chances(
          settings.Update, TwoStrategyRound{first.Strategy, first.Payoff, 42}, settings);
      const StepChances sampled = sampler.Sample(seed);
      EXPECT_EQ(sampled.Gain, expected.Gain) << seed;
      EXPECT_EQ(sampled.Loss, expected.Loss) << seed;
      EXPECT_GT(sampled.Gain + sampled.Loss, 0.0) << seed;
    }
  }
}

}  // namespace
}  // namespace zantrel
