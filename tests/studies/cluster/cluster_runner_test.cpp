// RunStudyOnCluster across the ranks that mpirun starts (ctest runs this program as 3 ranks):
// every rank runs each test, rank 0 checks what it was delivered and what it caught.
//
//   mpirun -np N cluster_runner_tests --ranks=N     (N of 2 or more)
#include "cluster_study.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zantrel::studies {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const Cluster* cluster = nullptr;

ModelSettings Scenario(int scenario, int roundLimit) {
  ModelSettings settings;
  settings.Start.Scenario = scenario;
  settings.RoundLimit = roundLimit;
  return settings;
}

// Two points of "5% C_Alts", whose runs end after very different numbers of rounds.
const StudyPlan Plan{{Scenario(1, 30), Scenario(1, 8)}, 500, 40, false};

struct Delivered {
  std::vector<std::int64_t> Jobs;
  std::vector<RunOutcome> Outcomes;
};

StudyCallbacks Collect(Delivered& delivered) {
  StudyCallbacks callbacks;
  callbacks.Deliver = [&delivered](std::int64_t job, const RunOutcome& outcome) {
    delivered.Jobs.push_back(job);
    delivered.Outcomes.push_back(outcome);
  };
  return callbacks;
}

class ClusterRunnerTest : public ::testing::Test {};

// Whatever rank ran a job and whenever it finished, rank 0 delivers every job of the sequence
// once, in sequence order, with the outcome that running it alone gives. Runs on rank 1 are
// slowed down so that the ranks finish out of order; short pieces of work make many messages.
TEST_F(ClusterRunnerTest, DeliversEveryJobOnceInOrderWithItsOwnOutcome) {
  struct Case {
    JobSequence jobs;
    int threads;
  };
  for (const Case& c :
       {Case{{0, 1, Plan.JobCount()}, 1}, Case{{1, 3, 26}, 2}, Case{{5, 1, 0}, 1}}) {
    SCOPED_TRACE(std::to_string(c.jobs.First) + "/" + std::to_string(c.jobs.Stride));
    Delivered delivered;
    StudyCallbacks callbacks = Collect(delivered);
    callbacks.Run = [&](std::int64_t job) {
      if (cluster->Rank() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(3));
      return RunJob(Plan, job);
    };
    ClusterTuning tuning;
    tuning.ChunkSeconds = 0.001;
    tuning.BatchRows = 2;
    RunStudyOnCluster(*cluster, Plan, c.jobs, c.threads, callbacks, tuning);
    if (!cluster->Leader()) continue;
    ASSERT_EQ(delivered.Jobs.size(), static_cast<std::size_t>(c.jobs.Count));
    for (std::int64_t k = 0; k < c.jobs.Count; ++k) {
      const std::int64_t job = c.jobs.Job(k);
      EXPECT_EQ(delivered.Jobs[static_cast<std::size_t>(k)], job);
      const RunOutcome alone = RunJob(Plan, job);
      const RunOutcome& shared = delivered.Outcomes[static_cast<std::size_t>(k)];
      EXPECT_EQ(shared.Seed, alone.Seed);
      EXPECT_EQ(shared.Rounds, alone.Rounds);
      EXPECT_EQ(shared.StopRules, alone.StopRules);
      EXPECT_EQ(shared.StrategyCount, alone.StrategyCount);
    }
  }
}

// A run that fails, on another rank or on rank 0's own threads, or a delivery that fails on
// rank 0, stops every rank; rank 0 throws, naming the run and the rank for a run, and what it
// delivered before is an unbroken start of the sequence. Every rank returns: no rank is left
// waiting.
TEST_F(ClusterRunnerTest, AFailureAnywhereStopsEveryRankAndIsNamedByRankZero) {
  // Which rank meets a failure is made certain, not left to timing: with no threads on rank 0,
  // job 10 runs on another rank; rank 0's own threads take the first piece of the sequence as
  // soon as the study starts.
  struct Case {
    std::string what;
    int leaderThreads;
    bool failsOn(int rank, std::int64_t job) const {
      return what == "a run on another rank" ? job == 10 : what == "a run on rank 0" && rank == 0;
    }
    std::int64_t failingDelivery;  // -1 for none
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a run on another rank", 0, -1, "(seed 510) failed on rank "},
      {"a run on rank 0", 1, -1, "failed on rank 0 ("},
      {"a delivery on rank 0", 1, 4, "the disk is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Delivered delivered;
    StudyCallbacks callbacks = Collect(delivered);
    const StudyCallbacks collect = callbacks;
    callbacks.Deliver = [&](std::int64_t job, const RunOutcome& outcome) {
      if (job == c.failingDelivery) throw std::runtime_error("the disk is full");
      collect.Deliver(job, outcome);
    };
    callbacks.Run = [&](std::int64_t job) {
      if (c.failsOn(cluster->Rank(), job)) throw std::runtime_error("no memory left");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return RunJob(Plan, job);
    };
    ClusterTuning tuning;
    tuning.LeaderThreads = c.leaderThreads;
    const JobSequence jobs{0, 1, Plan.JobCount()};
    if (!cluster->Leader()) {
      RunStudyOnCluster(*cluster, Plan, jobs, 1, callbacks, tuning);
      continue;
    }
    try {
      RunStudyOnCluster(*cluster, Plan, jobs, 1, callbacks, tuning);
      ADD_FAILURE() << "the study went through";
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
      if (c.failingDelivery < 0) {
        EXPECT_THAT(error.what(), HasSubstr("of point ")) << "names the run";
        EXPECT_THAT(error.what(), HasSubstr(": no memory left"));
      }
      if (c.leaderThreads == 0) {
        EXPECT_THAT(error.what(), Not(HasSubstr("rank 0 (")));
      }
    }
    for (std::size_t k = 0; k < delivered.Jobs.size(); ++k) {
      EXPECT_EQ(delivered.Jobs[k], static_cast<std::int64_t>(k));
    }
    if (c.failingDelivery >= 0) {
      EXPECT_EQ(delivered.Jobs.size(), 4u);
    } else {
      EXPECT_LT(delivered.Jobs.size(), static_cast<std::size_t>(Plan.JobCount()));
    }
  }
}

}  // namespace
}  // namespace zantrel::studies

int main(int argc, char** argv) {
  const zantrel::studies::Cluster cluster(argc, argv);
  zantrel::studies::cluster = &cluster;
  ::testing::InitGoogleTest(&argc, argv);
  // A launcher that does not belong to the linked MPI starts N processes that each see a job of
  // their own: that fails here rather than passing with nothing shared.
  int expected = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string argument = argv[k];
    if (argument.starts_with("--ranks=")) expected = std::atoi(argument.c_str() + 8);
  }
  if (expected < 2 || cluster.Size() != expected) {
    std::fprintf(stderr,
                 "rank %d of %d: this program must run as the N ranks of `mpirun -np N %s "
                 "--ranks=N`, with N of 2 or more%s\n",
                 cluster.Rank(), cluster.Size(), argv[0],
                 expected == 0 ? " (no --ranks given)" : "");
    return 1;
  }
  // One report, from rank 0; the others still fail the job through their exit code.
  if (!cluster.Leader()) {
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
  }
  return RUN_ALL_TESTS();
}
