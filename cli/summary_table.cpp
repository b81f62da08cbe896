/*
 * Lays out the statistics of a study as one block of plain text, built from top to bottom in a
 * single string. SummaryTable asks StudyStatistics for each figure, and the helpers above it turn
 * seeds and distributions into text. A study without runs ends after its first line, so the code
 * below that point can divide by the run count. Nothing is kept between calls and nothing is
 * printed here; the caller gets the string.
 */
#include "summary_table.hpp"

#include <cstdio>
#include <vector>

namespace zantrel::cli {

namespace {

// With more ranges than this, SeedText gives only their number and the outer bounds, which keeps
// the line short.
constexpr std::size_t MaxSeedRangesShown = 4;

// The result is cut at 159 characters, the buffer less its terminator. The values go through C
// varargs, so strings must be passed as char pointers, as the callers do with c_str().
template <class... Values>
std::string Format(const char* format, Values... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// "1..500, 1001..1500": the runs of consecutive seeds, so gaps and overlaps in merged
// studies show.
std::string SeedText(const std::vector<std::uint64_t>& seeds) {
  struct Range {
    std::uint64_t first, last;
  };
  // Needs the seeds in ascending order, since each is compared only with the end of the latest
  // range. Seeds 1, 2, 3, 3, 7 give the ranges 1..3 and 7 with one repeat.
  std::vector<Range> ranges;
  std::uint64_t repeated = 0;
  for (const std::uint64_t seed : seeds) {
    if (!ranges.empty() && ranges.back().last == seed) {
      ++repeated;
    } else if (!ranges.empty() && ranges.back().last + 1 == seed) {
      ranges.back().last = seed;
    } else {
      ranges.push_back({seed, seed});
    }
  }
  std::string text;
  if (ranges.size() <= MaxSeedRangesShown) {
    text = ranges.size() == 1 ? "seeds " : "seed ranges ";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (i) text += ", ";
      text += std::to_string(ranges[i].first);
      if (ranges[i].last != ranges[i].first) text += ".." + std::to_string(ranges[i].last);
    }
  } else {
    text = std::to_string(ranges.size()) + " seed ranges from " +
           std::to_string(ranges.front().first) + " to " + std::to_string(ranges.back().last);
  }
  if (repeated) text += "; " + std::to_string(repeated) + " runs repeat a seed already counted";
  return text;
}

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
  table += " (" + SeedText(statistics.SortedSeeds()) + ")\n\n";

  table += "stopped by       runs       %\n";
  for (unsigned bit = 0; bit < std::size(StopRuleNames); ++bit) {
    const std::uint64_t count = statistics.StoppedBy(bit);
    // The percentage is of runs, not of stops, so the column can add up to more than 100. Starting
    // with 100.0 makes the division a floating-point one: 1 of 8 runs gives 12.5.
    table += Format("%-13s %7llu %7.1f\n", std::string(StopRuleNames[bit]).c_str(),
                    static_cast<unsigned long long>(count), 100.0 * count / runs);
  }
  table += "(a run that several rules ended counts once for each)\n\n";

  table += "final count    most  all 100      mean       sd    p5   p50   p95\n";
  for (int g = 1; g <= GroupTotal; ++g) {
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

}  // namespace zantrel::cli
