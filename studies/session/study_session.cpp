/*
 * Takes a study from its definition to its summary: it lays out the jobs, replays what an earlier
 * start left, runs the rest through an executor and writes the table. Resumed and fresh outcomes
 * both pass through Summarize, which adds them to the sparse, point-ordered summarized_ or, for a
 * spooled interleaved sweep, hands them to sorted_. The calls build on each other: Shard fixes
 * jobs_, SpoolSweepTable chooses where outcomes go, Resume counts what is done, Run covers what
 * Remaining gives, and WriteSummary closes the table.
 */
#include "study_session.hpp"

#include <algorithm>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "outcome_codec.hpp"

#include "invasion_table.hpp"
#include "sampled_invasion.hpp"
#include "table_text.hpp"

namespace zantrel::studies {

std::vector<std::string> VariedNames(const StudyDesign& design) {
  std::vector<std::string> names;
  for (const Variation& variation : design.Varied) names.push_back(variation.Name);
  return names;
}

StudySession::StudySession(const StudyDefinition& study)
    : request_(study),
      grid_(study.Design),
      order_(study.Order.value_or(DefaultOrder(study.Design))) {
  jobs_ = {0, 1, JobCount()};
  // The optional columns are read off the first point, so a grid without points keeps their
  // defaults. seed_ is still 0 here; SetSeed later replaces the value put into IndependentFrom.
  if (grid_.Count() > 0) {
    columns_.Optional = OptionalColumnsOfDesign(grid_.At(0), request_.Design);
    if (study.Seeds == SeedRule::Independent) columns_.IndependentFrom = seed_;
  }
  columns_.SampledRounds = study.SampledRounds;
}

// Hands the points from spooledUpTo_ up to, but not including, `point` to the spool, with an empty
// summary for each point that had no outcome. With spooledUpTo_ at 2, summaries for 3 and 5, and
// `point` 5, it adds 2 empty, 3 with its statistics and 4 empty; 5 stays. This relies on
// summarized_ being sorted and holding nothing below spooledUpTo_.
void StudySession::SpoolBefore(std::int64_t point) {
  auto next = summarized_.begin();
  for (; spooledUpTo_ < point; ++spooledUpTo_) {
    if (next != summarized_.end() && next->Point == spooledUpTo_) {
      spool_->Add(*next++);
    } else {
      spool_->Add({spooledUpTo_, grid_.At(spooledUpTo_), {}, IndependentFrom()});
    }
  }
  summarized_.erase(summarized_.begin(), next);
}

const ModelSettings& StudySession::Summarize(std::int64_t point, const RunOutcome& outcome) {
  if (sorted_) {
    std::string bytes;
    AppendOutcome(bytes, outcome, false);
    sorted_->Add(static_cast<std::uint64_t>(point), bytes);
    // The settings are computed again only when the point changes; sortedPoint_ starts at -1, so
    // the first outcome fills them. The returned reference shows another point's settings after
    // the next change.
    if (point != sortedPoint_) {
      sortedSettings_ = grid_.At(point);
      sortedPoint_ = point;
    }
    return sortedSettings_;
  }
  // The points in order: those before this one are complete.
  if (spool_) SpoolBefore(point);
  // Outcomes come in sequence order, so that a point's summary is nearly always the last one.
  auto place = summarized_.end();
  if (summarized_.empty() || summarized_.back().Point < point) {
    place = summarized_.end();
  } else {
    place = std::lower_bound(
        summarized_.begin(), summarized_.end(), point,
        [](const PointSummary& summary, std::int64_t wanted) { return summary.Point < wanted; });
  }
  if (place == summarized_.end() || place->Point != point) {
    // Inserting at the lower bound keeps summarized_ sorted with one entry per point, which
    // SpoolBefore and Summaries need for their single pass. An insertion can move the entries, so
    // a reference returned earlier must not be kept.
    place = summarized_.insert(place, PointSummary{point, grid_.At(point), {}, IndependentFrom()});
  }
  place->Statistics.Add(outcome);
  return place->Settings;
}

// Fills the gaps of summarized_ so that the entry at index k is point k: with outcomes for point 1
// alone in a grid of 3, points 0 and 2 come out with empty statistics.
std::vector<PointSummary> StudySession::Summaries() const {
  std::vector<PointSummary> summaries;
  summaries.reserve(static_cast<std::size_t>(grid_.Count()));
  auto next = summarized_.begin();
  for (std::int64_t point = 0; point < grid_.Count(); ++point) {
    if (next != summarized_.end() && next->Point == point) {
      summaries.push_back(*next++);
    } else {
      summaries.push_back({point, grid_.At(point), {}, IndependentFrom()});
    }
  }
  return summaries;
}

void StudySession::Shard(std::int64_t index, std::int64_t count) {
  // Computed from the whole study rather than the present jobs_, so a second call replaces the
  // shard instead of dividing it. It has to precede Resume, which reads the earlier rows against
  // jobs_.
  jobs_ = ShardSequence(JobCount(), index, count);
}

const ResumePoint& StudySession::Resume(const ResumeInput& rows, const ResumeInput* trajectories,
                                        std::optional<std::uint64_t> seed) {
  // No release wrote sampled rounds in the older layout.
  const StudyColumns older =
      request_.SampledRounds ? columns_
                             : OlderColumnsFor(grid_, request_.Sweep, VariedNames(request_.Design));
  resumed_ = ReadResumePoint(
      rows, trajectories,
      {columns_, older, request_.Sweep, grid_, request_.Runs, jobs_, seed, request_.Extras, order_,
       request_.Seeds, request_.SampledRounds},
      [this](std::int64_t point, const RunOutcome& outcome) { Summarize(point, outcome); });
  // Rows written from now on continue the file found, so they must keep its layout.
  if (resumed_.Older) columns_ = older;
  return resumed_;
}

void StudySession::SetSeed(std::uint64_t seed) {
  seed_ = seed;
  if (columns_.IndependentFrom) columns_.IndependentFrom = seed;
  // The points resumed before the seed was known say it too.
  for (PointSummary& summary : summarized_) summary.IndependentFrom = IndependentFrom();
}

std::uint64_t StudySession::SeedSpan() const {
  if (request_.SampledRounds) return static_cast<std::uint64_t>(grid_.Count() * request_.Runs);
  // The qualification is needed: inside the class, the member of the same name hides the free
  // function.
  return studies::SeedSpan(request_.Seeds, grid_.SeedGroups(), request_.Runs);
}

// Done counts positions in jobs_, not job numbers. If jobs_ holds 1, 4, 7, 10 and 2 are done, the
// rest starts at job 7 with stride 3 and count 2.
JobSequence StudySession::Remaining() const {
  return {jobs_.Job(resumed_.Done), jobs_.Stride, jobs_.Count - resumed_.Done};
}

StudyPlan StudySession::Plan() const {
  return {grid_,           seed_,  request_.Runs,  request_.Trajectories,
          request_.Extras, order_, request_.Seeds, request_.SampledRounds};
}

// The callbacks hold references to this call's locals and arguments, so `execute` must not use
// them after it returns. Done is not advanced here, so a second call would go through the same
// jobs again.
void StudySession::Run(const Executor& execute, const Sink& sink,
                       const std::function<void(std::int64_t)>& progress, const CancelToken* cancel,
                       const std::function<RunOutcome(const StudyPlan&, std::int64_t)>& runJob) {
  const StudyPlan plan = Plan();
  StudyCallbacks callbacks;
  callbacks.Deliver = [&](std::int64_t job, const RunOutcome& outcome) {
    const std::int64_t point = plan.PointOf(job);
    const std::int64_t run = plan.RunOf(job);
    // Summarizing comes first because it supplies the settings that the row needs. delivered_ goes
    // up last, so an outcome whose sink threw is not counted as delivered.
    const ModelSettings& settings = Summarize(point, outcome);
    if (sink.Row) {
      sink.Row(columns_.Row(point, settings, RowIndexOf(point, run, plan.Runs, plan.SampledRounds),
                            outcome));
    }
    if (plan.Trajectories && sink.Trajectory) {
      sink.Trajectory(TrajectoryRows(request_.Sweep, point, run, outcome, request_.Extras));
    }
    ++delivered_;
  };
  if (progress) callbacks.Tick = progress;
  callbacks.Cancel = cancel;
  if (runJob) callbacks.Run = [&plan, &runJob](std::int64_t job) { return runJob(plan, job); };
  execute(plan, Remaining(), callbacks);
}

std::string StudySession::SummaryText() const {
  const std::vector<PointSummary> summaries = Summaries();
  if (request_.Sweep) {
    if (const auto invasion = InvasionTableIfAny(summaries)) return InvasionTableText(*invasion);
    return SweepTableText(SweepTableOf(summaries));
  }
  // A batch has a single point, so the first summary is the whole study.
  return BatchSummaryText(summaries.front().Settings, summaries.front().Statistics);
}

bool StudySession::SpoolSweepTable(const ScratchStreams& scratch, std::size_t memory) {
  if (!request_.Sweep) return false;
  if (order_ == StudyOrder::Interleaved) {
    // Outcomes already in summarized_ would be missing from the sorter, and their points would be
    // split between the two.
    if (!summarized_.empty()) throw std::logic_error("a table is spooled before the study resumes");
    sorted_ = std::make_unique<RecordSorter>(scratch, memory);
  }
  tableScratch_ = scratch();
  if (!tableScratch_ || !*tableScratch_) {
    throw std::runtime_error("the sweep's table has no scratch file to be kept in");
  }
  spool_ = std::make_unique<SweepTableSpool>(*tableScratch_);
  // What was resumed, but for the last point, which may go on.
  if (!summarized_.empty()) SpoolBefore(summarized_.back().Point);
  return true;
}

// Visit yields the outcomes grouped by ascending point, so one summary at a time is enough. For
// keys 1, 1, 4 the spool receives 0 empty, then 1 when key 4 appears, then 2 and 3 empty, and 4
// after the visit.
void StudySession::SpoolSorted() {
  std::optional<PointSummary> point;
  sorted_->Visit([&](std::uint64_t key, std::string_view bytes) {
    const auto index = static_cast<std::int64_t>(key);
    if (!point || point->Point != index) {
      if (point) spool_->Add(*point);
      SpoolBefore(index);
      point = PointSummary{index, grid_.At(index), {}, IndependentFrom()};
      // The current point is added only once its last outcome is in; marking it as passed now
      // keeps the next SpoolBefore from adding an empty row for it.
      spooledUpTo_ = index + 1;
    }
    point->Statistics.Add(TakeOutcome(bytes));
  });
  if (point) spool_->Add(*point);
  // Without the sorter, a later WriteSummary does not add the same points twice.
  sorted_.reset();
}

void StudySession::WriteSummary(std::ostream& out) {
  if (!spool_) {
    out << SummaryText();
    return;
  }
  if (sorted_) SpoolSorted();
  // Adds the last point, still held when points come in order, and empty rows for trailing points
  // without outcomes.
  SpoolBefore(grid_.Count());
  spool_->Write(out);
}

std::vector<std::string> StudySession::Warnings() const {
  // Sampled rounds end no run undecided, and their one warning needs no table made again.
  if (request_.SampledRounds) return SingleRoundWarningsOf(Summaries());
  // SpoolBefore erases the points it hands over, so a spooled sweep's table could not be made
  // again from what is left.
  if (!request_.Sweep || spool_) return {};
  const auto invasion = InvasionTableIfAny(Summaries());
  return invasion ? invasion->Warnings : std::vector<std::string>{};
}

StudySession::Executor StudySession::Threads(int threads) {
  // Captured by value, since the returned function outlives the argument.
  return [threads](const StudyPlan& plan, const JobSequence& jobs,
                   const StudyCallbacks& callbacks) { RunStudy(plan, jobs, threads, callbacks); };
}

}  // namespace zantrel::studies
