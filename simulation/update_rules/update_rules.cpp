/*
 * Looks up the compile-time rule table at run time; one index fits names, descriptions and step
 * flags alike.
 */
#include "update_rules/update_rules.hpp"

namespace zantrel {

std::span<const std::string_view> UpdateRuleNames() {
  return UpdateRules::Names;
}

std::span<const std::string_view> UpdateRuleDescriptions() {
  return UpdateRules::Descriptions;
}

// Requires an index inside the table, as FindUpdateRule returns.
bool UpdateRuleHasSteps(UpdateRule rule) {
  return UpdateRules::Stepped[rule.Index];
}

// Matches whole names, case-sensitively: "moran" gives index 2, "moran-bd" 3.
std::optional<UpdateRule> FindUpdateRule(std::string_view name) {
  for (std::size_t k = 0; k < UpdateRules::Names.size(); ++k) {
    if (UpdateRules::Names[k] == name) return UpdateRule{static_cast<std::uint8_t>(k)};
  }
  return std::nullopt;
}

}  // namespace zantrel
