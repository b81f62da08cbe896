#include "first_seed.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "study_error.hpp"

namespace zantrel::studies {
namespace {

constexpr std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();

// A batch's seeds S..S+runs-1 must all fit in 64 bits: a start past Max - (runs - 1) is drawn
// again, a start right at it is kept.
TEST(FirstSeedTest, ABatchStartIsDrawnAgainUntilItsWholeRangeFits) {
  struct Case {
    int runs;
    std::vector<std::uint64_t> draws;
    std::uint64_t start;
    std::size_t drawsUsed;
  };
  const Case cases[] = {
      {1, {Max}, Max, 1},
      {3, {Max, Max - 1, Max - 2}, Max - 2, 3},
      {3, {Max - 1, 5}, 5, 2},
      {1000, {Max - 998, Max - 999}, Max - 999, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runs);
    std::size_t used = 0;
    const std::uint64_t start = FirstSeedThatFits(c.runs, [&] { return c.draws.at(used++); });
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(used, c.drawsUsed);
  }
}

// The last run's seed must fit: up to the largest seed itself, never wrapping around to 0.
TEST(CheckSeedRange, RefusesRangesPastTheLargestSeed) {
  EXPECT_NO_THROW(CheckSeedRange(Max, 1, "seed", "runs"));
  EXPECT_NO_THROW(CheckSeedRange(Max - 999, 1000, "seed", "runs"));
  EXPECT_NO_THROW(CheckSeedRange(0, 1'000'000, "seed", "runs"));
  try {
    CheckSeedRange(Max - 998, 1000, "--seed", "--runs");
    FAIL() << "a range past the largest seed was taken";
  } catch (const StudyError& error) {
    EXPECT_EQ(std::string(error.what()),
              "--seed 18446744073709550617 with --runs 1000 goes past the largest seed "
              "18446744073709551615: give a smaller --seed or fewer --runs");
  }
  EXPECT_THROW(CheckSeedRange(Max, 2, "seed", "runs"), StudyError);
}

// Independent seeds put each seed group 2^32 after the one before; the span reaches the last
// group's last run, and the first seed must leave room for it.
TEST(SeedRuleTest, IndependentGroupsBeginTwoToTheThirtyTwoApart) {
  EXPECT_EQ(SeedOfRun(SeedRule::Common, 10, 5, 3), 13u);
  EXPECT_EQ(SeedOfRun(SeedRule::Independent, 10, 0, 3), 13u);
  EXPECT_EQ(SeedOfRun(SeedRule::Independent, 10, 5, 3), 10u + 5 * SeedGroupStride + 3);
  EXPECT_EQ(SeedSpan(SeedRule::Common, 1000, 7), 7u);
  EXPECT_EQ(SeedSpan(SeedRule::Independent, 1, 7), 7u);
  EXPECT_EQ(SeedSpan(SeedRule::Independent, 3, 7), 2 * SeedGroupStride + 7);
  const std::uint64_t last = Max - 2 * SeedGroupStride - 6;
  EXPECT_NO_THROW(CheckSeedSpan(last, SeedRule::Independent, 3, 7, "--seed", "--runs"));
  EXPECT_NO_THROW(CheckSeedSpan(last + 1, SeedRule::Common, 3, 7, "--seed", "--runs"));
  EXPECT_THROW(CheckSeedSpan(last + 1, SeedRule::Independent, 3, 7, "--seed", "--runs"),
               StudyError);
  const std::vector<std::uint64_t> draws = {Max, last + 1, last};
  std::size_t used = 0;
  EXPECT_EQ(
      FirstSeedThatFits(SeedSpan(SeedRule::Independent, 3, 7), [&] { return draws.at(used++); }),
      last);
  EXPECT_EQ(used, 3u);
}

TEST(SeedRuleTest, ReadsTheTwoRulesByName) {
  EXPECT_EQ(ParseSeedRule("common", "--seeds"), SeedRule::Common);
  EXPECT_EQ(ParseSeedRule("independent", "--seeds"), SeedRule::Independent);
  EXPECT_EQ(SeedRuleName(SeedRule::Independent), "independent");
  try {
    ParseSeedRule("Independent", "seeds");
    FAIL() << "taken";
  } catch (const StudyError& error) {
    EXPECT_EQ(std::string(error.what()),
              "seeds \"Independent\": use common (the same seeds at every point, compared run "
              "by run) or independent (every point its own seeds)");
  }
}

}  // namespace
}  // namespace zantrel::studies
