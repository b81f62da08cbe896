// The text that names a study's seeds, however the runs came in.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "seed_set.hpp"

namespace zantrel::studies {
namespace {

TEST(SeedSetTest, NamesRangesListedOrCountedAndRepeats) {
  constexpr std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::vector<std::uint64_t> Seeds;
    std::string Text;
  };
  const Case cases[] = {
      {{}, ""},
      {{7}, "seeds 7"},
      {{3, 1, 2}, "seeds 1..3"},
      // Filling the gap between two ranges joins them.
      {{1, 3, 2}, "seeds 1..3"},
      {{5, 1, 4, 2, 3}, "seeds 1..5"},
      {{12, 10, 11, 20, 11}, "seed ranges 10..12, 20; 1 runs repeat a seed already counted"},
      {{20, 22, 24, 26}, "seed ranges 20, 22, 24, 26"},
      {{1, 3, 5, 7, 9}, "5 seed ranges from 1 to 9"},
      {{Max, Max - 1, 0}, "seed ranges 0, 18446744073709551614..18446744073709551615"},
      {{4, 4, 4}, "seeds 4; 2 runs repeat a seed already counted"},
  };
  for (const Case& c : cases) {
    SeedSet seeds;
    for (const std::uint64_t seed : c.Seeds) seeds.Add(seed);
    EXPECT_EQ(seeds.Text(), c.Text) << ::testing::PrintToString(c.Seeds);
  }
}

// Three interleaved shards of seeds 1..200, read one after another: many ranges on the way, one at
// the end, and the same set as the seeds in order.
TEST(SeedSetTest, ShardsReadOneAfterAnotherEndAsOneRange) {
  SeedSet shards, inOrder;
  for (std::uint64_t shard = 0; shard < 3; ++shard) {
    for (std::uint64_t seed = 1 + shard; seed <= 200; seed += 3) shards.Add(seed);
    if (shard == 0) {
      EXPECT_EQ(shards.Ranges().size(), 67u);
    }
  }
  for (std::uint64_t seed = 1; seed <= 200; ++seed) inOrder.Add(seed);
  EXPECT_EQ(shards.Text(), "seeds 1..200");
  EXPECT_EQ(shards.Ranges().size(), 1u);
  EXPECT_TRUE(shards == inOrder);
}

}  // namespace
}  // namespace zantrel::studies
