#include <gtest/gtest.h>

#include <cstdint>

#include "random.hpp"

namespace zantrel {
namespace {

// Expected values worked out independently from the generator's definition.
TEST(Xoshiro256Test, FirstOutputsOfKnownSeeds) {
  struct Case {
    std::uint64_t seed;
    std::uint64_t outputs[3];
  };
  const Case cases[] = {
      {0, {0x99ec5f36cb75f2b4ULL, 0xbf6e1f784956452aULL, 0x1a5f849d4933e6e0ULL}},
      {1, {0xb3f2af6d0fc710c5ULL, 0x853b559647364ceaULL, 0x92f89756082a4514ULL}},
  };
  for (const Case& c : cases) {
    Xoshiro256 random(c.seed);
    for (std::uint64_t expected : c.outputs) EXPECT_EQ(random.Next(), expected) << c.seed;
  }
}

TEST(Xoshiro256Test, BoundedIntegersAndRealsFromKnownOutputs) {
  Xoshiro256 integers(1);
  // Each call uses up one output of seed 1 from the table above, taken as a fraction of 2^64: the
  // first is about 0.7029, and 0.7029 * 99 = 69.59 is cut to 69.
  EXPECT_EQ(integers.UniformInt(99), 69);
  EXPECT_EQ(integers.UniformInt(99), 51);
  EXPECT_EQ(integers.UniformInt(99), 56);

  Xoshiro256 reals(1);
  EXPECT_EQ(reals.UniformReal(), 0.7029218331588505);
  EXPECT_EQ(reals.UniformReal(), 0.5204366199388569);
  EXPECT_EQ(reals.UniformReal(), 0.5741057000197225);
}

// A bounded integer is drawn again while the low word of x * n is below 2^64 mod n, which the
// model's small ranges almost never meet: a case found by search. For seed 21435247 the 12th
// output times n = 2147380029 has the low word 1375943910, below 2147368093, so the draw takes
// the 13th output instead, and the 14th comes next (worked out with exact integers from the
// generator's definition).
TEST(Xoshiro256Test, ABoundedIntegerBelowTheThresholdIsDrawnAgain) {
  Xoshiro256 random(21435247);
  for (int k = 0; k < 11; ++k) random.Next();
  EXPECT_EQ(random.UniformInt(2147380029), 1754379299);  // 898575051 from the 12th output
  EXPECT_EQ(random.Next(), 0x35e8a133da70e605ULL);
}

TEST(Xoshiro256Test, BoundedIntegersStayInRangeAndReachBothEnds) {
  Xoshiro256 random(42);
  for (int n : {1, 2, 9, 25, 99, 100}) {
    // For n = 1 the value 0 is both ends, so one draw sets both flags.
    bool sawZero = false;
    bool sawLast = false;
    for (int k = 0; k < 5000; ++k) {
      const int r = random.UniformInt(n);
      ASSERT_GE(r, 0);
      ASSERT_LT(r, n);
      sawZero |= (r == 0);
      sawLast |= (r == n - 1);
    }
    EXPECT_TRUE(sawZero && sawLast) << n;
  }
}

}  // namespace
}  // namespace zantrel
