#include "first_seed.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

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

}  // namespace
}  // namespace zantrel::studies
