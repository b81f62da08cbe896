/*
 * Lays out study results as fixed-width text. SummaryTableText builds the table of one study as a
 * string, while WriteSweepTable writes a sweep's table section by section and asks for all the
 * rows again in each, so that no caller has to hold them in memory. SweepTableText is the caller
 * whose rows are in memory; it measures the column widths and then uses the same writer. Headers
 * and rows are formatted by separate strings, so a width changed in one has to be changed in the
 * other.
 */
#include "table_text.hpp"

#include <algorithm>
#include <sstream>

#include "formatted_text.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

std::string DistributionColumns(const DistributionSummary& values) {
  return FormattedText("%9.2f %8.2f %5d %5d %5d", values.Mean, values.StandardDeviation, values.P5,
                       values.P50, values.P95);
}

// "20.00    18    20    22", or dashes where the group won no run.
std::string RoundsWonColumns(const RoundsWonSummary& rounds) {
  // The dashes take the same widths as the numbers below, which keeps the columns in line.
  if (rounds.Runs == 0) return FormattedText("%9s %5s %5s %5s", "-", "-", "-", "-");
  return FormattedText("%9.2f %5d %5d %5d", rounds.Mean, rounds.Q1, rounds.Q2, rounds.Q3);
}

// "18.1..56.7": a share's interval in percent.
std::string IntervalText(const ShareInterval& interval) {
  // The bounds are fractions: 0.25 and 0.5 give "25.0..50.0". The longest text for bounds up to 1,
  // "100.0..100.0", has 12 characters, the width of its column in the sweep's table.
  return FormattedText("%.1f..%.1f", 100.0 * interval.Low, 100.0 * interval.High);
}

// "(first line\nsecond line)\n".
std::string NoteText(const TableNote& note) {
  std::string text = "(";
  // The break goes before each line but the first, so none stands before the closing bracket.
  for (std::size_t k = 0; k < note.Lines.size(); ++k) text += (k ? "\n" : "") + note.Lines[k];
  return text + ")\n";
}

// Puts a note on one line, for the section titles of a sweep: lines "a" and "b" give "a b", and a
// note without lines gives "".
std::string Joined(const TableNote& note) {
  std::string text;
  for (const std::string& line : note.Lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

}  // namespace

std::string SummaryTableText(const SummaryTableData& table) {
  std::string text = "runs: " + std::to_string(table.Runs);
  // Without runs there are no shares or means to show, so the text ends after "runs: 0".
  if (table.Runs == 0) return text + '\n';
  text += " (" + table.Seeds + ")\n\n";

  text += "stopped by       runs       %\n";
  for (const StopRuleRow& row : table.StoppedBy) {
    // A name longer than its column takes from the count's, keeping the columns in line.
    const int name = std::max(13, static_cast<int>(row.Rule.size()));
    // Name and count share 20 characters: a name of 13 leaves 7 for the count, one of 16 leaves 4.
    // From 20 on the count's width stays at 1 and the line grows. The cast makes the argument
    // match %llu on platforms where the 64-bit type is unsigned long.
    text += FormattedText("%-*s %*llu %7.1f\n", name, row.Rule.c_str(), std::max(1, 20 - name),
                          static_cast<unsigned long long>(row.Runs), row.Percent);
  }
  text += NoteText(table.StopNote) + '\n';

  text += FormattedText("final count    most %8s      mean       sd    p5   p50   p95\n",
                        ("all " + std::to_string(table.Agents)).c_str());
  for (const GroupSummaryRow& row : table.Groups) {
    text += FormattedText("%-11s %7llu %8llu ", row.Name.c_str(),
                          static_cast<unsigned long long>(row.Most),
                          static_cast<unsigned long long>(row.All)) +
            DistributionColumns(row.FinalCount) + '\n';
  }
  text += FormattedText("%-28s", "rounds run") + DistributionColumns(table.RoundsRun) + '\n';
  text += NoteText(table.MostNote) + '\n';

  text += "won by         runs       %   95 % interval   rounds:  mean    q1    q2    q3\n";
  for (const GroupSummaryRow& row : table.Groups) {
    // The share is a fraction, unlike the stop rules' Percent above, and is scaled here.
    text += FormattedText("%-11s %7llu %7.1f %15s    ", row.Name.c_str(),
                          static_cast<unsigned long long>(row.Most), 100.0 * row.Won.Share,
                          IntervalText(row.Won).c_str()) +
            RoundsWonColumns(row.RoundsWon) + '\n';
  }
  return text + NoteText(table.WonNote);
}

// Needs one width per varied column, in the same order, no smaller than the column's name or any
// of its values. `rows` is called five times, once per section, and has to hand out the same rows
// each time; `points` only serves the title and the empty case.
void WriteSweepTable(std::ostream& out, const SweepTableData& head, std::size_t points,
                     const std::vector<std::size_t>& widths, const SweepRowVisitor& rows) {
  // Returns before `rows` is called or the head is read.
  if (points == 0) {
    out << "no points\n";
    return;
  }
  std::string shared;
  for (const auto& [name, value] : head.Shared) {
    // Gives "scenario C_Alt, round limit 5, benefit=3": the two settings that read as words take a
    // space, the others an equals sign.
    shared += (shared.empty() ? "" : ", ") + name +
              (name == "scenario" || name == "round limit" ? " " : "=") + value;
  }

  out << "sweep of " + Plural(points, "point");
  if (!shared.empty()) out << ": " + shared;
  out << "\n";
  if (!head.Seeds.empty()) out << head.Seeds << "\n";

  const auto padded = [](const std::string& value, std::size_t width) {
    // Width 7 and value "10" give two spaces, "10" and five more spaces. The subtraction is
    // unsigned, so a value longer than its width would wrap to a huge count.
    return "  " + value + std::string(width - value.size(), ' ');
  };
  std::string prefixHeader = FormattedText("%5s", "point");
  for (std::size_t c = 0; c < head.Varied.size(); ++c) {
    prefixHeader += padded(head.Varied[c], widths[c]);
  }
  // Starts a row in every section with the same widths as prefixHeader: five for the point, then
  // each varied column with its two leading spaces.
  const auto prefix = [&](const SweepTableRow& row) {
    std::string line = FormattedText("%5lld", static_cast<long long>(row.Point));
    for (std::size_t c = 0; c < widths.size(); ++c) line += padded(row.Values[c], widths[c]);
    return line;
  };
  std::string groups;
  for (const std::string& group : head.Groups) groups += FormattedText(" %10s", group.c_str());

  out << "\nmean final count\n" + prefixHeader + FormattedText(" %6s", "runs") + groups + '\n';
  // The number of runs is printed in this section only; the later ones go straight from the prefix
  // to their cells.
  rows([&](const SweepTableRow& row) {
    std::string line =
        prefix(row) + FormattedText(" %6llu", static_cast<unsigned long long>(row.Runs));
    for (const double mean : row.MeanFinalCount) line += FormattedText(" %10.2f", mean);
    out << line << '\n';
  });

  // A section with a column per group: its title, then per point a cell of `width` per group.
  const auto groupSection = [&](const std::string& title, int width, const auto& cell) {
    std::string header = "\n" + title + "\n" + prefixHeader;
    for (const std::string& group : head.Groups)
      header += FormattedText(" %*s", width, group.c_str());
    out << header << '\n';
    rows([&](const SweepTableRow& row) {
      std::string line = prefix(row);
      // The index starts at 0 and follows the head's group names, so a row's lists must hold an
      // entry for each of them.
      for (std::size_t g = 0; g < head.Groups.size(); ++g) {
        line += FormattedText(" %*s", width, cell(row, g).c_str());
      }
      out << line << '\n';
    });
  };
  groupSection("share of runs won (%): " + Joined(head.WonNote), 10,
               [](const SweepTableRow& row, std::size_t g) {
                 return FormattedText("%.1f", row.WonPercent[g]);
               });
  groupSection("share of runs won, interval (%): " + Joined(head.IntervalNote), 12,
               [](const SweepTableRow& row, std::size_t g) { return IntervalText(row.Won[g]); });
  groupSection("rounds run by winning group: " + Joined(head.RoundsWonNote), 16,
               [](const SweepTableRow& row, std::size_t g) {
                 // A mean of 20 with quartiles 18, 20 and 22 becomes "20.0 18/20/22"; a group that
                 // won no run gets a dash instead of zeros that would look like results.
                 const RoundsWonSummary& rounds = row.RoundsWon[g];
                 return rounds.Runs == 0 ? std::string("-")
                                         : FormattedText("%.1f %d/%d/%d", rounds.Mean, rounds.Q1,
                                                         rounds.Q2, rounds.Q3);
               });

  std::string header = "\nstopped by (% of runs; " + Joined(head.StopNote) + ")\n" + prefixHeader;
  // Each rule's column as wide as its name, and at least 13.
  std::vector<int> ruleWidths;
  for (const std::string& rule : head.StopRules) {
    // Kept for the rows below, whose cells must be as wide as the header's.
    ruleWidths.push_back(std::max(13, static_cast<int>(rule.size())));
    header += FormattedText(" %*s", ruleWidths.back(), rule.c_str());
  }
  out << header << FormattedText(" %12s\n", "mean rounds");
  rows([&](const SweepTableRow& row) {
    std::string line = prefix(row);
    // The percentages stand in the order of head.StopRules, one per rule shown, so the same index
    // finds the column's width.
    for (std::size_t r = 0; r < row.StoppedPercent.size(); ++r) {
      line += FormattedText(" %*.1f", ruleWidths[r], row.StoppedPercent[r]);
    }
    out << line << FormattedText(" %12.1f\n", row.MeanRounds);
  });
}

std::string SweepTableText(const SweepTableData& table) {
  std::vector<std::size_t> widths;
  for (std::size_t c = 0; c < table.Varied.size(); ++c) {
    std::size_t width = table.Varied[c].size();
    // Sizes are in bytes, as in the padding, and the name is the least width, so neither header
    // nor value can exceed its column.
    for (const SweepTableRow& row : table.Rows) width = std::max(width, row.Values[c].size());
    widths.push_back(width);
  }
  std::ostringstream out;
  // The rows lie in memory, so each section simply walks them again.
  WriteSweepTable(out, table, table.Rows.size(), widths, [&](const auto& visit) {
    for (const SweepTableRow& row : table.Rows) visit(row);
  });
  return out.str();
}

std::string BatchSummaryText(const ModelSettings& settings, const StudyStatistics& statistics) {
  return "study: " + StudyDescription(settings) + '\n' +
         SummaryTableText(SummaryTableOf(statistics));
}

}  // namespace zantrel::studies
