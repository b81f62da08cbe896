#pragma once

#include "population.hpp"
#include "random.hpp"
#include "run_state.hpp"
#include "update_rules/update_rules.hpp"

namespace zantrel {

// Selection by the run's update rule, then the recounts and the stop rules, at the end of a round.
template <RandomSource Random>
void EndRound(Population& population, RunState& state, Random& random) {
  const ModelSettings& settings = state.Settings;
  const int agents = state.Agents;
  UpdateRules::Apply(settings.Update, population, state, random);

  for (int s = 1; s <= population.ActiveStrategies; ++s) {
    population.PrevStrategyCount[s] = population.StrategyCount[s];
  }
  population.Recount();

  long long change = 0;
  for (int s = 1; s <= population.ActiveStrategies; ++s) {
    const long long d = population.StrategyCount[s] - population.PrevStrategyCount[s];
    change += d * d;
  }

  // Two round ends in a row without a change in the strategy counts end the run.
  const unsigned rules = settings.StopRules;
  if (change == 0) {
    if (state.SteadyOnce && (rules & StopSteady)) {
      state.Finished = true;
      state.StopRules |= StopSteady;
    }
    state.SteadyOnce = true;
  } else {
    state.SteadyOnce = false;
  }

  if (state.Round == settings.RoundLimit) {
    state.Finished = true;
    state.StopRules |= StopRoundLimit;
  }

  if (rules & StopUniformGroup) {
    for (int g = 1; g <= GroupTotal; ++g) {
      if (population.GroupCount[g] == agents) {
        state.Finished = true;
        state.StopRules |= StopUniformGroup;
      }
    }
  }

  population.ComputeGiftLevelCount();
  if (rules & StopUniformGift) {
    for (int level = 1; level <= GiftLevelTotal; ++level) {
      if (population.GiftLevelCount[level] == agents) {
        state.Finished = true;
        state.StopRules |= StopUniformGift;
      }
    }
  }

  if (rules & StopUniformStrategy) {
    for (int s = 1; s <= population.ActiveStrategies; ++s) {
      if (population.StrategyCount[s] == agents) {
        state.Finished = true;
        state.StopRules |= StopUniformStrategy;
      }
    }
  }
}

// Every agent switches to a random other strategy with the run's mutation chance, unless that
// is 0 or the run is ending.
template <RandomSource Random>
void Mutate(Population& population, const RunState& state, Random& random) {
  const double chance = state.MutationChance;
  if (chance > 0.0 && !state.Finished) {
    for (int a = 1; a <= state.Agents; ++a) {
      const double x = random.UniformReal();
      if (x < chance) {
        int r = 0;
        do {
          r = random.UniformInt(population.ActiveStrategies) + 1;
        } while (r == population.AgentStrategy[a]);
        population.AgentStrategy[a] = r;
      }
    }
  }
  population.Recount();
}

}  // namespace zantrel
