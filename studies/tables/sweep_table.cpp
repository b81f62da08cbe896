/*
 * Builds the table data of a sweep in separate steps: SweepTableHead gives labels and notes,
 * NameSweepColumns splits the settings into varied and shared ones, and SweepRowOf computes the
 * figures of one point. SweepTableOf runs them in that order once it has chosen the stop rules to
 * show. Indexes tie the steps together: differing runs parallel to SweepColumns(), and the same
 * shownRules must go to the head and to the rows, or percentages land under the wrong headings.
 */
#include "sweep_table.hpp"

#include <algorithm>

#include "sweep_grid.hpp"

namespace zantrel::studies {

const std::vector<SweepColumn>& SweepColumns() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and a column keeps its index from call to call. C++ runs this initialiser once even if several
  // threads arrive together.
  static const std::vector<SweepColumn> columns = [] {
    std::vector<SweepColumn> all;
    all.push_back({"scenario", "scenario", [](const ModelSettings& s) { return s.Start.Text(); }});
    // The first text is the heading, the second the name sought among the differing settings; they
    // differ for the round limit.
    all.push_back({"round limit", "rounds",
                   [](const ModelSettings& s) { return std::to_string(s.RoundLimit); }});
    for (const std::string_view name : SettingNames) {
      if (name == "start") continue;
      // The lambda copies name because it is stored and called after the loop variable is gone.
      // The copied view still points at the characters behind SettingNames.
      all.push_back({std::string(name), std::string(name),
                     [name](const ModelSettings& s) { return SettingText(s, name); }});
    }
    return all;
  }();
  return columns;
}

SweepTableData SweepTableHead(const std::vector<unsigned>& shownRules) {
  SweepTableData table;
  for (int g = 1; g <= GroupTotal; ++g) table.Groups.push_back(GroupName(g));
  for (const unsigned bit : shownRules) table.StopRules.emplace_back(StopRuleNames[bit]);
  table.WonNote = {{"the group ended with the largest count, ties counting for each"}};
  table.StopNote = {{"a run that several rules ended counts for each"}};
  table.IntervalNote = {
      {"95 % Wilson score interval of each group's share, the runs it won among all"}};
  table.RoundsWonNote = {{"mean and nearest-rank quartiles q1/q2/q3; - where it won none"}};
  return table;
}

void NameSweepColumns(SweepTableData& table, const ModelSettings& first,
                      const std::vector<bool>& differing) {
  const auto changedInFirst = NonDefaultSettings(first);
  const std::vector<SweepColumn>& columns = SweepColumns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const SweepColumn& column = columns[c];
    // differing needs an entry for each column, as it is indexed without a check. Just the heading
    // is added here; the caller must append the values to the rows in the same column order.
    if (differing[c]) {
      table.Varied.push_back(column.Name);
      continue;
    }
    const bool study = column.Name == "scenario" || column.Name == "round limit";
    const bool changed =
        std::any_of(changedInFirst.begin(), changedInFirst.end(),
                    [&](const SettingAssignment& setting) { return setting.first == column.Name; });
    // The value of first stands for the other points, so it must come from the same sweep as
    // differing.
    if (study || changed) table.Shared.emplace_back(column.Name, column.Value(first));
  }
}

// Values stays empty here, because one point alone cannot tell which settings vary; SweepTableOf
// appends them afterwards.
SweepTableRow SweepRowOf(const PointSummary& point, const std::vector<unsigned>& shownRules) {
  const StudyStatistics& statistics = point.Statistics;
  SweepTableRow row;
  row.Point = point.Point;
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
  return row;
}

SweepTableData SweepTableOf(const std::vector<PointSummary>& points) {
  std::vector<unsigned> shownRules;
  for (unsigned bit = 0; bit < std::size(StopRuleNames); ++bit) {
    std::uint64_t stopped = 0;
    for (const PointSummary& point : points) stopped += point.Statistics.StoppedBy(bit);
    // Decided on the total over the points before a row is built, so the rows agree in their
    // number of percentages.
    if (ShownStopRule(bit, stopped)) shownRules.push_back(bit);
  }
  SweepTableData table = SweepTableHead(shownRules);
  if (points.empty()) return table;

  // The settings in which points differ become columns; the others are named once.
  std::vector<const ModelSettings*> settings;
  for (const PointSummary& point : points) settings.push_back(&point.Settings);
  const std::vector<std::string> names = DifferingSettings(settings);
  const std::vector<SweepColumn>& columns = SweepColumns();
  std::vector<bool> differing;
  for (const SweepColumn& column : columns) {
    differing.push_back(std::find(names.begin(), names.end(), column.Variable) != names.end());
  }
  NameSweepColumns(table, points.front().Settings, differing);
  table.Seeds = SeedsLine(points.front());
  for (const PointSummary& point : points) {
    SweepTableRow row = SweepRowOf(point, shownRules);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // Walking the columns in the order NameSweepColumns used puts each value under its heading:
      // if just columns 1 and 4 differ, they become Values[0] and Values[1].
      if (differing[c]) row.Values.push_back(columns[c].Value(point.Settings));
    }
    table.Rows.push_back(std::move(row));
  }
  return table;
}

}  // namespace zantrel::studies
