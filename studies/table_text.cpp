/*
 * Lays out finished table data as fixed-width text; the figures and labels come ready in
 * SummaryTableData and SweepTableData, and widths, separators and line breaks are settled here.
 * SweepTableText measures the varied columns first, then prints three blocks over the same rows
 * with the same prefix: mean counts, shares won and stop rules. BatchSummaryText runs the whole
 * path from statistics through table data to text. The Wilson intervals and the rounds of won runs
 * held in the data are not printed by either table.
 */
#include "table_text.hpp"

#include <algorithm>
#include <cstdio>

#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

// A result over 159 characters is cut without an error, so notes and setting values, whose length
// is open, are joined outside this function.
template <class... Values>
std::string Format(const char* format, Values... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

std::string DistributionColumns(const DistributionSummary& values) {
  return Format("%9.2f %8.2f %5d %5d %5d", values.Mean, values.StandardDeviation, values.P5,
                values.P50, values.P95);
}

// "(first line\nsecond line)\n".
std::string NoteText(const TableNote& note) {
  std::string text = "(";
  for (std::size_t k = 0; k < note.Lines.size(); ++k) text += (k ? "\n" : "") + note.Lines[k];
  return text + ")\n";
}

// Puts a note on one line for use inside a heading, where the brackets and line breaks of NoteText
// would not fit.
std::string Joined(const TableNote& note) {
  std::string text;
  for (const std::string& line : note.Lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

}  // namespace

std::string SummaryTableText(const SummaryTableData& table) {
  std::string text = "runs: " + std::to_string(table.Runs);
  // SummaryTableOf leaves the seeds, rows and notes empty when there are no runs, so going on
  // would print headings over nothing.
  if (table.Runs == 0) return text + '\n';
  text += " (" + table.Seeds + ")\n\n";

  text += "stopped by       runs       %\n";
  for (const StopRuleRow& row : table.StoppedBy) {
    text += Format("%-13s %7llu %7.1f\n", row.Rule.c_str(),
                   static_cast<unsigned long long>(row.Runs), row.Percent);
  }
  text += NoteText(table.StopNote) + '\n';

  // The agent count becomes part of the heading: 100 agents give "all 100", right-aligned in the 8
  // characters that the counts below also take.
  text += Format("final count    most %8s      mean       sd    p5   p50   p95\n",
                 ("all " + std::to_string(table.Agents)).c_str());
  for (const GroupSummaryRow& row : table.Groups) {
    text +=
        Format("%-11s %7llu %8llu ", row.Name.c_str(), static_cast<unsigned long long>(row.Most),
               static_cast<unsigned long long>(row.All)) +
        DistributionColumns(row.FinalCount) + '\n';
  }
  text += Format("%-28s", "rounds run") + DistributionColumns(table.RoundsRun) + '\n';
  return text + NoteText(table.MostNote);
}

std::string SweepTableText(const SweepTableData& table) {
  if (table.Rows.empty()) return "no points\n";
  std::vector<std::size_t> widths;
  for (std::size_t c = 0; c < table.Varied.size(); ++c) {
    // Each row must hold a value for each varied setting, as Values[c] is read without a check.
    // The name "benefit" over the values "2.5" and "10" gives a width of 7.
    std::size_t width = table.Varied[c].size();
    for (const SweepTableRow& row : table.Rows) width = std::max(width, row.Values[c].size());
    widths.push_back(width);
  }
  std::string shared;
  for (const auto& [name, value] : table.Shared) {
    // The scenario and the round limit read as phrases with a space; other settings read as
    // assignments with "=".
    shared += (shared.empty() ? "" : ", ") + name +
              (name == "scenario" || name == "round limit" ? " " : "=") + value;
  }

  std::string text = "sweep of " + Plural(table.Rows.size(), "point");
  if (!shared.empty()) text += ": " + shared;
  text += "\n";

  const auto padded = [](const std::string& value, std::size_t width) {
    // A value of "2.5" at width 7 gets two spaces before it and four after. The width must not be
    // below the value's size, or the unsigned difference would wrap; the widths measured above
    // cover the names and the values alike.
    return "  " + value + std::string(width - value.size(), ' ');
  };
  std::string prefixHeader = Format("%5s", "point");
  for (std::size_t c = 0; c < table.Varied.size(); ++c) {
    prefixHeader += padded(table.Varied[c], widths[c]);
  }
  const auto prefix = [&](const SweepTableRow& row) {
    std::string line = Format("%5lld", static_cast<long long>(row.Point));
    for (std::size_t c = 0; c < widths.size(); ++c) line += padded(row.Values[c], widths[c]);
    return line;
  };
  std::string groups;
  for (const std::string& group : table.Groups) groups += Format(" %10s", group.c_str());

  text += "\nmean final count\n" + prefixHeader + Format(" %6s", "runs") + groups + '\n';
  for (const SweepTableRow& row : table.Rows) {
    text += prefix(row) + Format(" %6llu", static_cast<unsigned long long>(row.Runs));
    for (const double mean : row.MeanFinalCount) text += Format(" %10.2f", mean);
    text += '\n';
  }

  text += "\nshare of runs won (%): " + Joined(table.WonNote) + "\n" + prefixHeader + groups + '\n';
  for (const SweepTableRow& row : table.Rows) {
    text += prefix(row);
    for (const double share : row.WonPercent) text += Format(" %10.1f", share);
    text += '\n';
  }

  text += "\nstopped by (% of runs; " + Joined(table.StopNote) + ")\n" + prefixHeader;
  for (const std::string& rule : table.StopRules) text += Format(" %13s", rule.c_str());
  text += Format(" %12s\n", "mean rounds");
  for (const SweepTableRow& row : table.Rows) {
    text += prefix(row);
    // Percentages meet their headings by position alone, so StoppedPercent must have the order and
    // length of StopRules.
    for (const double share : row.StoppedPercent) text += Format(" %13.1f", share);
    text += Format(" %12.1f\n", row.MeanRounds);
  }
  return text;
}

std::string BatchSummaryText(const ModelSettings& settings, const StudyStatistics& statistics) {
  return "study: " + StudyDescription(settings) + '\n' +
         SummaryTableText(SummaryTableOf(statistics));
}

}  // namespace zantrel::studies
