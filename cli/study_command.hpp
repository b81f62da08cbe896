#pragma once

#include <chrono>
#include <cstdint>

#include "arguments.hpp"
#include "batch_runner.hpp"
#include "cluster_loader.hpp"
#include "study_request.hpp"

namespace zantrel::cli {

// A batch (one point), a sweep (a grid of points) or an invasion study, each point with the same
// runs: the study as its options ask for it and as the library checked them, and how this
// process runs it.
struct StudyOptions {
  studies::StudyRequest Request;
  studies::RequestedStudy Study;  // StudyOf(Request)
  // The command line as it was read: the program, the command and each option given with its
  // values, for the study's description.
  std::vector<std::string> Words;
  // "batch", "sweep" or "invasion", as the progress names the study.
  const char* CommandName() const;
  int Jobs = 1;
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
