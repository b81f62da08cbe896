/*
 * Runs small studies through RunStudy on several threads and checks what its callbacks receive,
 * both when all goes well and when one of them throws. The callbacks append to plain locals
 * without a lock, so the tests count on RunStudy not overlapping its Deliver calls.
 */
#include "batch_runner.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace zantrel::studies {
namespace {

ModelSettings Scenario(int scenario, int roundLimit) {
  ModelSettings settings;
  settings.Start.Scenario = scenario;
  settings.RoundLimit = roundLimit;
  return settings;
}

TEST(BatchRunnerTest, DeliversEveryRunOnceInRunOrderWithItsSeed) {
  // More threads than runs, and runs of unequal length ("5% C_Alts" often ends early).
  const StudyPlan plan{{Scenario(1, 6)}, 1000, 7, false};
  std::vector<std::int64_t> runs;
  std::vector<std::uint64_t> seeds;
  std::vector<int> ticks;
  StudyCallbacks callbacks;
  callbacks.Deliver = [&](std::int64_t run, const RunOutcome& outcome) {
    runs.push_back(run);
    seeds.push_back(outcome.Seed);
    // Running the same seed by itself gives the reference, so a result that depended on threads or
    // neighbouring runs would differ here.
    const RunOutcome alone = RunSeeded(plan.Points.At(0), outcome.Seed, nullptr);
    EXPECT_EQ(outcome.Rounds, alone.Rounds);
    EXPECT_EQ(outcome.StrategyCount, alone.StrategyCount);
  };
  callbacks.Tick = [&](std::int64_t finished) { ticks.push_back(static_cast<int>(finished)); };
  RunStudy(plan, {0, 1, plan.JobCount()}, 16, callbacks);

  EXPECT_EQ(runs, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(seeds, (std::vector<std::uint64_t>{1000, 1001, 1002, 1003, 1004, 1005, 1006}));
  ASSERT_FALSE(ticks.empty());
  // Only the last tick is fixed, at all 7 runs; how many come before it is left open.
  EXPECT_EQ(ticks.back(), 7);
}

TEST(BatchRunnerTest, AFailedDeliveryStopsTheBatchAndReachesTheCaller) {
  const StudyPlan plan{{Scenario(2, 1)}, 0, 200, false};
  int delivered = 0;
  StudyCallbacks callbacks;
  callbacks.Deliver = [&](std::int64_t run, const RunOutcome&) {
    ++delivered;
    if (run == 2) throw std::runtime_error("disk full");
  };
  EXPECT_THROW(RunStudy(plan, {0, 1, plan.JobCount()}, 2, callbacks), std::runtime_error);
  // The count rises before the throw, so runs 0, 1 and 2 make 3, and nothing may be delivered
  // after the failure.
  EXPECT_EQ(delivered, 3);
}

}  // namespace
}  // namespace zantrel::studies
