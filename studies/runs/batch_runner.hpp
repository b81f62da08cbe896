#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cancel_token.hpp"
#include "first_seed.hpp"
#include "run_outcome.hpp"
#include "sweep_grid.hpp"

namespace zantrel::studies {

// The order of a study's jobs.
enum class StudyOrder {
  // Job j is run j mod Runs of point j / Runs: the points in order, each point's runs together.
  ByPoint,
  // Job j is run j / Points of point j mod Points: run 0 of every point, then run 1 of every
  // point, ...: a study cut short has covered every point.
  Interleaved,
};

// The order a study takes unless told: interleaved for a sampling design, whose points are
// meant to cover the space, point by point for a grid or a batch.
inline StudyOrder DefaultOrder(const StudyDesign& design) {
  return design.Sampling.Kind == DesignKind::Grid ? StudyOrder::ByPoint : StudyOrder::Interleaved;
}

// `by-point` or `interleaved`; the message names the option as `what`. Throws StudyError naming
// them.
StudyOrder ParseStudyOrder(std::string_view text, std::string_view what = "--order");

// The point and the run of job `job` of a study of `points` points of `runs` runs each.
struct JobPlace {
  std::int64_t Point = 0;
  std::int64_t Run = 0;
};
inline JobPlace PlaceOfJob(std::int64_t job, std::int64_t points, std::int64_t runs,
                           StudyOrder order) {
  if (order == StudyOrder::Interleaved) return {job % points, job / points};
  return {job / runs, job % runs};
}

// How far past the first seed the seed of run `run` of point `point` lies. Runs take theirs by
// the study's seeds rule (SeedOfRun: run i FirstSeed + i at every point under common seeds);
// sampled rounds have each their own, point x runs + i, whatever the rule, as their analysis takes
// the rounds of every point for independent of the others'.
inline std::uint64_t SeedOffsetOf(const SweepGrid& points, SeedRule rule, std::int64_t point,
                                  std::int64_t run, std::int64_t runs, bool sampledRounds) {
  if (sampledRounds) return static_cast<std::uint64_t>(point * runs + run);
  return SeedOfRun(rule, 0, points.SeedGroupOf(point), run);
}

// What a row calls run `run` of point `point`: the run, or a sampled round's place in the study.
inline std::int64_t RowIndexOf(std::int64_t point, std::int64_t run, std::int64_t runs,
                               bool sampledRounds) {
  return sampledRounds ? point * runs + run : run;
}

// The runs of a study: every point of its grid (one for a batch) runs its seeds (SeedOffsetOf);
// the jobs go through them in `Order`. A study of sampled rounds plays the first round of each
// run alone (SampleRoundSeeded).
struct StudyPlan {
  SweepGrid Points;
  std::uint64_t FirstSeed = 0;
  std::int64_t Runs = 1;  // per point
  bool Trajectories = false;
  TrajectoryExtras Extras{};
  StudyOrder Order = StudyOrder::ByPoint;
  SeedRule Seeds = SeedRule::Common;
  bool SampledRounds = false;

  std::int64_t JobCount() const { return Points.Count() * Runs; }
  std::int64_t PointOf(std::int64_t job) const {
    return PlaceOfJob(job, Points.Count(), Runs, Order).Point;
  }
  std::int64_t RunOf(std::int64_t job) const {
    return PlaceOfJob(job, Points.Count(), Runs, Order).Run;
  }
  std::uint64_t SeedOf(std::int64_t job) const {
    const JobPlace place = PlaceOfJob(job, Points.Count(), Runs, Order);
    return FirstSeed + SeedOffsetOf(Points, Seeds, place.Point, place.Run, Runs, SampledRounds);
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

// Part `index` (from 1) of `count` interleaved parts of a study of `jobCount` jobs: jobs
// index - 1, index - 1 + count, ... Every job is in exactly one part, and every part has jobs
// of every point of a sweep whose points have enough runs.
inline JobSequence ShardSequence(std::int64_t jobCount, std::int64_t index, std::int64_t count) {
  const std::int64_t first = index - 1;
  return {first, count, first < jobCount ? (jobCount - first + count - 1) / count : 0};
}

struct StudyCallbacks {
  // Each job's outcome, in the order of the sequence, on the calling thread.
  std::function<void(std::int64_t job, const RunOutcome& outcome)> Deliver;
  // How many jobs have finished in any order; on the calling thread, after each delivery and
  // at least every TickInterval while waiting.
  std::function<void(std::int64_t finished)> Tick;
  std::chrono::milliseconds TickInterval{200};
  // Runs one job, on any thread; RunJob of the plan when empty.
  std::function<RunOutcome(std::int64_t job)> Run;
  // When set and requested, no further run starts; the runs under way finish, those in order are
  // delivered, and RunStudy throws StudyCancelled.
  const CancelToken* Cancel = nullptr;
};

// A job whose run failed: names the run (and its point in a grid of several) with its seed and
// where it ran, and keeps the reason.
class JobFailure : public std::runtime_error {
 public:
  JobFailure(const StudyPlan& plan, std::int64_t job, const std::string& reason,
             const std::string& where = "");
  std::int64_t Job;
};

// Runs the jobs of the sequence on `threads` threads that take the next job as they become
// free, across points, so that a sweep of many small points uses every thread. Outcomes are
// handed over strictly in sequence order, whichever thread ran them, so what the caller sees does
// not depend on the number of threads. An exception from a callback stops the workers after the
// jobs they are on and is rethrown here, one from a run as a JobFailure; jobs already delivered
// stay delivered.
void RunStudy(const StudyPlan& plan, const JobSequence& jobs, int threads,
              const StudyCallbacks& callbacks);

// Runs one job of the plan.
RunOutcome RunJob(const StudyPlan& plan, std::int64_t job);

}  // namespace zantrel::studies
