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

}  // namespace
}  // namespace zantrel::studies
