#pragma once

#include <algorithm>
#include <vector>

#include "update_rules/update_rule.hpp"

namespace zantrel {

// Proportional imitation: every agent looks at one random other and, when that one earned more,
// copies its strategy with a chance of the payoff difference over the payoff range. All copy at
// once, from the strategies the round ended with, so a round can move many agents and is no
// single step: the rule has no Chances.
struct ImitationRule {
  static constexpr std::string_view Name = "imitation";
  static constexpr std::string_view Description =
      "pairwise proportional imitation: every agent at once copies a uniform other that earned "
      "more, with the payoff difference over the payoff range as its chance; selection plays no "
      "part";

  template <RandomSource Random>
  static void Apply(Population& population, const RunState& state, Random& random) {
    const int agents = state.Agents;
    const double* payoff = state.Payoff.data();
    double highest = payoff[1];
    double lowest = payoff[1];
    for (int a = 2; a <= agents; ++a) {
      highest = std::max(highest, payoff[a]);
      lowest = std::min(lowest, payoff[a]);
    }
    // A partner that earned more makes highest > lowest, and the difference of two different
    // doubles never rounds to 0, so the quotient is always defined.
    const double range = ExtendedSubtract(highest, lowest);
    const std::vector<std::int32_t> before = population.AgentStrategy;
    for (int a = 1; a <= agents; ++a) {
      const int partner = DrawOtherAgent(agents, a, random);
      if (payoff[partner] > payoff[a]) {
        const double x = random.UniformReal();
        if (x < ExtendedDivide(ExtendedSubtract(payoff[partner], payoff[a]), range)) {
          population.AgentStrategy[a] = before[partner];
        }
      }
    }
  }
};

}  // namespace zantrel
