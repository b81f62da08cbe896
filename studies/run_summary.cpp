/*
 * Builds the closing text of a run line by line from its settings and outcome; the settings line
 * is left out when nothing but the start differs from its default.
 */
#include "run_summary.hpp"

#include "stop_rules.hpp"
#include "summary_table.hpp"

namespace zantrel::studies {

std::string RunSummaryText(const ModelSettings& settings, const RunOutcome& outcome) {
  std::string text = "scenario: " + settings.Start.Text() + '\n';
  std::string changed;
  for (const auto& [name, value] : NonDefaultSettings(settings)) {
    // The scenario line already shows the start.
    if (name != "start") changed += (changed.empty() ? "" : ", ") + name + "=" + value;
  }
  if (!changed.empty()) text += "settings: " + changed + '\n';
  text += "rounds run: " + std::to_string(outcome.Rounds) + '\n' +
          "stopped by: " + StopRulesText(outcome.StopRules) + '\n' + "final group counts:";
  for (int g = 1; g <= GroupTotal; ++g) {
    text += (g == 1 ? " " : ", ") + GroupName(g) + ' ' + std::to_string(int{outcome.GroupCount[g]});
  }
  return text + '\n';
}

}  // namespace zantrel::studies
