#include "batch_runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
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
    const RunOutcome alone = RunSeeded(plan.Points.At(0), outcome.Seed, nullptr);
    EXPECT_EQ(outcome.Rounds, alone.Rounds);
    EXPECT_EQ(outcome.StrategyCount, alone.StrategyCount);
  };
  callbacks.Tick = [&](std::int64_t finished) { ticks.push_back(static_cast<int>(finished)); };
  RunStudy(plan, {0, 1, plan.JobCount()}, 16, callbacks);

  EXPECT_EQ(runs, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(seeds, (std::vector<std::uint64_t>{1000, 1001, 1002, 1003, 1004, 1005, 1006}));
  ASSERT_FALSE(ticks.empty());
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
  EXPECT_EQ(delivered, 3);
}

// A delivery slower than the runs (here: the first one stalls) does not let finished runs pile
// up without end: the workers stay within a bounded distance of the last run delivered, and
// every run is still delivered once, in order.
TEST(BatchRunnerTest, WorkersWaitWhenTheDeliveryFallsBehind) {
  const StudyPlan plan{{Scenario(2, 1)}, 0, 100'000, false};
  std::atomic<std::int64_t> started{0};
  std::int64_t delivered = 0;
  std::int64_t mostAhead = 0;
  StudyCallbacks callbacks;
  callbacks.Run = [&](std::int64_t) {
    ++started;
    return RunOutcome{};
  };
  callbacks.Deliver = [&](std::int64_t job, const RunOutcome&) {
    EXPECT_EQ(job, delivered);
    if (job == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mostAhead = std::max(mostAhead, started.load() - delivered);
    ++delivered;
  };
  RunStudy(plan, {0, 1, plan.JobCount()}, 4, callbacks);
  EXPECT_EQ(delivered, 100'000);
  // Unbounded, the 300 ms would let the instant runs finish all 100,000 before the first was
  // delivered.
  EXPECT_LT(mostAhead, 20'000);
}

}  // namespace
}  // namespace zantrel::studies
