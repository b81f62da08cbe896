// How many outcomes a second rank 0 of a shared study takes in, which bounds how many cores a
// study can keep busy: cores x (outcomes per core-second) must stay below it.
//
//   mpirun -np 2 build/bench/zantrel-cluster-bench   rank 0 against ranks that send outcomes
//                                                     as fast as it asks for them
//   build/bench/zantrel-cluster-bench                 rank 0's own work per outcome, without
//                                                     the messages
//
// The outcomes are those of real "5% C_Alts" runs (cheap runs: many rows per core-second),
// made once before timing; the other ranks hand them back at once instead of running them, and
// rank 0 runs none itself, so the rate is rank 0's alone: receiving and decoding the batches,
// putting the outcomes in order, writing each row to a file as batch and sweep write it (a row
// written and flushed) and counting it in the study's statistics.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "cluster_study.hpp"
#include "outcome_codec.hpp"
#include "outcome_row.hpp"
#include "study_statistics.hpp"

namespace {

using namespace zantrel;
using namespace zantrel::studies;

const Cluster* cluster = nullptr;
constexpr std::int64_t RowsPerStudy = 200'000;

StudyPlan CheapPlan() {
  ModelSettings settings;
  settings.Start.Scenario = 1;  // "5% C_Alts"
  settings.RoundLimit = 50;
  return {{settings}, 1, RowsPerStudy, false};
}

const std::vector<RunOutcome>& Outcomes() {
  static const std::vector<RunOutcome> outcomes = [] {
    const StudyPlan plan = CheapPlan();
    std::vector<RunOutcome> made;
    for (std::int64_t job = 0; job < 500; ++job) made.push_back(RunJob(plan, job));
    return made;
  }();
  return outcomes;
}

// What batch does with each outcome on rank 0.
class RowSink {
 public:
  explicit RowSink(const StudyPlan& plan) : plan_(plan), file_(std::tmpfile()) {}
  ~RowSink() { std::fclose(file_); }
  void Take(std::int64_t job, const RunOutcome& outcome) {
    const std::string row = columns_.Row(0, plan_.Points.At(0), plan_.RunOf(job), outcome);
    std::fwrite(row.data(), 1, row.size(), file_);
    std::fflush(file_);
    statistics_.Add(outcome);
  }

 private:
  const StudyPlan& plan_;
  StudyColumns columns_;
  std::FILE* file_;
  StudyStatistics statistics_;
};

// Rank 0 of a shared study with no threads of its own; every iteration is a study of
// RowsPerStudy runs that the other ranks answer from the ready outcomes.
void BM_RankZeroTakesRows(benchmark::State& state) {
  const StudyPlan plan = CheapPlan();
  const std::vector<RunOutcome>& outcomes = Outcomes();
  ClusterTuning tuning;
  tuning.LeaderThreads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RowSink sink(plan);
    StudyCallbacks callbacks;
    callbacks.Deliver = [&](std::int64_t job, const RunOutcome& outcome) {
      sink.Take(job, outcome);
    };
    std::vector<std::uint64_t> go = {1};
    cluster->Share(go);
    state.ResumeTiming();
    RunStudyOnCluster(*cluster, plan, {0, 1, RowsPerStudy}, 1, callbacks, tuning);
  }
  (void)outcomes;
  state.SetItemsProcessed(state.iterations() * RowsPerStudy);
  state.counters["ranks"] = cluster->Size();
}

// Rank 0's work on outcomes that have arrived: decoding them from a batch, writing their rows and
// counting them; the floor under the rate with messages.
void BM_RankZeroRowWork(benchmark::State& state) {
  const StudyPlan plan = CheapPlan();
  const std::vector<RunOutcome>& outcomes = Outcomes();
  std::string batch;
  for (const RunOutcome& outcome : outcomes) AppendOutcome(batch, outcome);
  RowSink sink(plan);
  std::int64_t job = 0;
  for (auto _ : state) {
    std::string_view bytes = batch;
    while (!bytes.empty()) sink.Take(job++ % RowsPerStudy, TakeOutcome(bytes));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(outcomes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const Cluster joined(argc, argv);
  cluster = &joined;
  Outcomes();
  if (!joined.Shared()) {
    benchmark::RegisterBenchmark("BM_RankZeroRowWork", BM_RankZeroRowWork);
  } else if (joined.Leader()) {
    benchmark::RegisterBenchmark("BM_RankZeroTakesRows", BM_RankZeroTakesRows)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  if (joined.Leader()) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::vector<std::uint64_t> stop = {0};
    joined.Share(stop);
    return 0;
  }
  // The other ranks answer every study rank 0 starts, until it says there are no more.
  const StudyPlan plan = CheapPlan();
  const std::vector<RunOutcome>& outcomes = Outcomes();
  StudyCallbacks callbacks;
  callbacks.Run = [&](std::int64_t job) {
    return outcomes[static_cast<std::size_t>(job) % outcomes.size()];
  };
  for (;;) {
    std::vector<std::uint64_t> go = {0};
    joined.Share(go);
    if (go[0] == 0) return 0;
    RunStudyOnCluster(joined, plan, {0, 1, RowsPerStudy}, 1, callbacks);
  }
}
