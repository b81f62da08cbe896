#pragma once

#include <chrono>
#include <stdexcept>

#include "batch_runner.hpp"
#include "cluster.hpp"

namespace zantrel::studies {

// How long rank 0 waits to hear from a rank before it takes the rank as lost. Every rank's main
// thread says it is alive four times a second whatever its runs do, so only a process that is
// stopped, hung or cut off stays silent this long; ten minutes is far beyond any pause of a
// loaded machine or network, yet bounds what a lost rank wastes.
inline constexpr std::chrono::seconds DefaultRankTimeout{600};

// How the ranks share a study; the defaults suit studies of any length.
struct ClusterTuning {
  // Rank 0's own worker threads; -1: as many as every other rank has.
  int LeaderThreads = -1;
  // The time a piece of work handed to a rank should take per thread, judged from the runs
  // finished so far: long enough that rank 0 answers few requests, short enough that the
  // ranks end together and few finished runs wait for an earlier one to be written.
  double ChunkSeconds = 0.2;
  // A rank sends its finished outcomes when it asks for work, when this many are waiting, or
  // when the oldest has waited FlushInterval.
  int BatchRows = 512;
  std::chrono::milliseconds FlushInterval{100};
  // Every other rank tells rank 0 that it is alive at least this often.
  std::chrono::milliseconds HeartbeatInterval{250};
  // A rank silent this long stops the study with RankSilent.
  std::chrono::milliseconds RankTimeout{DefaultRankTimeout};
};

// A rank that rank 0 has heard nothing from for the tuning's RankTimeout: stopped, hung or cut
// off. The job cannot end normally with it: rank 0 marks the cluster abandoned (see
// Cluster::Abandon).
class RankSilent : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// RunStudy across the ranks of the cluster, each running `threads` worker threads. Every rank
// calls it with the same plan and jobs. Rank 0 hands out pieces of the sequence as the ranks ask
// for them, runs its share too, and calls the callbacks as RunStudy does: every outcome in
// sequence order, so that what it writes does not depend on the number of ranks or threads.
// The other ranks call no callback but Run, and return once the study is over.
//
// A run that fails on any rank, or a callback that throws on rank 0, stops every rank after the
// runs they are on; rank 0 then throws (a JobFailure naming the run and its rank for a failed
// run), the other ranks return. Outcomes delivered until then stay delivered. A rank silent for
// the tuning's RankTimeout stops it too: rank 0 throws RankSilent naming the rank and its host,
// once the others have stopped, and marks the cluster abandoned.
void RunStudyOnCluster(const Cluster& cluster, const StudyPlan& plan, const JobSequence& jobs,
                       int threads, const StudyCallbacks& callbacks,
                       const ClusterTuning& tuning = {});

}  // namespace zantrel::studies
