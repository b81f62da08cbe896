#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "run_command.hpp"

namespace zantrel::cli {

// The runs of a study: every point of its grid (one for a batch) runs the same seeds, run i
// of each point with FirstSeed + i, so points differ only by their settings. Job j is run
// j mod Runs of point j / Runs: the jobs go through the points in order, and each point's runs
// in order.
struct StudyPlan {
  std::vector<ModelSettings> Points;
  std::uint64_t FirstSeed = 0;
  std::int64_t Runs = 1;  // per point
  bool Trajectories = false;

  std::int64_t JobCount() const { return static_cast<std::int64_t>(Points.size()) * Runs; }
  std::int64_t PointOf(std::int64_t job) const { return job / Runs; }
  std::int64_t RunOf(std::int64_t job) const { return job % Runs; }
  std::uint64_t SeedOf(std::int64_t job) const {
    return FirstSeed + static_cast<std::uint64_t>(RunOf(job));
  }
};

// Which jobs to run, in this order: First, First + Stride, ..., Count of them. All of a study,
// its part after the rows already done, or every N-th job of one shard of it.
struct JobSequence {
  std::int64_t First = 0;
  std::int64_t Stride = 1;
  std::int64_t Count = 0;
  std::int64_t Job(std::int64_t k) const { return First + k * Stride; }
};

struct StudyCallbacks {
  // Each job's outcome, in the order of the sequence, on the calling thread.
  std::function<void(std::int64_t job, const RunOutcome& outcome)> Deliver;
  // How many jobs have finished in any order; on the calling thread, after each delivery and
  // at least every TickInterval while waiting.
  std::function<void(std::int64_t finished)> Tick;
  std::chrono::milliseconds TickInterval{200};
};

// Runs the jobs of the sequence on `threads` threads that take the next job as they become
// free, across points, so that a sweep of many small points uses every thread. Outcomes are
// handed over strictly in sequence order, whichever thread ran them, so what the caller sees does
// not depend on the number of threads. An exception from a run or from a callback stops the
// workers after the jobs they are on and is rethrown here; jobs already delivered stay delivered.
void RunStudy(const StudyPlan& plan, const JobSequence& jobs, int threads,
              const StudyCallbacks& callbacks);

// Runs one job of the plan.
RunOutcome RunJob(const StudyPlan& plan, std::int64_t job);

}  // namespace zantrel::cli
