/*
 * Checks a trajectory CSV against the study CSVs by reading both in step, and passes the rounds on
 * to the figures' collectors. The constructor loads the first trajectory row into pending_, the
 * one row of lookahead. Take must then be called once per study row, in file order; it consumes
 * rows until the point or run changes, which leaves pending_ on the next run's first row. Finish
 * closes the walk by requiring that pending_ is empty. A mismatch ends in a CsvError.
 */
#include "trajectory_walk.hpp"

#include "plot_request.hpp"

namespace zantrel::studies {

namespace {

// A negative point stands for a batch, which has no points to name.
std::string RunName(std::int64_t point, std::int64_t run) {
  return (point >= 0 ? "point " + std::to_string(point) + " " : std::string()) + "run " +
         std::to_string(run);
}

std::string GroupCountsText(const OneBased<int, GroupTotal>& count) {
  std::string text;
  for (int g = 1; g <= GroupTotal; ++g) text += (g > 1 ? "," : "") + std::to_string(count[g]);
  return text;
}

}  // namespace

// Rounds reach the collectors while the run is still being checked, so after a throw they may hold
// part of a run and should be discarded.
void TrajectoryWalk::Take(const StudyRow& row, const std::string& studyFile,
                          RoundHistograms* histograms, const TrajectoryMeasure* measure,
                          MeasureRounds* measured) {
  const std::string& name = reader_.Name();
  const auto run = [&row] { return RunName(row.Point, row.Run); };
  if (!pending_) {
    throw CsvError(name + ": ends before " + run() + " of \"" + studyFile +
                   "\": the trajectory file belongs to another study, or lists fewer runs");
  }
  // A row of the common layout names its point in a batch too (0), where the batch's
  // trajectories have no point column.
  const bool sweep = row.CommonLayout ? pending_->Sweep || row.Point > 0 : row.Sweep;
  // Gives a batch row of the common layout the point -1 that its trajectory rows carry. At point 0
  // the trajectory file decides: a sweep keeps 0, a batch turns it into -1.
  const std::int64_t point = row.CommonLayout && !sweep ? -1 : row.Point;
  if (pending_->Sweep != sweep) {
    Fail(std::string("holds the trajectories of ") + (pending_->Sweep ? "a sweep" : "a batch") +
         " but \"" + studyFile + "\" " + (sweep ? "a sweep" : "a batch"));
  }
  if (pending_->Point != point || pending_->Run != row.Run) {
    Fail(RunName(pending_->Point, pending_->Run) + " where the study CSV \"" + studyFile +
         "\" has " + run() +
         " next: the trajectory file belongs to another study, or lists its runs in another "
         "order than the study CSVs as given");
  }
  // The round that must come next, and so also the number of rows taken. A gap, a repeated round
  // or a start other than 0 fails the comparison in the loop.
  int expected = 0;
  const int agents = row.Study->Settings.Agents;
  OneBased<int, GroupTotal> last{};
  while (pending_ && pending_->Point == point && pending_->Run == row.Run) {
    if (pending_->Round != expected) {
      Fail(run() + " has round " + std::to_string(pending_->Round) + " where round " +
           std::to_string(expected) + " should come");
    }
    // Round 0 is the set-up, so a run of 3 rounds has the four rows 0 to 3, and a row for round 4
    // fails here before it is collected.
    if (expected > row.Outcome.Rounds) {
      Fail(run() + " goes on to round " + std::to_string(expected) + ", but \"" + studyFile +
           "\" says it ran " + std::to_string(row.Outcome.Rounds) +
           " rounds: the trajectory file belongs to another study");
    }
    if (expected > MaxTrajectoryRound) {
      Fail("round " + std::to_string(expected) + ": trajectories of up to " +
           std::to_string(MaxTrajectoryRound) + " rounds can be drawn");
    }
    int sum = 0;
    for (int g = 1; g <= GroupTotal; ++g) sum += pending_->Count[g];
    if (sum != agents) {
      Fail("the group counts g1..g9 add up to " + std::to_string(sum) + ", not " +
           std::to_string(agents) + ", the study's number of agents");
    }
    if (histograms) histograms->AddRound(expected, pending_->Count);
    if (measure && !measure->In(pending_->Extras)) {
      Fail("has no column " + measure->Name + ": write the trajectories with " +
           (measure->Measure >= 0 ? "--measures" : "--strategy-counts"));
    }
    if (measure && measured) {
      // A round without a value adds nothing, so this run doesn't count in that round's mean or
      // band.
      if (const std::optional<double> value = measure->ValueIn(*pending_)) {
        measured->Add(expected, *value);
      }
    }
    // Kept before Advance replaces the row, for the checks after the loop.
    last = pending_->Count;
    lastLine_ = pending_->Line;
    ++expected;
    Advance();
  }
  // Only a run that is too short gets this far, as a longer one fails in the loop. Fail can't be
  // used from here on: pending_ is already the next run's row, or empty, so the message takes its
  // line from lastLine_.
  if (expected - 1 != row.Outcome.Rounds) {
    throw CsvError(name + ":" + std::to_string(lastLine_) + ": " + run() + " ends at round " +
                   std::to_string(expected - 1) + ", but \"" + studyFile + "\" says it ran " +
                   std::to_string(row.Outcome.Rounds) +
                   " rounds: the trajectory file belongs to another study");
  }
  for (int g = 1; g <= GroupTotal; ++g) {
    if (last[g] != row.Outcome.GroupCount[g]) {
      OneBased<int, GroupTotal> final{};
      for (int h = 1; h <= GroupTotal; ++h) final[h] = row.Outcome.GroupCount[h];
      throw CsvError(name + ":" + std::to_string(lastLine_) + ": " + run() +
                     " ends with the counts " + GroupCountsText(last) + ", but \"" + studyFile +
                     "\" has " + GroupCountsText(final) +
                     ": the trajectory file belongs to another study");
    }
  }
  // Reached once length and final counts agree, so a run that fails them is not closed in the
  // histograms.
  if (histograms) histograms->EndRun(expected - 1, last);
}

void TrajectoryWalk::Finish() {
  if (pending_) {
    Fail(RunName(pending_->Point, pending_->Run) +
         " is not in the study CSVs, which have ended: the trajectory file belongs to another "
         "study, or lists more runs");
  }
}

void TrajectoryWalk::Advance() {
  TrajectoryRow row;
  if (reader_.Next(row)) {
    pending_ = row;
  } else {
    pending_.reset();
  }
}

// Needs a pending row, whose line number opens the message.
void TrajectoryWalk::Fail(const std::string& message) const {
  throw CsvError(reader_.Name() + ":" + std::to_string(pending_->Line) + ": " + message);
}

}  // namespace zantrel::studies
