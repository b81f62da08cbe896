/*
 * Checks the way from single run outcomes to printed tables. Outcomes made by hand go into a
 * Distribution or a StudyStatistics; SummaryTableOf and SweepTableOf turn the statistics into
 * plain data, and SummaryTableText and SweepTableText lay that data out. Several tests check the
 * numbers in the data first and then look for them in the text, which separates an error of
 * arithmetic from one of layout. Wilson intervals are tested by themselves as well as inside the
 * tables. Groups are numbered from 1, but their rows are indexed from 0, so group 5 is found at
 * index 4.
 */
#include "study_statistics.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "share_interval.hpp"
#include "summary_table.hpp"
#include "sweep_grid.hpp"
#include "sweep_table.hpp"
#include "table_text.hpp"

namespace zantrel::studies {
namespace {

using ::testing::HasSubstr;

TEST(DistributionTest, MeanDeviationAndNearestRankPercentiles) {
  // 1..20 added in a scrambled order: the figures may not depend on the order.
  Distribution values;
  // The step of 7 has no factor in common with 20, so no value repeats and none of 1..20 is left
  // out.
  for (int i = 0; i < 20; ++i) values.Add(1 + (i * 7) % 20);
  EXPECT_EQ(values.Count(), 20u);
  EXPECT_DOUBLE_EQ(values.Mean(), 10.5);
  // The squared distances from 10.5 add up to 665, and 665 / 19 = 35; dividing by 20 would give
  // 33.25 and fail.
  EXPECT_DOUBLE_EQ(values.StandardDeviation(), std::sqrt(35.0));  // sample: sum of squares / 19
  EXPECT_EQ(values.Percentile(5), 1);                             // rank 1
  EXPECT_EQ(values.Percentile(50), 10);                           // rank 10
  // 95 % of 20 is exactly 19, a boundary: a product computed a hair too large and then rounded up
  // would give rank 20.
  EXPECT_EQ(values.Percentile(95), 19);                           // rank 19
  EXPECT_EQ(values.Percentile(100), 20);

  // Repeated values: 0 x 3 and 100 x 1; rank 3 of 4 is still 0, rank 4 is 100.
  Distribution skewed;
  for (const int value : {100, 0, 0, 0}) skewed.Add(value);
  EXPECT_EQ(skewed.Percentile(5), 0);
  EXPECT_EQ(skewed.Percentile(75), 0);
  EXPECT_EQ(skewed.Percentile(76), 100);
  EXPECT_DOUBLE_EQ(skewed.Mean(), 25.0);
  // Distances from the mean are 75 once and 25 three times: (5625 + 3 x 625) / 3 = 2500, whose
  // root is 50.
  EXPECT_DOUBLE_EQ(skewed.StandardDeviation(), 50.0);

  Distribution single;
  single.Add(7);
  // With a single value n - 1 is 0, so the deviation needs its own case, and every percentile
  // asked for is that value.
  EXPECT_EQ(single.StandardDeviation(), 0.0);
  EXPECT_EQ(single.Percentile(5), 7);
  EXPECT_EQ(single.Percentile(95), 7);
}

// Builds an outcome without running the model. Each listed group has all its agents on one
// strategy, number 5 x group, which keeps GroupCount and StrategyCount consistent. Nothing checks
// that the counts add up to 100; the callers see to that.
RunOutcome Outcome(std::uint64_t seed, int rounds, unsigned stopRules,
                   std::initializer_list<std::pair<int, int>> groups) {
  RunOutcome outcome;
  outcome.Seed = seed;
  outcome.Rounds = rounds;
  outcome.StopRules = stopRules;
  for (const auto& [group, count] : groups) {
    outcome.GroupCount[group] = static_cast<std::uint8_t>(count);
    outcome.StrategyCount[5 * group] = static_cast<std::uint8_t>(count);
  }
  return outcome;
}

// Bit masks in the order of the stop rules in the tables: bit k is the rule that StoppedBy(k)
// counts and that row k of the summary shows.
constexpr unsigned Steady = 1, RoundLimit = 2, UniformGroup = 4, UniformGift = 8;

TEST(StudyStatisticsTest, CountsStopRulesLeadersTakeoversAndTies) {
  StudyStatistics statistics;
  statistics.Add(Outcome(1, 50, RoundLimit, {{1, 60}, {5, 40}}));
  statistics.Add(Outcome(2, 12, UniformGroup | UniformGift, {{5, 100}}));
  statistics.Add(Outcome(3, 30, Steady | RoundLimit, {{3, 50}, {7, 50}}));  // a tie for most
  statistics.Add(Outcome(4, 8, UniformGift, {{3, 60}, {7, 40}}));

  EXPECT_EQ(statistics.Runs(), 4u);
  EXPECT_EQ(statistics.StoppedBy(0), 1u);  // steady
  EXPECT_EQ(statistics.StoppedBy(1), 2u);  // round-limit
  EXPECT_EQ(statistics.StoppedBy(2), 1u);  // uniform-group
  EXPECT_EQ(statistics.StoppedBy(3), 2u);  // uniform-gift
  EXPECT_EQ(statistics.Most(1), 1u);
  // Group 3 shares the lead in the third run and leads alone in the fourth, so ties count in full
  // and not as halves.
  EXPECT_EQ(statistics.Most(3), 2u);
  EXPECT_EQ(statistics.Most(5), 1u);
  EXPECT_EQ(statistics.Most(7), 1u);
  EXPECT_EQ(statistics.Most(2), 0u);
  EXPECT_EQ(statistics.TiedForMost(), 1u);
  EXPECT_EQ(statistics.All(5), 1u);
  EXPECT_EQ(statistics.All(1), 0u);
  // Group 5 holds 40, 100, 0, 0; group 2 is 0 in every run.
  EXPECT_DOUBLE_EQ(statistics.FinalCount(5).Mean(), 35.0);
  EXPECT_EQ(statistics.FinalCount(5).Percentile(50), 0);
  EXPECT_EQ(statistics.FinalCount(5).Percentile(95), 100);
  EXPECT_EQ(statistics.FinalCount(2).Count(), 4u);
  EXPECT_EQ(statistics.Rounds().Percentile(50), 12);
}

TEST(SummaryTableTest, ShowsSeedsStopRulesAndOneRowPerGroup) {
  StudyStatistics statistics;
  // Out of order and with 11 doubled, so the heading has to sort the seeds, join 10, 11 and 12
  // into a range, leave 20 alone and report one repeat.
  for (const std::uint64_t seed : {12u, 10u, 11u, 20u, 11u}) {
    statistics.Add(Outcome(seed, 50, RoundLimit, {{1, 60}, {9, 40}}));
  }
  const std::string table = SummaryTableText(SummaryTableOf(statistics));
  EXPECT_THAT(table,
              ::testing::StartsWith(
                  "runs: 5 (seed ranges 10..12, 20; 1 runs repeat a seed already counted)\n"));
  EXPECT_THAT(table, HasSubstr("\nround-limit         5   100.0\n"));
  EXPECT_THAT(table, HasSubstr("\nsteady              0     0.0\n"));
  EXPECT_THAT(table,
              HasSubstr("\nNonCoop           5        0     60.00     0.00    60    60    60\n"));
  // Group 9 ends with 40 agents in all five runs yet never leads, so its mean is 40.00 while its
  // count of runs won stays 0.
  EXPECT_THAT(table,
              HasSubstr("\nI_Alt 10.0        0        0     40.00     0.00    40    40    40\n"));
  EXPECT_THAT(table, HasSubstr("\nC_Alt 2.5         0        0      0.00"));
  EXPECT_THAT(table,
              HasSubstr("\nrounds run                      50.00     0.00    50    50    50\n"));
}

// The summary as numbers: the fixture of the counting test above, whose figures are known.
TEST(SummaryTableTest, DataHoldsTheNumbersAndNotesOfTheText) {
  StudyStatistics statistics;
  statistics.Add(Outcome(1, 50, RoundLimit, {{1, 60}, {5, 40}}));
  statistics.Add(Outcome(2, 12, UniformGroup | UniformGift, {{5, 100}}));
  statistics.Add(Outcome(3, 30, Steady | RoundLimit, {{3, 50}, {7, 50}}));
  statistics.Add(Outcome(4, 8, UniformGift, {{3, 60}, {7, 40}}));
  const SummaryTableData table = SummaryTableOf(statistics);

  EXPECT_EQ(table.Runs, 4u);
  EXPECT_EQ(table.Seeds, "seeds 1..4");
  // No setting says 100 here: the outcomes carry only counts, and those of each run add up to 100.
  EXPECT_EQ(table.Agents, 100);
  ASSERT_EQ(table.StoppedBy.size(), 4u);
  const std::pair<const char*, std::uint64_t> stopped[] = {
      {"steady", 1}, {"round-limit", 2}, {"uniform-group", 1}, {"uniform-gift", 2}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(table.StoppedBy[k].Rule, stopped[k].first);
    EXPECT_EQ(table.StoppedBy[k].Runs, stopped[k].second);
    // Each of the four runs is worth 25 %. A run may end under several rules at once, so the
    // column adds up to 150 and not to 100.
    EXPECT_DOUBLE_EQ(table.StoppedBy[k].Percent, 25.0 * static_cast<double>(stopped[k].second));
  }
  ASSERT_EQ(table.Groups.size(), 9u);
  const GroupSummaryRow& cAlt10 = table.Groups[4];  // 40, 100, 0, 0
  EXPECT_EQ(cAlt10.Group, 5);
  EXPECT_EQ(cAlt10.Name, "C_Alt 10.0");
  EXPECT_EQ(cAlt10.Most, 1u);
  EXPECT_EQ(cAlt10.All, 1u);
  EXPECT_DOUBLE_EQ(cAlt10.FinalCount.Mean, 35.0);
  // Distances from 35 are 5, 65, -35 and -35; their squares add up to 6700, divided by n - 1 = 3.
  // The text below shows the root as 47.26.
  EXPECT_DOUBLE_EQ(cAlt10.FinalCount.StandardDeviation, std::sqrt(6700.0 / 3));
  EXPECT_EQ(cAlt10.FinalCount.P5, 0);
  EXPECT_EQ(cAlt10.FinalCount.P50, 0);
  EXPECT_EQ(cAlt10.FinalCount.P95, 100);
  EXPECT_EQ(table.Groups[2].Most, 2u);  // C_Alt 5.0: alone once, tied once
  EXPECT_DOUBLE_EQ(table.RoundsRun.Mean, 25.0);
  // The rounds sorted are 8, 12, 30, 50: 5 % of 4 rounds up to rank 1, 50 % is rank 2, and 95 %
  // rounds up to rank 4.
  EXPECT_EQ(table.RoundsRun.P5, 8);
  EXPECT_EQ(table.RoundsRun.P50, 12);
  EXPECT_EQ(table.RoundsRun.P95, 50);
  EXPECT_EQ(table.TiedForMost, 1u);
  // The note is stored already broken into lines and without brackets; the text adds the brackets
  // around the whole.
  EXPECT_THAT(table.MostNote.Lines,
              ::testing::ElementsAre(
                  "most: runs in which the group ended with the largest count; 1 runs ended in a "
                  "tie",
                  "for it, which counts for each group in the tie"));

  // The text is the data laid out: every note line and every row's numbers appear in it.
  const std::string text = SummaryTableText(table);
  EXPECT_THAT(text, HasSubstr("(most: runs in which the group ended with the largest count; 1 "
                              "runs ended in a tie\nfor it, which counts for each group in the "
                              "tie)\n"));
  EXPECT_THAT(text,
              HasSubstr("\nC_Alt 10.0        1        1     35.00    47.26     0     0   100\n"));
  EXPECT_THAT(text, HasSubstr("\nuniform-gift        2    50.0\n"));

  // Without runs there are no group rows at all, and the text stops after its first line instead
  // of printing empty tables.
  const SummaryTableData none = SummaryTableOf(StudyStatistics{});
  EXPECT_EQ(none.Runs, 0u);
  EXPECT_TRUE(none.Groups.empty());
  EXPECT_EQ(SummaryTableText(none), "runs: 0\n");
}

// A sweep of two points that differ in benefit and share a changed mutation.
TEST(SweepTableTest, DataHasARowPerPointWithItsVariedValuesAndShares) {
  std::vector<PointSummary> points(2);
  points[0].Point = 0;
  points[0].Settings = SettingsOf({{"scenario", "C_Alt"}, {"benefit", "2"}, {"mutation", "0.01"}});
  points[0].Statistics.Add(Outcome(1, 10, RoundLimit, {{1, 60}, {5, 40}}));
  points[0].Statistics.Add(Outcome(2, 4, UniformGroup | UniformGift, {{5, 100}}));
  points[1].Point = 1;
  points[1].Settings = SettingsOf({{"scenario", "C_Alt"}, {"benefit", "3"}, {"mutation", "0.01"}});
  // One run that two groups win together, to show that this point's shares may exceed 100 % in
  // sum.
  points[1].Statistics.Add(Outcome(1, 10, RoundLimit, {{1, 50}, {5, 50}}));  // a tie
  const SweepTableData table = SweepTableOf(points);

  // Settings equal at both points move to the heading, and only those that differ get a column.
  // The round limit of 50 is listed although neither point sets it here.
  EXPECT_THAT(table.Shared, ::testing::ElementsAre(SettingAssignment{"scenario", "C_Alt"},
                                                   SettingAssignment{"round limit", "50"},
                                                   SettingAssignment{"mutation", "0.01"}));
  EXPECT_THAT(table.Varied, ::testing::ElementsAre("benefit"));
  ASSERT_EQ(table.Groups.size(), 9u);
  EXPECT_EQ(table.Groups[4], "C_Alt 10.0");
  ASSERT_EQ(table.Rows.size(), 2u);
  const SweepTableRow& first = table.Rows[0];
  EXPECT_EQ(first.Point, 0);
  EXPECT_THAT(first.Values, ::testing::ElementsAre("2"));
  EXPECT_EQ(first.Runs, 2u);
  EXPECT_DOUBLE_EQ(first.MeanFinalCount[0], 30.0);
  // Group 5 ended with 40 and then 100, so its mean is 70; group 1 ended with 60 and then 0, which
  // gives 30.
  EXPECT_DOUBLE_EQ(first.MeanFinalCount[4], 70.0);
  EXPECT_DOUBLE_EQ(first.WonPercent[0], 50.0);
  EXPECT_DOUBLE_EQ(first.WonPercent[4], 50.0);
  // In rule order: steady never, round-limit in the first run, and both uniform rules in the
  // second, where one run adds 50 % to two columns.
  EXPECT_THAT(first.StoppedPercent, ::testing::ElementsAre(0.0, 50.0, 50.0, 50.0));
  EXPECT_DOUBLE_EQ(first.MeanRounds, 7.0);
  const SweepTableRow& second = table.Rows[1];
  EXPECT_THAT(second.Values, ::testing::ElementsAre("3"));
  EXPECT_DOUBLE_EQ(second.WonPercent[0], 100.0);
  EXPECT_DOUBLE_EQ(second.WonPercent[4], 100.0);

  const std::string text = SweepTableText(table);
  EXPECT_THAT(text, ::testing::StartsWith(
                        "sweep of 2 points: scenario C_Alt, round limit 50, mutation=0.01\n"));
  EXPECT_THAT(text, HasSubstr("\npoint  benefit   runs    NonCoop"));
  EXPECT_THAT(text, HasSubstr("\n    0  2            2      30.00"));
  EXPECT_THAT(text, HasSubstr("\nshare of runs won (%): the group ended with the largest count, "
                              "ties counting for each\n"));
  // An empty sweep has no first point to take shared settings from, so it must be answered with
  // this line alone.
  EXPECT_EQ(SweepTableText(SweepTableOf({})), "no points\n");
}

// 95 % Wilson score intervals worked by hand, to four places: 7 of 20 is the documented example
// (p = 0.35, z^2 / n = 0.19207, centre 0.37417, half width 0.19298).
TEST(ShareIntervalTest, WilsonIntervalsOfSmallCounts) {
  struct Case {
    std::uint64_t won, runs;
    double low, high;
  };
  // Swapping won and lost mirrors the interval around one half: 13 of 20 has the bounds 1 - 0.5671
  // and 1 - 0.1812, and 4 of 4 mirrors 0 of 4 in the same way.
  const Case cases[] = {
      {7, 20, 0.1812, 0.5671}, {13, 20, 0.4329, 0.8188}, {1, 3, 0.0615, 0.7923},
      {1, 2, 0.0945, 0.9055},  {0, 4, 0.0, 0.4899},      {4, 4, 0.5101, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.won) + " of " + std::to_string(c.runs));
    const ShareInterval interval = WilsonInterval(c.won, c.runs);
    EXPECT_DOUBLE_EQ(interval.Share, static_cast<double>(c.won) / static_cast<double>(c.runs));
    // Half a unit of the fourth decimal place, the most that rounding the expected bounds can be
    // off.
    EXPECT_NEAR(interval.Low, c.low, 5e-5);
    EXPECT_NEAR(interval.High, c.high, 5e-5);
  }
  // The bounds at none and at every run are exact, not 1e-17 off.
  EXPECT_EQ(WilsonInterval(0, 4).Low, 0.0);
  EXPECT_EQ(WilsonInterval(4, 4).High, 1.0);
  // Zero runs would divide 0 by 0; the share and the upper bound must come back as 0 and not as
  // NaN.
  const ShareInterval none = WilsonInterval(0, 0);
  EXPECT_EQ(none.Share, 0.0);
  EXPECT_EQ(none.High, 0.0);
}

// Rounds by winning group: a run that ends in a tie counts for each group in it, as the share won
// does; the quartiles are nearest-rank.
TEST(StudyStatisticsTest, RoundsRunByWinningGroup) {
  StudyStatistics statistics;
  // Unsorted on purpose: in order they are 3, 5, 8, 10, with the mean 26 / 4 = 6.5. The number of
  // rounds doubles as the seed, which keeps the seeds distinct.
  for (const int rounds : {10, 3, 8, 5}) {
    statistics.Add(Outcome(static_cast<std::uint64_t>(rounds), rounds, Steady, {{1, 100}}));
  }
  statistics.Add(Outcome(20, 20, RoundLimit, {{3, 50}, {7, 50}}));  // a tie
  const SummaryTableData table = SummaryTableOf(statistics);
  const RoundsWonSummary& noncoop = table.Groups[0].RoundsWon;
  EXPECT_EQ(noncoop.Runs, 4u);
  EXPECT_DOUBLE_EQ(noncoop.Mean, 6.5);
  EXPECT_EQ(noncoop.Q1, 3);  // rank 1 of 4
  EXPECT_EQ(noncoop.Q2, 5);  // rank 2
  EXPECT_EQ(noncoop.Q3, 8);  // rank 3
  for (const int group : {3, 7}) {
    const RoundsWonSummary& tied = table.Groups[static_cast<std::size_t>(group - 1)].RoundsWon;
    EXPECT_EQ(tied.Runs, 1u) << group;
    EXPECT_EQ(tied.Q1, 20) << group;
    EXPECT_EQ(tied.Q3, 20) << group;
  }
  EXPECT_EQ(table.Groups[4].RoundsWon.Runs, 0u);
  // The tie counts in the share of both groups: 1 of 5 each, and 4 of 5 for NonCoop.
  EXPECT_NEAR(table.Groups[2].Won.Share, 0.2, 1e-15);
  // The three shares add up to 1.2, since the tied run is counted once for each of its two
  // winners.
  EXPECT_NEAR(table.Groups[6].Won.Share, 0.2, 1e-15);
  EXPECT_NEAR(table.Groups[0].Won.Share, 0.8, 1e-15);

  const std::string text = SummaryTableText(table);
  EXPECT_THAT(text, HasSubstr("\nNonCoop           4    80.0"));
  EXPECT_THAT(text, HasSubstr("        6.50     3     5     8\n"));
  // A group that won nothing still has an interval, 0 to 43.4 % for 0 of 5 runs, but no rounds to
  // average, so dashes stand there instead of a misleading 0.
  EXPECT_THAT(text, HasSubstr("\nC_Alt 10.0        0     0.0       0.0..43.4            -     -"
                              "     -     -\n"));
}

// 7 of 20 runs won, in the summary and in a sweep's table and its data.
TEST(SummaryTableTest, SharesWonCarryTheirWilsonInterval) {
  PointSummary point;
  point.Settings = SettingsOf({{"scenario", "C_Alt"}});
  for (int run = 0; run < 20; ++run) {
    const auto seed = static_cast<std::uint64_t>(run);
    // Runs 0 to 6 go to group 5 and 7 to 19 to group 1. Rounds grow with the run number, so the
    // two groups win over separate ranges, 30..36 and 37..49, and mixing them up would show in the
    // means.
    point.Statistics.Add(run < 7 ? Outcome(seed, 30 + run, Steady, {{5, 100}})
                                 : Outcome(seed, 30 + run, Steady, {{1, 100}}));
  }
  // Rounds 30..36 for C_Alt 10.0: mean 33, nearest-rank quartiles 31, 33, 35 (ranks 2, 4, 6).
  EXPECT_THAT(
      SummaryTableText(SummaryTableOf(point.Statistics)),
      HasSubstr("\nC_Alt 10.0        7    35.0      18.1..56.7        33.00    31    33    35\n"));
  // The copy takes the statistics along, so both points have the same results and differ only in
  // number and settings.
  PointSummary other = point;
  other.Point = 1;
  other.Settings = SettingsOf({{"scenario", "C_Alt"}, {"benefit", "3"}});
  const SweepTableData table = SweepTableOf({point, other});
  // The same 7 of 20 as in the interval test, here reached through counted outcomes; the data
  // holds fractions, which the text prints as percentages.
  EXPECT_NEAR(table.Rows[0].Won[4].Low, 0.1812, 5e-5);
  EXPECT_NEAR(table.Rows[0].Won[4].High, 0.5671, 5e-5);
  EXPECT_EQ(table.Rows[0].RoundsWon[4].Q2, 33);
  const std::string text = SweepTableText(table);
  // NonCoop 13 of 20, the others none; NonCoop's rounds 37..49 have quartiles of ranks 4, 7, 10.
  EXPECT_THAT(text, HasSubstr("  43.3..81.9    0.0..16.1    0.0..16.1    0.0..16.1   18.1..56.7 "));
  // Each cell is the mean with one decimal and then the three quartiles; a group without a win
  // gets a single dash.
  EXPECT_THAT(text, HasSubstr("  43.0 40/43/46                -"));
  EXPECT_THAT(text, HasSubstr("-    33.0 31/33/35                -"));
}

}  // namespace
}  // namespace zantrel::studies
