/*
 * Runs a study with all its points expanded in memory and one summary per point, made at
 * construction. Resume and Run both add their outcomes to those summaries, and SummaryText turns
 * them into a table. Shard has to come before Resume, and Resume before Run, because each works
 * from the jobs_ and the count of done jobs that the one before it left.
 */
#include "study_session.hpp"

#include <utility>

#include "table_text.hpp"

namespace zantrel::studies {

std::vector<std::string> VariedNames(const StudyDesign& design) {
  std::vector<std::string> names;
  for (const Variation& variation : design.Varied) names.push_back(variation.Name);
  return names;
}

StudySession::StudySession(const StudySpec& study)
    : spec_(study), points_(ExpandGrid(study.Design)) {
  jobs_ = {0, 1, JobCount()};
  // Every point gets its summary now, at the index equal to its number. Resume and Run index by
  // point without searching, and a point without outcomes still has its settings in the table.
  summaries_.resize(points_.size());
  for (std::size_t k = 0; k < points_.size(); ++k) {
    summaries_[k].Point = static_cast<std::int64_t>(k);
    summaries_[k].Settings = points_[k];
  }
}

void StudySession::Shard(std::int64_t index, std::int64_t count) {
  jobs_ = ShardSequence(JobCount(), index, count);
}

const ResumePoint& StudySession::Resume(const ResumeInput& rows, const ResumeInput* trajectories,
                                        std::optional<std::uint64_t> seed) {
  const StudyColumns older = OlderColumnsFor(points_, spec_.Sweep, VariedNames(spec_.Design));
  resumed_ = ReadResumePoint(
      rows, trajectories,
      {columns_, older, spec_.Sweep, points_, spec_.Runs, jobs_, seed, spec_.Extras});
  // The rows still to come must match the layout of those already in the file.
  if (resumed_.Older) columns_ = older;
  for (const ResumePoint::Kept& kept : resumed_.Outcomes) {
    summaries_[static_cast<std::size_t>(kept.Point)].Statistics.Add(kept.Outcome);
  }
  // The outcomes are in the summaries now, so the stored and returned ResumePoint need not carry
  // them; counting them from there again would double them.
  resumed_.Outcomes = {};
  return resumed_;
}

JobSequence StudySession::Remaining() const {
  // Skips the done jobs by position while keeping the stride: of jobs 0, 2, 4, 6 with 3 done, only
  // job 6 is left.
  return {jobs_.Job(resumed_.Done), jobs_.Stride, jobs_.Count - resumed_.Done};
}

StudyPlan StudySession::Plan() const {
  return {points_, seed_, spec_.Runs, spec_.Trajectories, spec_.Extras};
}

void StudySession::Run(const Executor& execute, const Sink& sink,
                       const std::function<void(std::int64_t)>& progress,
                       const CancelToken* cancel) {
  const StudyPlan plan = Plan();
  StudyCallbacks callbacks;
  // `job` numbers the whole study, even in a shard, so the plan can split it into point and run.
  // The sinks come before the statistics: if one throws, the outcome is neither summarized nor
  // counted as delivered.
  callbacks.Deliver = [&](std::int64_t job, const RunOutcome& outcome) {
    const std::int64_t point = plan.PointOf(job);
    const std::int64_t run = plan.RunOf(job);
    if (sink.Row)
      sink.Row(columns_.Row(point, points_[static_cast<std::size_t>(point)], run, outcome));
    if (plan.Trajectories && sink.Trajectory) {
      sink.Trajectory(TrajectoryRows(spec_.Sweep, point, run, outcome, spec_.Extras));
    }
    summaries_[static_cast<std::size_t>(point)].Statistics.Add(outcome);
    ++delivered_;
  };
  if (progress) callbacks.Tick = progress;
  callbacks.Cancel = cancel;
  execute(plan, Remaining(), callbacks);
}

std::string StudySession::SummaryText() const {
  if (spec_.Sweep) return SweepTableText(SweepTableOf(summaries_));
  // A batch is a single point, so the front of both lists describes all of it.
  return BatchSummaryText(points_.front(), summaries_.front().Statistics);
}

StudySession::Executor StudySession::Threads(int threads) {
  return [threads](const StudyPlan& plan, const JobSequence& jobs,
                   const StudyCallbacks& callbacks) { RunStudy(plan, jobs, threads, callbacks); };
}

}  // namespace zantrel::studies
