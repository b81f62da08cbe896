#pragma once

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "exponential.hpp"
#include "update_rules/update_rule.hpp"

namespace zantrel {

// The chance 1 / (1 + e^(-beta (Pb - Pa))) with which the pairwise comparison has an agent a take
// the strategy of b: the difference, the product with beta, e^-x (ModelExponential), one plus it
// and the quotient, each formed in extended precision and rounded to double. Where e^-x is
// infinite the chance is 0.
inline double FermiChance(double beta, double payoffA, double payoffB) {
  const double x = ExtendedMultiply(beta, ExtendedSubtract(payoffB, payoffA));
  const double e = ModelExponential(-x);
  if (e == std::numeric_limits<double>::infinity()) return 0.0;
  return ExtendedDivide(1.0, ExtendedAdd(1.0, e));
}

// The pairwise comparison (Fermi) rule: `selection` events a round, each a uniform agent a and a
// uniform other b, and a takes b's strategy, as it stands after the events before, with the
// chance FermiChance of their round payoffs: beta sets how strongly payoff counts, 0 for
// neutral drift (a chance of 1/2 whatever the payoffs). One real is drawn in every event, even
// when a and b hold the same strategy.
struct FermiRule {
  static constexpr std::string_view Name = "fermi";
  static constexpr std::string_view Description =
      "pairwise comparison: selection events a round, each a uniform agent taking the strategy "
      "of a uniform other with chance 1 / (1 + exp(-beta (payoff difference)))";

  template <RandomSource Random>
  static void Apply(Population& population, const RunState& state, Random& random) {
    const int agents = state.Agents;
    const double* payoff = state.Payoff.data();
    const double beta = state.Settings.Beta;
    for (int event = 0; event < state.Settings.Selection; ++event) {
      const int a = random.UniformInt(agents) + 1;
      const int b = DrawOtherAgent(agents, a, random);
      const double x = random.UniformReal();
      if (x < FermiChance(beta, payoff[a], payoff[b])) {
        population.AgentStrategy[a] = population.AgentStrategy[b];
      }
    }
  }

  // Every ordered pair (a, b) of distinct agents is as likely, 1 / (N (N - 1)): a resident a
  // taking a mutant b's strategy adds a mutant, a mutant a taking a resident's removes one. A
  // pair's chance depends on its two payoffs alone, so it is worked out once for each pair of
  // distinct payoffs (a round often repeats them: every NonCoop agent earns the same) and added
  // up over the agents in the same order as pair by pair.
  static StepChances Chances(const TwoStrategyRound& round, const ModelSettings& settings) {
    const int agents = round.Agents();
    std::array<std::vector<double>, 2> distinct;  // [0] residents', [1] mutants' payoffs
    for (int a = 1; a <= agents; ++a) {
      distinct[round.Strategy[a] == round.Mutant].push_back(round.Payoff[a]);
    }
    for (std::vector<double>& payoffs : distinct) {
      std::sort(payoffs.begin(), payoffs.end());
      payoffs.erase(std::unique(payoffs.begin(), payoffs.end()), payoffs.end());
    }
    std::vector<std::size_t> place(static_cast<std::size_t>(agents) + 1);
    for (int a = 1; a <= agents; ++a) {
      const auto& payoffs = distinct[round.Strategy[a] == round.Mutant];
      place[a] = static_cast<std::size_t>(
          std::lower_bound(payoffs.begin(), payoffs.end(), round.Payoff[a]) - payoffs.begin());
    }
    // [mutant a][place of a][place of b]: the chance that a takes b's strategy.
    const std::size_t residents = distinct[0].size(), mutants = distinct[1].size();
    std::array<std::vector<double>, 2> chance = {std::vector<double>(residents * mutants),
                                                 std::vector<double>(residents * mutants)};
    for (std::size_t r = 0; r < residents; ++r) {
      for (std::size_t m = 0; m < mutants; ++m) {
        chance[0][r * mutants + m] = FermiChance(settings.Beta, distinct[0][r], distinct[1][m]);
        chance[1][m * residents + r] = FermiChance(settings.Beta, distinct[1][m], distinct[0][r]);
      }
    }
    double gain = 0.0;
    double loss = 0.0;
    for (int a = 1; a <= agents; ++a) {
      const bool mutant = round.Strategy[a] == round.Mutant;
      const double* row = chance[mutant].data() + place[a] * (mutant ? residents : mutants);
      for (int b = 1; b <= agents; ++b) {
        if ((round.Strategy[b] == round.Mutant) == mutant) continue;
        (mutant ? loss : gain) = ExtendedAdd(mutant ? loss : gain, row[place[b]]);
      }
    }
    const double pairs = ExtendedMultiply(agents, agents - 1);
    return {ExtendedDivide(gain, pairs), ExtendedDivide(loss, pairs)};
  }
};

}  // namespace zantrel
