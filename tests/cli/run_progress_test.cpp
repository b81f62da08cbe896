#include "run_progress.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zantrel::cli {
namespace {

// A run's line: its place, the rate over the iterations so far, and the time to its round limit.
TEST(RunProgressTest, TheLineNamesThePlaceTheRateAndTheTimeToTheRoundLimit) {
  ModelSettings settings;
  settings.RoundLimit = 10;
  settings.Iterations = 100;
  struct Case {
    int round;
    int iteration;
    double seconds;
    std::string expected;
  };
  const Case cases[] = {
      {1, 50, 5.0, "round 1 of 10, iteration 50 of 100, 10 iterations/s, at most 1m 35s left"},
      {3, 100, 3.0, "round 3 of 10, iteration 100 of 100, 100 iterations/s, at most 7s left"},
      {1, 1, 0.0, "round 1 of 10, iteration 1 of 100, 0 iterations/s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunProgressText(settings, c.round, c.iteration, c.seconds), c.expected);
  }
}

}  // namespace
}  // namespace zantrel::cli
