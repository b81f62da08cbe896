#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "arguments.hpp"
#include "batch_runner.hpp"
#include "cluster_loader.hpp"
#include "run_outcome.hpp"
#include "sweep_grid.hpp"

namespace zantrel::cli {

// A batch (one point) or a sweep (a grid of points), each point with the same runs.
struct StudyOptions {
  bool Sweep = false;
  bool Invasion = false;  // a sweep of the pairs of an invasion study
  // "batch", "sweep" or "invasion", as the progress names the study.
  const char* CommandName() const { return Invasion ? "invasion" : Sweep ? "sweep" : "batch"; }
  StudyDesign Design;                 // scenario, rounds and settings; the varied ones of a sweep
  std::optional<std::uint64_t> Seed;  // the first run's; from the entropy source when absent
  std::int64_t Runs = 1;              // per point
  int Jobs = 1;
  std::string OutputPath;        // no CSV when empty
  std::string TrajectoriesPath;  // no trajectories when empty
  TrajectoryExtras Extras{};     // what the trajectories hold beside the group counts
  bool Yes = false;              // allows a sweep of more than MaxSweepRuns runs
  // Continue the study from the rows OutputPath (and TrajectoriesPath) already hold.
  bool Resume = false;
  std::optional<Shard> Part;  // run only this part of the study
  // The order of the jobs; the design's default when absent.
  std::optional<studies::StudyOrder> Order;
  // Under MPI: how long rank 0 waits to hear from another rank before it stops the study.
  std::chrono::milliseconds RankTimeout = studies::DefaultRankTimeout;
};

// `zantrel-cli batch` and `zantrel-cli sweep`: the runs of every point spread over the worker
// threads, one CSV row per run into the output file in order as soon as every earlier run has
// finished, progress on stderr, the summary on stdout. Returns the exit code.
int StudyCommand(const StudyOptions& options);
// The same shared by the ranks of a cluster: every rank calls it with its own options; rank 0
// checks that they all read the same study, writes and prints, the others only run.
int StudyCommand(const StudyOptions& options, const ClusterSession& cluster);

// The default for --jobs: every core the system reports.
int DefaultJobs();

}  // namespace zantrel::cli
