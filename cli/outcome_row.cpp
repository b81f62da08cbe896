/*
 * Builds the CSV's header and rows as text in one shared column order: four fields about the run,
 * then the group counts, then the strategy counts.
 */
#include "outcome_row.hpp"

#include "stop_rules.hpp"

namespace zantrel::cli {

std::string OutcomeHeader() {
  std::string header = "run,seed,rounds,stop";
  for (int g = 1; g <= GroupTotal; ++g) header += ",g" + std::to_string(g);
  for (int s = 1; s <= StrategyTotal; ++s) header += ",s" + std::to_string(s);
  return header;
}

// The column order must match OutcomeHeader and the field indexes in RowReader::Parse, so change
// all three together.
std::string OutcomeRow(long long run, const RunOutcome& outcome) {
  std::string row = std::to_string(run) + ',' + std::to_string(outcome.Seed) + ',' +
                    std::to_string(outcome.Rounds) + ',' + StopRulesText(outcome.StopRules);
  for (int g = 1; g <= GroupTotal; ++g) row += ',' + std::to_string(outcome.GroupCount[g]);
  for (int s = 1; s <= StrategyTotal; ++s) row += ',' + std::to_string(outcome.StrategyCount[s]);
  row += '\n';
  return row;
}

}  // namespace zantrel::cli
