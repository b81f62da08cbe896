#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "batch_runner.hpp"
#include "outcome_row.hpp"

namespace zantrel::studies {

// What a study finds in the output of an earlier, interrupted start of itself.
struct ResumePoint {
  // The seed of run 0, from the rows; none when the file holds no rows.
  std::optional<std::uint64_t> Seed;
  // Positions of the sequence done: their rows, and with trajectories their trajectories, are
  // complete and are the study's own.
  std::int64_t Done = 0;
  // The bytes to keep of each file: its header and what belongs to the positions done. What
  // follows (a half-written line, a run whose trajectory is cut) is dropped and run again.
  // 0: the file is missing or holds not even its header, and is written afresh.
  std::uint64_t RowsKeep = 0;
  std::uint64_t TrajectoriesKeep = 0;
  // The file was begun in the older layout (an earlier release), and goes on in it.
  bool Older = false;
};

// Takes the outcome of each row done, with its point, in the order of the sequence, as the
// summary counts it (no trajectory).
using ResumeKeep = std::function<void(std::int64_t point, const RunOutcome& outcome)>;

// The study that is to be resumed: its columns, the settings of its points, the runs of each
// and the sequence it runs; the seed when given.
struct ResumeStudy {
  StudyColumns Columns;
  StudyColumns OlderColumns;  // the same study in the older layout
  bool Sweep = false;         // a sweep's trajectories have a point column
  SweepGrid Points;
  std::int64_t Runs = 1;
  JobSequence Jobs;
  std::optional<std::uint64_t> Seed;
  TrajectoryExtras Extras{};  // what its trajectories hold beside the group counts
  StudyOrder Order = StudyOrder::ByPoint;
  SeedRule Seeds = SeedRule::Common;
  bool SampledRounds = false;  // its seeds are those of sampled rounds (SeedOffsetOf)
};

// An earlier start's output to resume from: its stream, or none when the file does not exist;
// its name for messages.
struct ResumeInput {
  std::istream* Stream = nullptr;
  std::string Name;
};

// Reads the study CSV `rows` and, unless null, the trajectory CSV `trajectories`, as an earlier
// start of the same study left them, in either layout. Every complete row must be, byte for byte,
// the row that this study writes at that position of its sequence (so the header, scenario,
// settings, point, run and seed all match, and the counts add up); with trajectories, every run's
// lines must be complete and end in its row's group counts. A last line without its line end was
// cut by the end of the process and is dropped. Each row done goes to `keep` as it is read, and
// nothing of it is held after: memory stays the same whatever the rows. Throws StudyError, naming
// the input and line, for anything that is not this study's (`keep` may have taken rows by then).
ResumePoint ReadResumePoint(const ResumeInput& rows, const ResumeInput* trajectories,
                            const ResumeStudy& study, const ResumeKeep& keep = {});

}  // namespace zantrel::studies
