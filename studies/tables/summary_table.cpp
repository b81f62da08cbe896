/*
 * Reduces a study's statistics to plain table data and words the lines that describe the study.
 * SummaryTableOf gathers counts, percentages and distributions; SummaryOf and RoundsWonOf draw the
 * figures from each Distribution, and WilsonInterval supplies the intervals. StudyDescription and
 * SeedsLine word the settings and the seeds. Column widths are left to the text form, though
 * longer notes already come split into lines.
 */
#include "summary_table.hpp"

#include <algorithm>
#include <cstdio>

#include "sweep_grid.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

DistributionSummary SummaryOf(const Distribution& values) {
  return {values.Mean(), values.StandardDeviation(), values.Percentile(5), values.Percentile(50),
          values.Percentile(95)};
}

RoundsWonSummary RoundsWonOf(const Distribution& rounds) {
  // A group that won no run has no rounds to average or rank, so the default result, with Runs at
  // 0, stands for that case.
  if (rounds.Count() == 0) return {};
  return {rounds.Count(), rounds.Mean(), rounds.Percentile(25), rounds.Percentile(50),
          rounds.Percentile(75)};
}

std::string GroupName(int group) {
  if (FamilyOfGroup(group) == Family::NonCoop) return "NonCoop";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s %.1f",
                FamilyOfGroup(group) == Family::CAlt ? "C_Alt" : "I_Alt", GiftAmountOfGroup(group));
  return buffer;
}

SummaryTableData SummaryTableOf(const StudyStatistics& statistics) {
  SummaryTableData table;
  table.Runs = statistics.Runs();
  table.Agents = statistics.Agents();
  table.TiedForMost = statistics.TiedForMost();
  // The agent and tie counts are filled in even without runs; returning here keeps the percentages
  // below from dividing by zero.
  if (table.Runs == 0) return table;
  table.Seeds = statistics.Seeds().Text();
  for (unsigned bit = 0; bit < std::size(StopRuleNames); ++bit) {
    const std::uint64_t count = statistics.StoppedBy(bit);
    // Rules that are not shown get no row, so an index into StoppedBy is not the rule's bit; the
    // row's name tells which rule it is.
    if (!ShownStopRule(bit, count)) continue;
    table.StoppedBy.push_back({std::string(StopRuleNames[bit]), count, 100.0 * count / table.Runs});
  }
  table.StopNote = {{"a run that several rules ended counts once for each"}};
  for (int g = 1; g <= GroupTotal; ++g) {
    // The values follow the field order of GroupSummaryRow. Most serves both as a count and as the
    // numerator of the interval, so ties count in both.
    table.Groups.push_back({g, GroupName(g), statistics.Most(g), statistics.All(g),
                            SummaryOf(statistics.FinalCount(g)),
                            WilsonInterval(statistics.Most(g), table.Runs),
                            RoundsWonOf(statistics.RoundsWon(g))});
  }
  table.RoundsRun = SummaryOf(statistics.Rounds());
  table.MostNote = {{"most: runs in which the group ended with the largest count; " +
                         std::to_string(table.TiedForMost) + " runs ended in a tie",
                     "for it, which counts for each group in the tie"}};
  table.WonNote = {{"won: runs with the largest count at the end, ties counting for each, so each",
                    "group's share is a share of all runs; 95 % Wilson score interval; the rounds",
                    "of the runs it won, with nearest-rank quartiles"}};
  return table;
}

std::string StudyDescription(const ModelSettings& settings,
                             const std::vector<std::string>& varied) {
  const auto isVaried = [&](const std::string& name) {
    return std::find(varied.begin(), varied.end(), name) != varied.end();
  };
  std::string text = "scenario " + settings.Start.Text();
  // The round limit goes by "rounds" in varied. If varied holds "rounds" and "benefit", a study
  // with round limit 50 and benefit=3 and no other change is told by its scenario alone.
  if (!isVaried("rounds")) text += ", round limit " + std::to_string(settings.RoundLimit);
  for (const auto& [name, value] : NonDefaultSettings(settings)) {
    if (name != "start" && !isVaried(name)) text += ", " + name + "=" + value;
  }
  return text;
}

std::string SeedsLine(const PointSummary& first, bool pairs) {
  // The test is for presence, not value, so a first seed of 0 still selects this wording. By the
  // formula in the text, first seed 1, point 2 and run 3 give 1 + 2 x 4294967296 + 3 = 8589934596.
  if (first.IndependentFrom) {
    const std::string from = std::to_string(*first.IndependentFrom);
    return pairs
               ? "seeds=independent: every ordered pair its own seeds, run r of pair p with seed " +
                     from + " + p x 2^32 + r, so that pairs are independent"
               : "seeds=independent: every point its own seeds, run r of point p with seed " +
                     from +
                     " + p x 2^32 + r (p the base point in a Saltelli design), so that points "
                     "are independent";
  }
  const std::string seeds = first.Statistics.Seeds().Text();
  if (seeds.empty()) return {};
  return pairs
             ? "seeds=common: " + seeds +
                   " for every ordered pair, so that the pairs compare run by run"
             : "seeds=common: " + seeds + " at every point, so that the points compare run by run";
}

}  // namespace zantrel::studies
