/*
 * Turns settings and run outcomes into the text of study and trajectory CSVs, and a study's key
 * back into settings. A header and its rows are built by separate methods that walk the same name
 * lists in the same order, so both must be called with the same column choice. The reader of study
 * CSVs matches headers against these lists and then finds outcome fields by place, so a change of
 * order here changes what it accepts. Header texts carry no line end, while rows do.
 */
#include "outcome_row.hpp"

#include <algorithm>
#include <set>

#include "stop_rules.hpp"
#include "study_error.hpp"

namespace zantrel::studies {

// The start and the round limit come first, then the other settings in the order of SettingNames.
// SettingsOfKey takes the fields apart by place, so the two must change together. Parts within a
// field are joined by '+', as a comma would end the field.
std::string StudyKey(const ModelSettings& settings) {
  std::string key = settings.Start.Text('+') + ',' + std::to_string(settings.RoundLimit);
  for (const std::string_view name : SettingNames) {
    if (name != "start") key += ',' + SettingText(settings, name, '+');
  }
  return key;
}

// Pairs each field of the key with a name by its place: the first is the scenario, the second the
// rounds, then SettingNames without "start".
ModelSettings SettingsOfKey(std::string_view key) {
  std::vector<SettingAssignment> assignments;
  std::vector<std::string_view> names = {"scenario", "rounds"};
  for (const std::string_view name : SettingNames) {
    if (name != "start") names.push_back(name);
  }
  for (const std::string_view name : names) {
    const std::size_t comma = key.find(',');
    // Each field but the last must have a comma after it. With three names, "a,b" stops at b with
    // one assignment made, and the count below refuses the key.
    if (assignments.size() + 1 < names.size() && comma == std::string_view::npos) break;
    assignments.emplace_back(std::string(name), std::string(key.substr(0, comma)));
    // After the last field the rest is empty; text still left over means more fields than names.
    key = comma == std::string_view::npos ? std::string_view() : key.substr(comma + 1);
  }
  if (assignments.size() != names.size() || !key.empty()) {
    throw StudyError("not the key of a study's settings");
  }
  return SettingsOf(assignments);
}

// The run is at place 0 and the stop rules at 3, so group g is at 3 + g and strategy s at 3 +
// GroupTotal + s: with nine groups, g1 is at 4 and s1 at 13. The reader relies on these places.
std::vector<std::string> OutcomeColumnNames() {
  // "stopped_by": the rules that ended the run; "stop", a setting, says which rules apply.
  std::vector<std::string> names = {"run", "seed", "rounds", "stopped_by"};
  for (int g = 1; g <= GroupTotal; ++g) names.push_back("g" + std::to_string(g));
  for (int s = 1; s <= StrategyTotal; ++s) names.push_back("s" + std::to_string(s));
  return names;
}

// StudyColumns::Row writes these values by hand in this order; the run's number goes under
// "sample".
std::vector<std::string> SampledRoundColumnNames() {
  return {"resident", "mutant", "mutants", "sample", "seed", "p_plus", "p_minus"};
}

namespace {

bool IsOptional(std::string_view name) {
  return std::find(OptionalSettingColumns.begin(), OptionalSettingColumns.end(), name) !=
         OptionalSettingColumns.end();
}

}  // namespace

// The settings that every common-layout file names. The optional ones are left out because they
// follow as a block of their own.
std::vector<std::string> SettingColumnNames() {
  std::vector<std::string> names;
  for (const std::string_view name : SettingNames) {
    if (name != "start" && !IsOptional(name)) names.emplace_back(name);
  }
  return names;
}

bool DiffersFromDefault(const ModelSettings& settings, std::string_view name) {
  // A study of the pairwise comparison says its beta, the default one too.
  if (name == "beta" && settings.Update == FindUpdateRule("fermi")) return true;
  // Compares the written texts, so a value counts as different just when its column would read
  // differently.
  return SettingText(settings, name) != SettingText(ModelSettings{}, name);
}

// A varied setting gets its column even if the first point holds the default, since a later point
// may not. The order is that of OptionalSettingColumns, not of `varied`: the reader looks for
// these names in one forward pass.
std::vector<std::string> OptionalColumnsOf(const ModelSettings& first,
                                           const std::vector<std::string>& varied) {
  std::vector<std::string> columns;
  for (const std::string_view name : OptionalSettingColumns) {
    if (DiffersFromDefault(first, name) ||
        std::find(varied.begin(), varied.end(), name) != varied.end()) {
      columns.emplace_back(name);
    }
  }
  return columns;
}

std::vector<std::string> OptionalColumnsOfDesign(const ModelSettings& first,
                                                 const StudyDesign& design) {
  std::vector<std::string> varied;
  for (const Variation& variation : design.Varied) {
    varied.push_back(variation.Name);
    const auto& values = variation.Values;
    // The first point may use another update rule, and then its settings alone would not call for
    // beta, though the fermi points need it.
    if (variation.Name == "update" &&
        std::find(values.begin(), values.end(), "fermi") != values.end()) {
      varied.emplace_back("beta");
    }
  }
  return OptionalColumnsOf(first, varied);
}

StudyColumns OlderColumnsFor(const SweepGrid& points, bool sweep,
                             const std::vector<std::string>& varied) {
  StudyColumns columns;
  columns.Older = true;
  columns.Sweep = sweep;
  std::set<std::string> changed;
  // Looks at every point, as a setting may leave its default at just one of them, and all rows
  // share one header.
  for (std::int64_t point = 0; point < points.Count(); ++point) {
    for (auto& [name, value] : NonDefaultSettings(points.At(point))) changed.insert(name);
  }
  // Walks SettingNames rather than the set, whose order is alphabetical: the reader accepts older
  // setting columns only in this order. The start is already in the scenario column.
  for (const std::string_view name : SettingNames) {
    if (name == "start") continue;
    if (std::find(varied.begin(), varied.end(), name) != varied.end() ||
        changed.count(std::string(name))) {
      columns.Settings.emplace_back(name);
    }
  }
  return columns;
}

std::string StudyColumns::Header() const {
  std::string header;
  if (Older) {
    header = Sweep ? "point,scenario,round_limit" : "scenario,round_limit";
    for (const std::string& name : Settings) header += ',' + name;
  } else {
    header = "scenario,round_limit,point";
    for (const std::string& name : SettingColumnNames()) header += ',' + name;
    for (const std::string& name : Optional) header += ',' + name;
    if (IndependentFrom) header += ",seeds,first_seed";
  }
  for (const std::string& name : SampledRounds ? SampledRoundColumnNames() : OutcomeColumnNames()) {
    header += ',' + name;
  }
  return header;
}

// The fields must follow Header step by step. For sampled rounds, outcome.Sampled must hold a
// value and the start must have blocks: the first is written as the resident, the last as the
// mutant with its count.
std::string StudyColumns::Row(std::int64_t point, const ModelSettings& settings, std::int64_t run,
                              const RunOutcome& outcome) const {
  std::string row;
  if (Older) {
    if (Sweep) row = std::to_string(point) + ',';
    row += settings.Start.Text('+') + ',' + std::to_string(settings.RoundLimit);
    for (const std::string& name : Settings) row += ',' + SettingText(settings, name, '+');
  } else {
    row = settings.Start.Text('+') + ',' + std::to_string(settings.RoundLimit) + ',' +
          std::to_string(point);
    for (const std::string& name : SettingColumnNames()) {
      row += ',' + SettingText(settings, name, '+');
    }
    for (const std::string& name : Optional) row += ',' + SettingText(settings, name);
    if (IndependentFrom) row += ",independent," + std::to_string(*IndependentFrom);
  }
  // Rounds and counts are not written for a sampled round; the reader sets rounds to 1 and
  // rebuilds the counts from the start.
  if (SampledRounds) {
    const auto& blocks = settings.Start.Blocks;
    row += ',' + std::to_string(blocks.front().Id) + ',' + std::to_string(blocks.back().Id) + ',' +
           std::to_string(blocks.back().Count) + ',' + std::to_string(run) + ',' +
           std::to_string(outcome.Seed) + ',' + DecimalText(outcome.Sampled->Gain) + ',' +
           DecimalText(outcome.Sampled->Loss) + '\n';
    return row;
  }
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

// A null pointer in `extras` leaves that block out, so the pointers set here must match the flags
// given to TrajectoryHeader.
std::string TrajectoryLine(bool sweep, std::int64_t point, std::int64_t run, std::int64_t round,
                           const OneBased<AgentTally, GroupTotal>& counts,
                           const TrajectoryRoundExtras& extras) {
  std::string line = sweep ? std::to_string(point) + ',' : std::string();
  line += std::to_string(run) + ',' + std::to_string(round);
  for (int g = 1; g <= GroupTotal; ++g) line += ',' + std::to_string(counts[g]);
  if (extras.Measures) {
    // The shortest text that reads back as the same double; empty where there is no value.
    for (const auto& value : *extras.Measures) {
      line += ',';
      // The comma is written even without a value, so later columns keep their places.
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

// The index in the trajectory is the round number, from 0. Requested extras need an entry for each
// of those rounds. The pointers refer into `outcome` and are used only within the loop step; an
// empty trajectory gives empty text.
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
