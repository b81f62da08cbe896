/*
 * Puts the result of one run into words. RunSummaryText writes labelled lines from the settings
 * and the outcome, while StopRulesInWords turns a bit mask into clauses by walking StopRuleNames,
 * where a rule's index is its bit. The two do not call each other and share no state.
 */
#include "run_summary.hpp"

#include "stop_rules.hpp"
#include "summary_table.hpp"

namespace zantrel::studies {

std::string RunSummaryText(const ModelSettings& settings, const RunOutcome& outcome) {
  std::string text = "scenario: " + settings.Start.Text() + '\n';
  std::string changed;
  for (const auto& [name, value] : NonDefaultSettings(settings)) {
    if (name != "start") changed += (changed.empty() ? "" : ", ") + name + "=" + value;
  }
  // The line is left out when nothing but the start was changed, as the scenario line tells that
  // already.
  if (!changed.empty()) text += "settings: " + changed + '\n';
  text += "rounds run: " + std::to_string(outcome.Rounds) + '\n' +
          "stopped by: " + StopRulesText(outcome.StopRules) + '\n' + "final group counts:";
  for (int g = 1; g <= GroupTotal; ++g) {
    text += (g == 1 ? " " : ", ") + GroupName(g) + ' ' + std::to_string(int{outcome.GroupCount[g]});
  }
  return text + '\n';
}

std::string StopRulesInWords(const ModelSettings& settings, unsigned stopRules) {
  std::string words;
  for (std::size_t bit = 0; bit < std::size(StopRuleNames); ++bit) {
    // A mask of 5 (binary 101) picks the names at indexes 0 and 2; a mask of 0 leaves the result
    // empty.
    if ((stopRules & (1u << bit)) == 0) continue;
    const std::string_view name = StopRuleNames[bit];
    std::string rule;
    if (name == "steady") {
      rule = "the strategy counts were unchanged at two round ends in a row";
    } else if (name == "round-limit") {
      rule = "the round limit of " + std::to_string(settings.RoundLimit) + " rounds was reached";
    } else if (name == "uniform-group") {
      rule = "one strategy group held every agent";
    } else if (name == "uniform-gift") {
      rule = "every agent gave the same amount (one gift level held every agent)";
    } else if (name == "uniform-strategy") {
      rule = "one strategy held every agent";
    } else {
      // A name without wording of its own still yields a clause, so a rule added to StopRuleNames
      // is not silently dropped.
      rule = "the stop rule " + std::string(name) + " held";
    }
    words += (words.empty() ? "" : "; and ") + rule;
  }
  return words;
}

}  // namespace zantrel::studies
