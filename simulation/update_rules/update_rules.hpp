#pragma once

// The table of the round end's update rules: a rule's place in it is its UpdateRule index, so
// the first, truncation, is the model's own and the default. A new rule is a file of its own in
// this folder (see update_rule.hpp) and one entry here.

#include <array>
#include <optional>
#include <string_view>

#include "update_rules/fermi.hpp"
#include "update_rules/imitation.hpp"
#include "update_rules/moran_birth_death.hpp"
#include "update_rules/moran_death_birth.hpp"
#include "update_rules/truncation.hpp"

namespace zantrel {

template <UpdateRuleType... Rules>
struct UpdateRuleTable {
  static constexpr std::array<std::string_view, sizeof...(Rules)> Names = {Rules::Name...};
  static constexpr std::array<std::string_view, sizeof...(Rules)> Descriptions = {
      Rules::Description...};
  static constexpr std::array<bool, sizeof...(Rules)> Stepped = {SteppedUpdateRule<Rules>...};

  // The rule's round end: its strategies spread from the round's payoffs.
  template <RandomSource Random>
  static void Apply(UpdateRule rule, Population& population, const RunState& state,
                    Random& random) {
    std::size_t k = 0;
    (void)((k++ == rule.Index && (Rules::Apply(population, state, random), true)) || ...);
  }

  // The chances of the rule's next event in a two-strategy population; none for a rule whose
  // round is no single step.
  static std::optional<StepChances> Chances(UpdateRule rule, const TwoStrategyRound& round,
                                            const ModelSettings& settings) {
    std::optional<StepChances> chances;
    std::size_t k = 0;
    (void)((k++ == rule.Index && (ChancesOf<Rules>(round, settings, chances), true)) || ...);
    return chances;
  }

 private:
  template <class Rule>
  static void ChancesOf(const TwoStrategyRound& round, const ModelSettings& settings,
                        std::optional<StepChances>& chances) {
    if constexpr (SteppedUpdateRule<Rule>) chances = Rule::Chances(round, settings);
  }
};

using UpdateRules = UpdateRuleTable<TruncationRule, ImitationRule, MoranDeathBirthRule,
                                    MoranBirthDeathRule, FermiRule>;

}  // namespace zantrel
