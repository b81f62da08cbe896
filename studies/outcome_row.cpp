/*
 * Builds the text of the study CSV and the trajectory CSV, headers and rows separately. ColumnsFor
 * first settles which settings get a column; the StudyColumns it returns then writes both Header
 * and Row, which keeps the two aligned. TrajectoryHeader and TrajectoryLine have to be given the
 * same sweep flag and matching extras for the same reason. Rows end with a newline, headers do
 * not.
 */
#include "outcome_row.hpp"

#include <algorithm>

#include "stop_rules.hpp"

namespace zantrel::studies {

// Takes in the settings at their defaults too, which the rows may leave out, so points that differ
// in one setting's text get different keys.
std::string StudyKey(const ModelSettings& settings) {
  std::string key = settings.Start.Text('+') + ',' + std::to_string(settings.RoundLimit);
  for (const std::string_view name : SettingNames) {
    if (name != "start") key += ',' + SettingText(settings, name, '+');
  }
  return key;
}

// Row writes its values in this order after the settings, so a column added or moved here must
// change there as well.
std::vector<std::string> OutcomeColumnNames() {
  // "stopped_by": the rules that ended the run; "stop", a setting, says which rules apply.
  std::vector<std::string> names = {"run", "seed", "rounds", "stopped_by"};
  for (int g = 1; g <= GroupTotal; ++g) names.push_back("g" + std::to_string(g));
  for (int s = 1; s <= StrategyTotal; ++s) names.push_back("s" + std::to_string(s));
  return names;
}

// A setting gets a column when it is listed in `varied`, even if its values are all defaults, or
// when at least one point departs from the default. If one point of three does, the column is
// there for all three. Columns follow the order of SettingNames, not that of `varied`.
StudyColumns ColumnsFor(const std::vector<ModelSettings>& points, bool sweep,
                        const std::vector<std::string>& varied) {
  StudyColumns columns;
  columns.Sweep = sweep;
  for (const std::string_view name : SettingNames) {
    if (name == "start") continue;  // the scenario column names the start
    bool wanted = std::find(varied.begin(), varied.end(), name) != varied.end();
    for (const ModelSettings& settings : points) {
      for (const auto& [changed, value] : NonDefaultSettings(settings)) {
        wanted = wanted || changed == name;
      }
    }
    if (wanted) columns.Settings.emplace_back(name);
  }
  return columns;
}

std::string StudyColumns::Header() const {
  std::string header = Sweep ? "point,scenario,round_limit" : "scenario,round_limit";
  for (const std::string& name : Settings) header += ',' + name;
  for (const std::string& name : OutcomeColumnNames()) header += ',' + name;
  return header;
}

// `point` is ignored unless the study is a sweep, matching the header without a point column.
std::string StudyColumns::Row(std::int64_t point, const ModelSettings& settings, std::int64_t run,
                              const RunOutcome& outcome) const {
  std::string row = Sweep ? std::to_string(point) + ',' : std::string();
  row += settings.Start.Text('+') + ',' + std::to_string(settings.RoundLimit);
  for (const std::string& name : Settings) row += ',' + SettingText(settings, name, '+');
  row += ',' + std::to_string(run) + ',' + std::to_string(outcome.Seed) + ',' +
         std::to_string(outcome.Rounds) + ',' + StopRulesText(outcome.StopRules);
  for (int g = 1; g <= GroupTotal; ++g) row += ',' + std::to_string(outcome.GroupCount[g]);
  for (int s = 1; s <= StrategyTotal; ++s) row += ',' + std::to_string(outcome.StrategyCount[s]);
  row += '\n';
  return row;
}

std::string TrajectoryHeader(bool sweep, TrajectoryExtras extras) {
  std::string header = sweep ? "point,run,round" : "run,round";
  for (int g = 1; g <= GroupTotal; ++g) header += ",g" + std::to_string(g);
  if (extras.Measures) {
    for (const std::string_view name : MeasureNames) header += ',' + std::string(name);
  }
  if (extras.StrategyCounts) {
    for (int s = 1; s <= StrategyTotal; ++s) header += ",s" + std::to_string(s);
  }
  return header;
}

// A null pointer in `extras` drops that block of columns, so the pointers set here must match the
// flags given to TrajectoryHeader.
std::string TrajectoryLine(bool sweep, std::int64_t point, std::int64_t run, std::int64_t round,
                           const OneBased<AgentTally, GroupTotal>& counts,
                           const TrajectoryRoundExtras& extras) {
  std::string line = sweep ? std::to_string(point) + ',' : std::string();
  line += std::to_string(run) + ',' + std::to_string(round);
  for (int g = 1; g <= GroupTotal; ++g) line += ',' + std::to_string(counts[g]);
  if (extras.Measures) {
    // The shortest text that reads back as the same double; empty where there is no value.
    for (const auto& value : *extras.Measures) {
      // The comma is written even without a value, so the columns after it keep their places.
      line += ',';
      if (value) line += DecimalText(*value);
    }
  }
  if (extras.StrategyCounts) {
    for (int s = 1; s <= StrategyTotal; ++s) {
      line += ',' + std::to_string((*extras.StrategyCounts)[s]);
    }
  }
  line += '\n';
  return line;
}

// Gives an empty text when no trajectory was recorded. Extras may be asked for only if the run
// recorded them: at() throws std::out_of_range where a round has none. The pointers in `values`
// point into `outcome` and are used within the loop alone.
std::string TrajectoryRows(bool sweep, std::int64_t point, std::int64_t run,
                           const RunOutcome& outcome, TrajectoryExtras extras) {
  std::string rows;
  for (std::size_t round = 0; round < outcome.Trajectory.size(); ++round) {
    TrajectoryRoundExtras values;
    if (extras.Measures) values.Measures = &outcome.Measures.at(round);
    if (extras.StrategyCounts) values.StrategyCounts = &outcome.StrategyTrajectory.at(round);
    rows += TrajectoryLine(sweep, point, run, static_cast<std::int64_t>(round),
                           outcome.Trajectory[round], values);
  }
  return rows;
}

}  // namespace zantrel::studies
