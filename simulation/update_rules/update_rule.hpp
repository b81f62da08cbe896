#pragma once

// What an update rule of the round end is, and the draws the rules share. A rule is a type with
//
//   static constexpr std::string_view Name         its value of the setting `update`
//   static constexpr std::string_view Description  what it does, in a sentence, for the help
//   template <RandomSource Random>
//   static void Apply(Population&, const RunState&, Random&)
//       spreads strategies from the round's payoffs (RunState::Payoff)
//
// and, where one event of it moves at most one agent from one strategy to another,
//
//   static StepChances Chances(const TwoStrategyRound&, const ModelSettings&)
//       the exact chances that its next event adds an agent to one strategy or takes one away.
//
// Each rule has a file of its own in this folder; the table in update_rules.hpp lists them, and
// a rule's place there is its UpdateRule index.

#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>

#include "extended.hpp"
#include "population.hpp"
#include "random.hpp"
#include "run_state.hpp"

namespace zantrel {

// A population of two strategies at a round end, as the chances of the next event read it: each
// agent's strategy and round payoff, indexed 1..N like the model's own (index 0 unused). Every
// agent holds `Mutant` or another strategy, the same for all of them.
struct TwoStrategyRound {
  std::span<const std::int32_t> Strategy;
  std::span<const double> Payoff;
  int Mutant = 0;

  int Agents() const { return static_cast<int>(Strategy.size()) - 1; }
};

// The chances that the next event raises the mutant's count by one (Gain) and lowers it by one
// (Loss); with the rest nothing changes. Formed in extended precision like the model's numbers,
// so that they are the same on every platform.
struct StepChances {
  double Gain = 0.0;
  double Loss = 0.0;
};

template <class Rule>
concept UpdateRuleType = requires {
  { Rule::Name } -> std::convertible_to<std::string_view>;
  { Rule::Description } -> std::convertible_to<std::string_view>;
}
&&requires(Population& population, const RunState& state, Xoshiro256& random) {
  Rule::Apply(population, state, random);
};

template <class Rule>
concept SteppedUpdateRule = UpdateRuleType<Rule> &&
    requires(const TwoStrategyRound& round, const ModelSettings& settings) {
  { Rule::Chances(round, settings) } -> std::same_as<StepChances>;
};

// A uniform agent other than `agent`: one of the N - 1 others, shifted past `agent`.
template <RandomSource Random>
int DrawOtherAgent(int agents, int agent, Random& random) {
  const int other = random.UniformInt(agents - 1) + 1;
  return other >= agent ? other + 1 : other;
}

// An agent drawn in proportion to payoff among all but `excluded` (0 excludes nobody): a uniform
// real x, the target x times the sum S of their payoffs (added in index order), and the first of
// them whose running sum exceeds the target; when rounding leaves every running sum at or below
// it, the last of them. When S is 0 there is no proportion to follow, and the agent is uniform
// among them instead: an integer draw as DrawOtherAgent makes it, or over all N.
template <RandomSource Random>
int DrawByPayoff(const double* payoff, int agents, int excluded, Random& random) {
  double sum = 0.0;
  for (int c = 1; c <= agents; ++c) {
    if (c != excluded) sum = ExtendedAdd(sum, payoff[c]);
  }
  if (!(sum > 0.0)) {
    return excluded != 0 ? DrawOtherAgent(agents, excluded, random) : random.UniformInt(agents) + 1;
  }
  const double target = ExtendedMultiply(random.UniformReal(), sum);
  double running = 0.0;
  for (int c = 1; c <= agents; ++c) {
    if (c == excluded) continue;
    running = ExtendedAdd(running, payoff[c]);
    if (running > target) return c;
  }
  return excluded == agents ? agents - 1 : agents;
}

// The payoffs of a two-strategy round added up by strategy, in index order.
struct PayoffTotals {
  int Mutants = 0;
  int Earners = 0;  // agents with a payoff above 0
  double Mutant = 0.0;
  double Resident = 0.0;
};

inline PayoffTotals TotalsOf(const TwoStrategyRound& round) {
  PayoffTotals totals;
  for (int a = 1; a <= round.Agents(); ++a) {
    totals.Earners += round.Payoff[a] > 0.0;
    if (round.Strategy[a] == round.Mutant) {
      ++totals.Mutants;
      totals.Mutant = ExtendedAdd(totals.Mutant, round.Payoff[a]);
    } else {
      totals.Resident = ExtendedAdd(totals.Resident, round.Payoff[a]);
    }
  }
  return totals;
}

}  // namespace zantrel
