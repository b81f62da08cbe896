/*
 * Turns the points of a sweep into a SweepTableData, leaving the text layout to others. A first
 * pass totals how often each stop rule ended a run and decides which rules get a column; the
 * settings are then divided into varied and shared ones, and a last pass fills in the figures. The
 * rows must exist before the settings are divided, because the add helper appends values to them
 * by index.
 */
#include "sweep_table.hpp"

#include <algorithm>

#include "sweep_grid.hpp"

namespace zantrel::studies {

SweepTableData SweepTableOf(const std::vector<PointSummary>& points) {
  SweepTableData table;
  for (int g = 1; g <= GroupTotal; ++g) table.Groups.push_back(GroupName(g));
  std::vector<unsigned> shownRules;
  for (unsigned bit = 0; bit < std::size(StopRuleNames); ++bit) {
    std::uint64_t stopped = 0;
    for (const PointSummary& point : points) stopped += point.Statistics.StoppedBy(bit);
    // The choice rests on the total over the points, so each row gets the same rule columns.
    // StoppedPercent later follows shownRules rather than the bit: with bits 0, 1 and 3 shown, bit
    // 3 is found at index 2.
    if (!ShownStopRule(bit, stopped)) continue;
    shownRules.push_back(bit);
    table.StopRules.emplace_back(StopRuleNames[bit]);
  }
  table.WonNote = {{"the group ended with the largest count, ties counting for each"}};
  table.StopNote = {{"a run that several rules ended counts for each"}};
  table.IntervalNote = {
      {"95 % Wilson score interval of each group's share, the runs it won among all"}};
  table.RoundsWonNote = {{"mean and nearest-rank quartiles q1/q2/q3; - where it won none"}};
  // Without points the table still carries its group names, shown rules and notes. The code below
  // calls points.front(), which needs at least one point.
  if (points.empty()) return table;

  // These values are matched to the fields of SweepTableRow by position, so reordering the fields
  // there changes what each one fills.
  for (const PointSummary& point : points)
    table.Rows.push_back({point.Point, {}, 0, {}, {}, {}, {}, {}, 0});
  // The settings in which points differ become columns; the others are named once.
  const auto changedInFirst = NonDefaultSettings(points.front().Settings);
  std::vector<const ModelSettings*> settings;
  for (const PointSummary& point : points) settings.push_back(&point.Settings);
  const std::vector<std::string> differing = DifferingSettings(settings);
  const auto add = [&](const std::string& name, const auto& valueOf) {
    const std::string variable = name == "round limit" ? "rounds" : name;
    if (std::find(differing.begin(), differing.end(), variable) != differing.end()) {
      // Varied and the Values of each row grow in step, so Values[c] belongs to Varied[c].
      table.Varied.push_back(name);
      for (std::size_t k = 0; k < points.size(); ++k) {
        table.Rows[k].Values.push_back(valueOf(points[k].Settings));
      }
      return;
    }
    const bool study = name == "scenario" || name == "round limit";
    const bool changed =
        std::any_of(changedInFirst.begin(), changedInFirst.end(),
                    [&](const SettingAssignment& setting) { return setting.first == name; });
    // The first point can speak for the rest, since the setting does not differ. One at its
    // default is left out unless it is the scenario or the round limit.
    if (study || changed) table.Shared.emplace_back(name, valueOf(points.front().Settings));
  };
  add("scenario", [](const ModelSettings& s) { return s.Start.Text(); });
  add("round limit", [](const ModelSettings& s) { return std::to_string(s.RoundLimit); });
  for (const std::string_view name : SettingNames) {
    if (name == "start") continue;
    add(std::string(name), [&](const ModelSettings& s) { return SettingText(s, name); });
  }

  for (std::size_t k = 0; k < points.size(); ++k) {
    const StudyStatistics& statistics = points[k].Statistics;
    SweepTableRow& row = table.Rows[k];
    row.Runs = statistics.Runs();
    for (int g = 1; g <= GroupTotal; ++g) {
      row.MeanFinalCount.push_back(statistics.FinalCount(g).Mean());
      row.WonPercent.push_back(100.0 * statistics.Most(g) / statistics.Runs());
      row.Won.push_back(WilsonInterval(statistics.Most(g), statistics.Runs()));
      row.RoundsWon.push_back(RoundsWonOf(statistics.RoundsWon(g)));
    }
    for (const unsigned bit : shownRules) {
      row.StoppedPercent.push_back(100.0 * statistics.StoppedBy(bit) / statistics.Runs());
    }
    row.MeanRounds = statistics.Rounds().Mean();
  }
  return table;
}

}  // namespace zantrel::studies
