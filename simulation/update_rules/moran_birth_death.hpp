#pragma once

#include "update_rules/update_rule.hpp"

namespace zantrel {

// The Moran process in its birth-death form: `selection` events a round, each a parent drawn
// among all agents in proportion to payoff whose strategy, as it stands after the events
// before, replaces that of a uniform other agent. With selection=1 a round is one event of the
// textbook process with the round's payoffs as fitness.
struct MoranBirthDeathRule {
  static constexpr std::string_view Name = "moran-bd";
  static constexpr std::string_view Description =
      "Moran birth-death: selection events a round, each a parent drawn in proportion to payoff "
      "among all agents replacing a uniform other";

  template <RandomSource Random>
  static void Apply(Population& population, const RunState& state, Random& random) {
    const int agents = state.Agents;
    for (int event = 0; event < state.Settings.Selection; ++event) {
      const int parent = DrawByPayoff(state.Payoff.data(), agents, 0, random);
      const int dies = DrawOtherAgent(agents, parent, random);
      population.AgentStrategy[dies] = population.AgentStrategy[parent];
    }
  }

  // A mutant parent (the mutants' share of all payoffs, or of all agents when nobody earned
  // anything) replaces a resident with the residents' share of the N - 1 others; a resident
  // parent a mutant alike.
  static StepChances Chances(const TwoStrategyRound& round, const ModelSettings&) {
    const int agents = round.Agents();
    const PayoffTotals totals = TotalsOf(round);
    const double total = ExtendedAdd(totals.Mutant, totals.Resident);
    const double mutantParent = totals.Earners > 0 ? ExtendedDivide(totals.Mutant, total)
                                                   : ExtendedDivide(totals.Mutants, agents);
    const double residentParent = totals.Earners > 0
                                      ? ExtendedDivide(totals.Resident, total)
                                      : ExtendedDivide(agents - totals.Mutants, agents);
    return {ExtendedMultiply(mutantParent, ExtendedDivide(agents - totals.Mutants, agents - 1)),
            ExtendedMultiply(residentParent, ExtendedDivide(totals.Mutants, agents - 1))};
  }
};

}  // namespace zantrel
