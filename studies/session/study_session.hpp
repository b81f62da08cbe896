#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch_runner.hpp"
#include "cancel_token.hpp"
#include "outcome_row.hpp"
#include "record_sorter.hpp"
#include "study_resume.hpp"
#include "summary_table.hpp"
#include "sweep_grid.hpp"
#include "sweep_table_spool.hpp"

namespace zantrel::studies {

// What a batch (one point) or a sweep (a grid of points) is.
struct StudyDefinition {
  bool Sweep = false;
  StudyDesign Design;         // scenario, rounds and settings; the varied ones of a sweep
  std::int64_t Runs = 1;      // per point
  bool Trajectories = false;  // every run's group counts after every round, too
  TrajectoryExtras Extras{};  // and beside them, in the trajectories
  // The order of the jobs; DefaultOrder(Design) when absent.
  std::optional<StudyOrder> Order;
  // How the points take their seeds from the first (see SeedRule); sampled rounds take theirs
  // by their own rule (SeedOffsetOf) and keep Common here.
  SeedRule Seeds = SeedRule::Common;
  // Each job the first round of its run alone, its chances in place of its end
  // (SampleRoundSeeded); Runs is then the rounds per point.
  bool SampledRounds = false;
};

// One study from its design to its summaries: the points of its grid, its CSV columns, the jobs
// it runs (all, or one shard), what an earlier start of it already did, and the run itself
// through an executor, with every row handed to a sink in sequence order. Prints nothing and
// touches no file: the caller opens what the rows go to and shows the progress. One session per
// study; sessions on separate threads are independent.
class StudySession {
 public:
  // Runs the jobs of a sequence, calling the callbacks as RunStudy does: the thread executor
  // below, or the ranks of an MPI job.
  using Executor = std::function<void(const StudyPlan&, const JobSequence&, const StudyCallbacks&)>;
  // Where the rows go, in sequence order: each run's row, and its trajectory lines when the
  // study has them; each text with its line ends.
  struct Sink {
    std::function<void(const std::string& row)> Row;
    std::function<void(const std::string& lines)> Trajectory;
  };

  // Checks the design and every point's settings, keeping none of the points: a point's
  // settings are computed when it runs, its summary made on its first outcome. Throws
  // StudyError.
  explicit StudySession(const StudyDefinition& study);

  const StudyDefinition& Description() const { return request_; }
  StudyOrder Order() const { return order_; }
  const SweepGrid& Grid() const { return grid_; }
  // The common layout, or after Resume the layout of the file it continues.
  const StudyColumns& Columns() const { return columns_; }
  // Every point's runs: the size of the whole study.
  std::int64_t JobCount() const { return grid_.Count() * request_.Runs; }

  // Runs only part `index` (from 1) of `count` interleaved parts of the study.
  void Shard(std::int64_t index, std::int64_t count);
  // The jobs this session runs: the whole study or its shard, done or not.
  const JobSequence& Jobs() const { return jobs_; }

  // Continues after the rows that an earlier start of this study left (see ReadResumePoint);
  // their outcomes count in the summaries. `seed` is the first seed when it is known. Returns
  // what was found, with the bytes of each input to keep. A session whose Resume threw is not
  // used again.
  const ResumePoint& Resume(const ResumeInput& rows, const ResumeInput* trajectories,
                            std::optional<std::uint64_t> seed);
  std::int64_t Done() const { return resumed_.Done; }

  // The seed of run 0 of point 0, from which every run's seed follows by the study's SeedRule.
  void SetSeed(std::uint64_t seed);
  std::uint64_t Seed() const { return seed_; }
  // How many consecutive seeds from the first the study spans.
  std::uint64_t SeedSpan() const;
  // The first seed, when the points take independent seeds.
  std::optional<std::uint64_t> IndependentFrom() const {
    return request_.Seeds == SeedRule::Independent ? std::optional(seed_) : std::nullopt;
  }
  // Continues from `done` jobs of the sequence, as another process (rank 0) found them.
  void SetDone(std::int64_t done) { resumed_.Done = done; }
  // The jobs still to run.
  JobSequence Remaining() const;
  StudyPlan Plan() const;

  // Runs the remaining jobs with `execute`: every outcome goes, in sequence order, into the
  // summaries and, as a row and trajectory lines, to `sink`; `progress` is told how many runs
  // have finished. Throws StudyCancelled when `cancel` is requested, JobFailure for a run that
  // failed, or what the sink throws; the runs delivered until then stay delivered. `runJob`,
  // when given, runs a job in place of RunJob (on any thread), to watch its rounds.
  void Run(const Executor& execute, const Sink& sink,
           const std::function<void(std::int64_t finished)>& progress = {},
           const CancelToken* cancel = nullptr,
           const std::function<RunOutcome(const StudyPlan&, std::int64_t job)>& runJob = {});
  std::int64_t Delivered() const { return delivered_; }

  // The statistics of every point, with the runs resumed and those run; empty for a point
  // without any.
  std::vector<PointSummary> Summaries() const;
  // How many points have a summary of their own: those with runs resumed or run.
  std::int64_t SummarizedPoints() const { return static_cast<std::int64_t>(summarized_.size()); }
  // The summary as batch and sweep print it: the study and its table, or the sweep's table.
  std::string SummaryText() const;
  // Has a sweep keep its closing table in scratch streams (see SweepTableSpool) rather than in
  // memory, so that memory stays the same whatever its number of points. Points in order: each
  // point's summary is reduced to its row and let go once the point's runs are in. Interleaved,
  // where every point is under way until the end: each outcome is kept in scratch, sorted by
  // its point (RecordSorter, holding `memory` bytes at most), and the points are summarized one
  // after another when the table is written. Called before Resume, so that the runs resumed go
  // the same way. False, and nothing changes, for a batch. An invasion study's table needs every
  // point: its caller does not spool it. WriteSummary then writes the table.
  bool SpoolSweepTable(const ScratchStreams& scratch, std::size_t memory = DefaultSorterMemory);
  // SummaryText into `out`, from the scratch stream when the table is spooled.
  void WriteSummary(std::ostream& out);
  // What the summary's reader should be warned of, one line each: an invasion study's pairs
  // with many undecided runs.
  std::vector<std::string> Warnings() const;

  // Runs on `threads` worker threads of this process.
  static Executor Threads(int threads);

 private:
  StudyDefinition request_;
  // Adds one outcome to its point's summary, making the summary on the point's first; returns
  // the point's settings.
  const ModelSettings& Summarize(std::int64_t point, const RunOutcome& outcome);

  SweepGrid grid_;
  StudyColumns columns_;
  JobSequence jobs_;
  ResumePoint resumed_;
  std::uint64_t seed_ = 0;
  StudyOrder order_ = StudyOrder::ByPoint;
  std::vector<PointSummary> summarized_;  // by point; outcomes come in point order
  // With a spooled table: the points before spooledUpTo_ have gone into it.
  std::unique_ptr<std::iostream> tableScratch_;
  std::unique_ptr<SweepTableSpool> spool_;
  // Interleaved, the outcomes by point until the table is written; and the settings of the
  // point of the latest one.
  std::unique_ptr<RecordSorter> sorted_;
  std::int64_t sortedPoint_ = -1;
  ModelSettings sortedSettings_;
  void SpoolSorted();
  std::int64_t spooledUpTo_ = 0;
  void SpoolBefore(std::int64_t point);
  std::int64_t delivered_ = 0;
};

// The names of the settings a design varies, as the CSV's columns name them.
std::vector<std::string> VariedNames(const StudyDesign& design);

}  // namespace zantrel::studies
