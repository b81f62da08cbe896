/*
 * Checks the statistics gathered over a study's runs, from a plain distribution of integers up to
 * the printed summary table. Outcomes are made by hand with a small helper instead of by running
 * the model, added one at a time to a StudyStatistics, and then queried directly or handed to
 * SummaryTable. The inputs are few and small, so the expected figures can be worked out on paper.
 * Table rows are matched with their exact spacing, so a changed column width fails here too.
 */
#include "study_statistics.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "summary_table.hpp"

namespace zantrel::studies {
namespace {

using ::testing::HasSubstr;

TEST(DistributionTest, MeanDeviationAndNearestRankPercentiles) {
  // 1..20 added in a scrambled order: the figures may not depend on the order.
  Distribution values;
  // 7 and 20 share no factor, so (i * 7) % 20 takes each of 0..19 once: the values arrive as 1, 8,
  // 15, 2 and so on.
  for (int i = 0; i < 20; ++i) values.Add(1 + (i * 7) % 20);
  EXPECT_EQ(values.Count(), 20u);
  EXPECT_DOUBLE_EQ(values.Mean(), 10.5);
  EXPECT_DOUBLE_EQ(values.StandardDeviation(), std::sqrt(35.0));  // sample: sum of squares / 19
  EXPECT_EQ(values.Percentile(5), 1);                             // rank 1
  EXPECT_EQ(values.Percentile(50), 10);                           // rank 10
  EXPECT_EQ(values.Percentile(95), 19);                           // rank 19
  EXPECT_EQ(values.Percentile(100), 20);

  // Repeated values: 0 x 3 and 100 x 1; rank 3 of 4 is still 0, rank 4 is 100.
  Distribution skewed;
  for (const int value : {100, 0, 0, 0}) skewed.Add(value);
  EXPECT_EQ(skewed.Percentile(5), 0);
  EXPECT_EQ(skewed.Percentile(75), 0);
  // Nearest rank rounds up: 75 % of 4 values is exactly rank 3, while 76 % is 3.04 and moves on to
  // rank 4.
  EXPECT_EQ(skewed.Percentile(76), 100);
  EXPECT_DOUBLE_EQ(skewed.Mean(), 25.0);
  EXPECT_DOUBLE_EQ(skewed.StandardDeviation(), 50.0);

  Distribution single;
  single.Add(7);
  // The sample formula would divide by n - 1 = 0 here; one value has to give 0, not NaN.
  EXPECT_EQ(single.StandardDeviation(), 0.0);
  EXPECT_EQ(single.Percentile(5), 7);
  EXPECT_EQ(single.Percentile(95), 7);
}

// Puts each group's whole count on one strategy, number 5 x group, so the two arrays agree: {5,
// 40} fills GroupCount[5] and StrategyCount[25]. Counts are narrowed to 8 bits and must not exceed
// 255.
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

// These are masks to combine with |, while StoppedBy takes the bit's position: UniformGroup is 4,
// so it is read back with StoppedBy(2).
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
  // Once in the tie and once alone. The leaders therefore add up to 5 over 4 runs.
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
  // Seeds come unsorted and 11 comes twice: the ranges are built from the distinct seeds, but the
  // repeated run still counts among the 5.
  for (const std::uint64_t seed : {12u, 10u, 11u, 20u, 11u}) {
    statistics.Add(Outcome(seed, 50, RoundLimit, {{1, 60}, {9, 40}}));
  }
  const std::string table = SummaryTable(statistics);
  EXPECT_THAT(table,
              ::testing::StartsWith(
                  "runs: 5 (seed ranges 10..12, 20; 1 runs repeat a seed already counted)\n"));
  EXPECT_THAT(table, HasSubstr("\nround-limit         5   100.0\n"));
  EXPECT_THAT(table, HasSubstr("\nsteady              0     0.0\n"));
  EXPECT_THAT(table,
              HasSubstr("\nNonCoop           5        0     60.00     0.00    60    60    60\n"));
  EXPECT_THAT(table,
              HasSubstr("\nI_Alt 10.0        0        0     40.00     0.00    40    40    40\n"));
  EXPECT_THAT(table, HasSubstr("\nC_Alt 2.5         0        0      0.00"));
  EXPECT_THAT(table,
              HasSubstr("\nrounds run                      50.00     0.00    50    50    50\n"));
}

}  // namespace
}  // namespace zantrel::studies
