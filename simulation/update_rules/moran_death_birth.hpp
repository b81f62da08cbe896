#pragma once

#include "update_rules/update_rule.hpp"

namespace zantrel {

// The Moran process in its death-birth form: `selection` events a round, each a uniform agent
// that dies and takes the strategy of a parent drawn among the others in proportion to payoff,
// as that strategy stands after the events before. With selection=1 a round is one event of the
// textbook process with the round's payoffs as fitness; with more, the later events of a round
// still read the payoffs each agent earned with its old strategy.
struct MoranDeathBirthRule {
  static constexpr std::string_view Name = "moran";
  static constexpr std::string_view Description =
      "Moran death-birth: selection events a round, each a uniform agent dying and taking the "
      "strategy of another drawn in proportion to payoff";

  template <RandomSource Random>
  static void Apply(Population& population, const RunState& state, Random& random) {
    const int agents = state.Agents;
    for (int event = 0; event < state.Settings.Selection; ++event) {
      const int dies = random.UniformInt(agents) + 1;
      const int parent = DrawByPayoff(state.Payoff.data(), agents, dies, random);
      population.AgentStrategy[dies] = population.AgentStrategy[parent];
    }
  }

  // A resident that dies (each agent 1/N) is replaced by a mutant with the mutants' share of
  // the others' payoffs, or of their number when the others earned nothing; a mutant that dies
  // by a resident alike.
  static StepChances Chances(const TwoStrategyRound& round, const ModelSettings&) {
    const int agents = round.Agents();
    const PayoffTotals totals = TotalsOf(round);
    double gain = 0.0;
    double loss = 0.0;
    for (int dies = 1; dies <= agents; ++dies) {
      const bool mutant = round.Strategy[dies] == round.Mutant;
      const double rival = mutant ? totals.Resident : totals.Mutant;
      const double kin =
          ExtendedSubtract(mutant ? totals.Mutant : totals.Resident, round.Payoff[dies]);
      const int earners = totals.Earners - (round.Payoff[dies] > 0.0);
      const int rivals = mutant ? agents - totals.Mutants : totals.Mutants;
      const double share = earners > 0 ? ExtendedDivide(rival, ExtendedAdd(rival, kin))
                                       : ExtendedDivide(rivals, agents - 1);
      (mutant ? loss : gain) = ExtendedAdd(mutant ? loss : gain, share);
    }
    return {ExtendedDivide(gain, agents), ExtendedDivide(loss, agents)};
  }
};

}  // namespace zantrel
