/*
 * Checks RunBatch through its callbacks: one batch runs to its end, the other is cut short by an
 * exception thrown from Deliver.
 */
#include "batch_runner.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace zantrel::cli {
namespace {

ModelSettings Scenario(int scenario, int roundLimit) {
  ModelSettings settings;
  settings.Start.Scenario = scenario;
  settings.RoundLimit = roundLimit;
  return settings;
}

TEST(BatchRunnerTest, DeliversEveryRunOnceInRunOrderWithItsSeed) {
  // More threads than runs, and runs of unequal length ("5% C_Alts" often ends early).
  const BatchPlan plan{Scenario(1, 6), 1000, 7, 16};
  std::vector<int> runs;
  std::vector<std::uint64_t> seeds;
  std::vector<int> ticks;
  BatchCallbacks callbacks;
  // Appends without a lock, so the test relies on deliveries not overlapping, although the plan
  // has 16 threads.
  callbacks.Deliver = [&](int run, const RunOutcome& outcome) {
    runs.push_back(run);
    seeds.push_back(outcome.Seed);
    const RunOutcome alone = RunSeeded(plan.Settings, outcome.Seed, nullptr);
    EXPECT_EQ(outcome.Rounds, alone.Rounds);
    EXPECT_EQ(outcome.StrategyCount, alone.StrategyCount);
  };
  callbacks.Tick = [&](int finished) { ticks.push_back(finished); };
  RunBatch(plan, callbacks);

  EXPECT_EQ(runs, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  // Run k gets seed 1000 + k, so the last of the 7 has 1006.
  EXPECT_EQ(seeds, (std::vector<std::uint64_t>{1000, 1001, 1002, 1003, 1004, 1005, 1006}));
  // Stops the test here if there was no tick, since back() on an empty vector is undefined.
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.back(), 7);
}

TEST(BatchRunnerTest, AFailedDeliveryStopsTheBatchAndReachesTheCaller) {
  const BatchPlan plan{Scenario(2, 1), 0, 200, 2};
  int delivered = 0;
  BatchCallbacks callbacks;
  callbacks.Deliver = [&](int run, const RunOutcome&) {
    ++delivered;
    if (run == 2) throw std::runtime_error("disk full");
  };
  EXPECT_THROW(RunBatch(plan, callbacks), std::runtime_error);
  // Runs 0, 1 and 2 count, the last before it throws; none of the other 197 may follow.
  EXPECT_EQ(delivered, 3);
}

}  // namespace
}  // namespace zantrel::cli
