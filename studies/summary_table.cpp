/*
 * Renders the statistics of a study, or of a whole sweep, straight into fixed-width terminal text.
 * SummaryTable reads one StudyStatistics and stops after the run count when there are no runs.
 * SweepTable first splits the settings into columns and shared ones, then prints three blocks
 * whose rows begin with the same prefix of point number and varied settings. Both lay out their
 * numeric columns with Format, whose widths must agree with the headings, and take their group
 * labels from GroupName. Nothing is kept between calls.
 */
#include "summary_table.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "sweep_grid.hpp"

namespace zantrel::studies {

namespace {

// The buffer holds 159 characters and the terminator; snprintf cuts a longer result without an
// error, so text of open length belongs outside this function. The values pass through C varargs,
// so strings must come as c_str() and 64-bit counts must be cast to the type that %llu or %lld
// names.
template <class... Values>
std::string Format(const char* format, Values... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// The five fields and the spaces between them take 36 characters (9 + 8 + 5 + 5 + 5 + 4), so a new
// width here also needs a new heading in SummaryTable.
std::string DistributionColumns(const Distribution& values) {
  return Format("%9.2f %8.2f %5d %5d %5d", values.Mean(), values.StandardDeviation(),
                values.Percentile(5), values.Percentile(50), values.Percentile(95));
}

}  // namespace

std::string GroupName(int group) {
  if (FamilyOfGroup(group) == Family::NonCoop) return "NonCoop";
  return Format("%s %.1f", FamilyOfGroup(group) == Family::CAlt ? "C_Alt" : "I_Alt",
                GiftAmountOfGroup(group));
}

std::string SummaryTable(const StudyStatistics& statistics) {
  const std::uint64_t runs = statistics.Runs();
  std::string table = "runs: " + std::to_string(runs);
  if (runs == 0) return table + '\n';
  table += " (" + statistics.Seeds().Text() + ")\n\n";

  table += "stopped by       runs       %\n";
  for (unsigned bit = 0; bit < std::size(StopRuleNames); ++bit) {
    const std::uint64_t count = statistics.StoppedBy(bit);
    // The temporary std::string gives %s a terminated copy of the name and lives until the call
    // ends. Multiplying by 100.0 first makes the division floating-point: 3 of 8 runs give 37.5.
    // The return above for no runs keeps the divisor from being zero.
    table += Format("%-13s %7llu %7.1f\n", std::string(StopRuleNames[bit]).c_str(),
                    static_cast<unsigned long long>(count), 100.0 * count / runs);
  }
  table += "(a run that several rules ended counts once for each)\n\n";

  table += Format("final count    most %8s      mean       sd    p5   p50   p95\n",
                  ("all " + std::to_string(statistics.Agents())).c_str());
  for (int g = 1; g <= GroupTotal; ++g) {
    // Groups count from 1, not 0. The label and the two counts take 29 characters (11 + 1 + 7 + 1
    // + 8 + 1) before the distribution's fields begin.
    table += Format("%-11s %7llu %8llu ", GroupName(g).c_str(),
                    static_cast<unsigned long long>(statistics.Most(g)),
                    static_cast<unsigned long long>(statistics.All(g))) +
             DistributionColumns(statistics.FinalCount(g)) + '\n';
  }
  table += Format("%-28s", "rounds run") + DistributionColumns(statistics.Rounds()) + '\n';
  table += "(most: runs in which the group ended with the largest count; " +
           std::to_string(statistics.TiedForMost()) +
           " runs ended in a tie\nfor it, which counts for each group in the tie)\n";
  return table;
}

std::string StudyDescription(const ModelSettings& settings) {
  std::string text =
      "scenario " + settings.Start.Text() + ", round limit " + std::to_string(settings.RoundLimit);
  for (const auto& [name, value] : NonDefaultSettings(settings)) {
    // The scenario text above already tells the start, so listing it here would name it twice.
    if (name != "start") text += ", " + name + "=" + value;
  }
  return text;
}

std::string SweepTable(const std::vector<PointSummary>& points) {
  if (points.empty()) return "no points\n";
  // The settings in which points differ become columns; the others are named once.
  struct Column {
    std::string Name;
    // One text per point, at that point's index in points; prefix(k) relies on this to find the
    // values of row k.
    std::vector<std::string> Values;
    // The longest of the name and the values. The padding below subtracts sizes from it, and an
    // unsigned difference below zero would wrap to a huge count.
    std::size_t Width;
  };
  std::vector<Column> columns;
  std::string shared;
  const auto changedInFirst = NonDefaultSettings(points.front().Settings);
  std::vector<const ModelSettings*> settings;
  for (const PointSummary& point : points) settings.push_back(&point.Settings);
  const std::vector<std::string> differing = DifferingSettings(settings);
  const auto add = [&](const std::string& name, const auto& valueOf) {
    Column column{name, {}, name.size()};
    for (const PointSummary& point : points) {
      column.Values.push_back(valueOf(point.Settings));
      column.Width = std::max(column.Width, column.Values.back().size());
    }
    // The round limit is looked up as "rounds" among the differing settings, so its heading is
    // translated before the search.
    const std::string variable = name == "round limit" ? "rounds" : name;
    if (std::find(differing.begin(), differing.end(), variable) == differing.end()) {
      const bool study = name == "scenario" || name == "round limit";
      const bool changed =
          std::any_of(changedInFirst.begin(), changedInFirst.end(),
                      [&](const SettingAssignment& setting) { return setting.first == name; });
      // A setting that does not differ can be told by the first point's value. It is dropped if it
      // is also at its default, except for the scenario and the round limit, which are named
      // regardless. A common round limit of 50 and a non-default benefit of 3 add "round limit 50,
      // benefit=3".
      if (study || changed) {
        shared += (shared.empty() ? "" : ", ") + (name == "scenario" || name == "round limit"
                                                      ? name + " " + column.Values.front()
                                                      : name + "=" + column.Values.front());
      }
    } else {
      columns.push_back(std::move(column));
    }
  };
  add("scenario", [](const ModelSettings& s) { return s.Start.Text(); });
  add("round limit", [](const ModelSettings& s) { return std::to_string(s.RoundLimit); });
  for (const std::string_view name : SettingNames) {
    if (name == "start") continue;
    // Capturing name by reference works because add calls the lambda before it returns and does
    // not keep it.
    add(std::string(name), [&](const ModelSettings& s) { return SettingText(s, name); });
  }

  std::string table = "sweep of " + std::to_string(points.size()) + " points";
  if (!shared.empty()) table += ": " + shared;
  table += "\n";

  std::string prefixHeader = Format("%5s", "point");
  for (const Column& column : columns) {
    prefixHeader += "  " + column.Name + std::string(column.Width - column.Name.size(), ' ');
  }
  const auto prefix = [&](std::size_t k) {
    std::string text = Format("%5lld", static_cast<long long>(points[k].Point));
    for (const Column& column : columns) {
      text += "  " + column.Values[k] + std::string(column.Width - column.Values[k].size(), ' ');
    }
    return text;
  };
  std::string groups;
  for (int g = 1; g <= GroupTotal; ++g) groups += Format(" %10s", GroupName(g).c_str());

  table += "\nmean final count\n" + prefixHeader + Format(" %6s", "runs") + groups + '\n';
  for (std::size_t k = 0; k < points.size(); ++k) {
    const StudyStatistics& statistics = points[k].Statistics;
    table += prefix(k) + Format(" %6llu", static_cast<unsigned long long>(statistics.Runs()));
    for (int g = 1; g <= GroupTotal; ++g) {
      table += Format(" %10.2f", statistics.FinalCount(g).Mean());
    }
    table += '\n';
  }

  table +=
      "\nshare of runs won (%): the group ended with the largest count, ties counting for "
      "each\n" +
      prefixHeader + groups + '\n';
  for (std::size_t k = 0; k < points.size(); ++k) {
    const StudyStatistics& statistics = points[k].Statistics;
    table += prefix(k);
    for (int g = 1; g <= GroupTotal; ++g) {
      // Tied groups each count the run, so a row can add up to more than 100: nine outright wins
      // and one two-way tie in 10 runs give 11 wins, or 110 %.
      table += Format(" %10.1f", 100.0 * statistics.Most(g) / statistics.Runs());
    }
    table += '\n';
  }

  table +=
      "\nstopped by (% of runs; a run that several rules ended counts for each)\n" + prefixHeader;
  for (const std::string_view rule : StopRuleNames) {
    table += Format(" %13s", std::string(rule).c_str());
  }
  table += Format(" %12s\n", "mean rounds");
  for (std::size_t k = 0; k < points.size(); ++k) {
    const StudyStatistics& statistics = points[k].Statistics;
    table += prefix(k);
    for (unsigned bit = 0; bit < std::size(StopRuleNames); ++bit) {
      table += Format(" %13.1f", 100.0 * statistics.StoppedBy(bit) / statistics.Runs());
    }
    table += Format(" %12.1f\n", statistics.Rounds().Mean());
  }
  return table;
}

}  // namespace zantrel::studies
