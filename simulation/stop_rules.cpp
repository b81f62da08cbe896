#include "stop_rules.hpp"

namespace zantrel {

std::string StopRulesText(unsigned stopRules) {
  std::string text;
  for (unsigned bit = 0; bit < std::size(StopRuleNames); ++bit) {
    if (stopRules & (1u << bit)) {
      if (!text.empty()) text += '+';
      text += StopRuleNames[bit];
    }
  }
  return text;
}

std::optional<unsigned> ParseStopRules(std::string_view text) {
  unsigned rules = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto plus = rest.find('+');
    const std::string_view name = rest.substr(0, plus);
    bool known = false;
    for (unsigned bit = 0; bit < std::size(StopRuleNames); ++bit) {
      if (StopRuleNames[bit] == name) {
        rules |= 1u << bit;
        known = true;
      }
    }
    if (!known) return std::nullopt;
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  // Each rule at most once and in the order StopRulesText writes them: the one text of a set.
  if (rules == 0 || StopRulesText(rules) != text) return std::nullopt;
  return rules;
}

}  // namespace zantrel
