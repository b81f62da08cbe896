#include "study_resume.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "line_reader.hpp"
#include "outcome_reader.hpp"
#include "stop_rules.hpp"
#include "study_error.hpp"
#include "text_fields.hpp"
#include "trajectory_reader.hpp"

namespace zantrel::studies {

namespace {

// The complete lines of an input, one at a time; a last line without its line end was cut by the
// end of the process that wrote it and is reported as cut.
class Lines {
 public:
  explicit Lines(const ResumeInput& input) : name_(input.Name) {
    if (input.Stream) reader_.emplace(*input.Stream);
  }

  bool Exists() const { return reader_.has_value(); }
  // The next complete line without its end; false at the end of the input or at a cut line.
  bool Next(std::string_view& line) {
    if (!reader_ || cut_) return false;
    if (!reader_->Next(line_)) {
      if (reader_->Failed()) {
        throw StudyError("cannot read \"" + name_ +
                         "\" to resume from it: " + std::strerror(errno));
      }
      return false;
    }
    if (reader_->TooLong()) {
      Fail("is longer than " + std::to_string(LineReader::MaxLineLength) +
           " bytes: not a study CSV");
    }
    if (!reader_->Ended()) {
      cut_ = true;
      cutLine_ = line_;
      return false;
    }
    line = line_;
    return true;
  }
  long long Number() const { return reader_ ? reader_->Number() : 0; }
  // Bytes up to the end of the last complete line read.
  std::uint64_t End() const { return reader_ ? reader_->End() : 0; }
  bool Cut() const { return cut_; }
  const std::string& CutLine() const { return cutLine_; }

  [[noreturn]] void Fail(const std::string& message) const {
    throw StudyError("cannot resume from \"" + name_ + "\": line " +
                     std::to_string(reader_ ? reader_->Number() : 0) + " " + message);
  }

 private:
  std::string name_;
  std::optional<LineReader> reader_;
  std::string line_;
  bool cut_ = false;
  std::string cutLine_;
};

// A line as resume's messages quote it: long enough to show where a row differs.
std::string Shown(std::string_view text) {
  return Quoted(text, 120);
}

// The part of a row that names its study: the columns before the run (or the sampled round).
std::string_view StudyPart(std::string_view row, bool sampledRounds) {
  const auto fields = static_cast<int>(sampledRounds ? SampledRoundColumnNames().size()
                                                     : static_cast<std::size_t>(OutcomeFieldCount));
  std::size_t cut = row.size();
  for (int k = 0; k < fields && cut != std::string_view::npos; ++k) {
    cut = row.rfind(',', cut - 1);
  }
  return cut == std::string_view::npos ? std::string_view() : row.substr(0, cut);
}

// The trajectories' extras as the options that ask for them.
std::string ExtrasText(const TrajectoryExtras& extras) {
  if (!extras.Measures && !extras.StrategyCounts) return "without --measures or --strategy-counts";
  if (extras.Measures && extras.StrategyCounts) return "with --measures and --strategy-counts";
  return extras.Measures ? "with --measures alone" : "with --strategy-counts alone";
}

// A trajectory line of `layout`, or none when it is not one.
std::optional<TrajectoryRow> ReadTrajectory(std::string_view line, const TrajectoryLayout& layout) {
  TrajectoryRow row;
  try {
    ReadTrajectoryLine(line, layout, std::string(), 0, row);
  } catch (const CsvError&) {
    return std::nullopt;
  }
  return row;
}

}  // namespace

ResumePoint ReadResumePoint(const ResumeInput& rowsInput, const ResumeInput* trajectoriesInput,
                            const ResumeStudy& study, const ResumeKeep& keep) {
  ResumePoint point;
  const std::string& rowsPath = rowsInput.Name;
  Lines rows(rowsInput);
  const std::string header = study.Columns.Header();
  const std::string olderHeader = study.OlderColumns.Header();
  std::string_view line;
  if (!rows.Next(line)) {
    // Missing, empty or cut in its header: nothing was done.
    const std::string_view cut = StudyLineReader::Stripped(rows.CutLine());
    if (rows.Cut() && !header.starts_with(cut) && !olderHeader.starts_with(cut)) {
      throw StudyError("cannot resume from \"" + rowsPath +
                       "\": it is not a study CSV of this study: it begins with " +
                       Shown(rows.CutLine()));
    }
    return point;
  }
  // Every line is read and checked as summarize, plot and read_study read it (line ends of
  // Windows and a byte-order mark included); only then is it compared with this study's.
  StudyLineReader reader(rowsPath);
  const auto readLine = [&]() -> const StudyRow* { return reader.Read(line, rows.Number()); };
  readLine();
  const std::string& written = reader.Header();
  // A file begun by an earlier release goes on in its own layout: one file, one header.
  point.Older = written == olderHeader && written != header;
  if (written != header && !point.Older) {
    throw StudyError("cannot resume from \"" + rowsPath +
                     "\": it holds another study, or no study: its header is " + Shown(written) +
                     " where this study's is " + Shown(header) + " (or, as an earlier release " +
                     "wrote it, " + Shown(olderHeader) + ")");
  }
  // A study of independent seeds names its first seed in every row: known once it is.
  StudyColumns columns = point.Older ? study.OlderColumns : study.Columns;
  if (columns.IndependentFrom && study.Seed) columns.IndependentFrom = study.Seed;
  point.RowsKeep = rows.End();

  // The trajectories, when the study writes them, are read along the rows, a run's lines after
  // its row, so that nothing of a run is held once it has been checked.
  std::optional<Lines> trajectories;
  std::optional<TrajectoryLayout> layout;
  bool trajectoriesGoOn = false;  // the trajectories hold a header and have not ended
  if (trajectoriesInput) {
    trajectories.emplace(*trajectoriesInput);
    layout = TrajectoryLayout{study.Sweep, study.Extras};
    const std::string trajectoryHeader = TrajectoryHeader(layout->Sweep, layout->Extras);
    if (trajectories->Next(line)) {
      line = StudyLineReader::Stripped(line);
      const std::optional<TrajectoryLayout> written = TrajectoryLayoutOf(line);
      if (written && written->Sweep == layout->Sweep && !(written->Extras == layout->Extras)) {
        // The same study's trajectories with other columns: headers this long differ past what a
        // message shows, so say which options make the difference.
        throw StudyError("cannot resume from \"" + trajectoriesInput->Name +
                         "\": its trajectories were written " + ExtrasText(written->Extras) +
                         ", and this study writes them " + ExtrasText(layout->Extras) +
                         ": resume with the options it was started with");
      }
      if (line != trajectoryHeader) {
        throw StudyError("cannot resume from \"" + trajectoriesInput->Name +
                         "\": it holds no trajectories of this study: its header is " +
                         Shown(line) + " where this study's is " + Shown(trajectoryHeader));
      }
      point.TrajectoriesKeep = trajectories->End();
      trajectoriesGoOn = true;
    }
  }
  // Whether the trajectory of run `run` at point `pointIndex` follows whole.
  const auto wholeTrajectory = [&](std::int64_t pointIndex, std::int64_t run,
                                   const RunOutcome& outcome) {
    for (int round = 0; round <= outcome.Rounds; ++round) {
      if (!trajectories->Next(line)) return false;
      line = StudyLineReader::Stripped(line);
      // Read as every trajectory is read, then written again: only a line exactly as this
      // study writes it is kept.
      const std::optional<TrajectoryRow> read = ReadTrajectory(line, *layout);
      OneBased<AgentTally, GroupTotal> counts{};
      OneBased<AgentTally, StrategyTotal> strategies{};
      int total = 0;
      if (read) {
        for (int g = 1; g <= GroupTotal; ++g) {
          counts[g] = static_cast<AgentTally>(read->Count[g]);
          total += counts[g];
        }
        for (int s = 1; s <= StrategyTotal; ++s) {
          strategies[s] = static_cast<AgentTally>(read->StrategyCount[s]);
        }
      }
      TrajectoryRoundExtras extras;
      if (layout->Extras.Measures && read) extras.Measures = &read->Measures;
      if (layout->Extras.StrategyCounts) extras.StrategyCounts = &strategies;
      if (!read || TrajectoryLine(layout->Sweep, pointIndex, run, round, counts, extras) !=
                       std::string(line) + '\n') {
        trajectories->Fail("is not round " + std::to_string(round) + " of run " +
                           std::to_string(run) + " of this study: " + Shown(line));
      }
      if (total != outcome.Agents) {
        trajectories->Fail("has group counts adding up to " + std::to_string(total) +
                           ", not the study's " + std::to_string(outcome.Agents) + " agents");
      }
      if (round == outcome.Rounds && counts != outcome.GroupCount) {
        trajectories->Fail("ends run " + std::to_string(run) +
                           " with group counts other than its row in \"" + rowsPath + "\"");
      }
    }
    return true;
  };

  std::int64_t found = 0;     // rows, each the study's own
  std::int64_t complete = 0;  // of them, those with their whole trajectory
  std::optional<std::uint64_t> seed = study.Seed;
  while (rows.Next(line)) {
    const StudyRow* read = readLine();
    if (read == nullptr) {
      if (StudyLineReader::Stripped(line).empty()) {
        rows.Fail("is empty: a study's file holds none, so it cannot be continued");
      }
      rows.Fail(
          "is a header again: the file holds CSVs joined together, which summarize reads but "
          "a study cannot continue");
    }
    const std::int64_t k = found;
    if (k >= study.Jobs.Count) {
      rows.Fail("is one row more than the " + std::to_string(study.Jobs.Count) +
                " runs of this study: it holds a larger study (other --runs, --vary or "
                "--shard?)");
    }
    const std::int64_t job = study.Jobs.Job(k);
    const auto [pointIndex, run] = PlaceOfJob(job, study.Points.Count(), study.Runs, study.Order);
    const ModelSettings settings = study.Points.At(pointIndex);
    const std::int64_t rowRun = read->Run;
    const std::int64_t index = RowIndexOf(pointIndex, run, study.Runs, study.SampledRounds);
    const std::uint64_t offset =
        SeedOffsetOf(study.Points, study.Seeds, pointIndex, run, study.Runs, study.SampledRounds);
    const RunOutcome& outcome = read->Outcome;

    if (!seed) {
      if (rowRun != index) {
        rows.Fail("is run " + std::to_string(rowRun) + " where this study has run " +
                  std::to_string(index) +
                  ": it holds another study (other --shard?), or this "
                  "study's rows in another order, which summarize reads but a study cannot "
                  "continue");
      }
      if (read->IndependentFrom) {
        seed = *read->IndependentFrom;
      } else {
        if (outcome.Seed < offset) {
          rows.Fail("has seed " + std::to_string(outcome.Seed) +
                    ", below what this study's first row can have: it holds another study");
        }
        seed = outcome.Seed - offset;
      }
      if (columns.IndependentFrom) columns.IndependentFrom = seed;
    }
    const std::uint64_t expectedSeed = *seed + offset;
    const std::string expected = columns.Row(pointIndex, settings, index, outcome);
    const std::string_view given = StudyLineReader::Stripped(line);
    if (std::string_view(expected).substr(0, expected.size() - 1) != given) {
      const std::string_view mine = StudyPart(std::string_view(expected), study.SampledRounds);
      const std::string where =
          study.Points.Count() > 1 || study.Sweep
              ? "run " + std::to_string(run) + " of point " + std::to_string(pointIndex)
              : "run " + std::to_string(run);
      if (StudyPart(given, study.SampledRounds) != mine) {
        rows.Fail("names another study: " + Shown(StudyPart(given, study.SampledRounds)) +
                  " where this study's " + where + " has " + Shown(mine));
      }
      if (rowRun != index || read->Point != pointIndex) {
        rows.Fail("is run " + std::to_string(rowRun) + " of point " + std::to_string(read->Point) +
                  " where this study has " + where +
                  ": it holds another study (other --runs, --vary or --shard?), or this study's "
                  "rows in another order, which summarize reads but a study cannot continue");
      }
      rows.Fail("differs from this study's " + where + ": " + Shown(given));
    }
    if (outcome.Seed != expectedSeed) {
      rows.Fail("has seed " + std::to_string(outcome.Seed) + " where this study's run " +
                std::to_string(run) + " has seed " + std::to_string(expectedSeed) +
                ": give the --seed of the study that wrote it, or leave --seed out");
    }
    ++found;
    // A run is done when its row is, and with trajectories its trajectory too: those that
    // follow a run whose trajectory is cut are run again.
    if (trajectoriesInput) {
      trajectoriesGoOn = trajectoriesGoOn && wholeTrajectory(pointIndex, run, outcome);
      if (!trajectoriesGoOn) continue;
      ++complete;
      point.TrajectoriesKeep = trajectories->End();
    }
    point.RowsKeep = rows.End();
    if (keep) keep(pointIndex, outcome);
  }
  point.Seed = seed;
  point.Done = trajectoriesInput ? complete : found;
  if (trajectoriesInput) {
    // A study cut short has its trajectories file, and once it holds two rows, the trajectory of
    // its first run: rows without those are not a cut but rows of a study that wrote no such
    // trajectories, and continuing would drop every one of them.
    const bool missing = trajectoriesInput->Stream == nullptr;
    if ((missing && found > 0) || (complete == 0 && found > 1)) {
      throw StudyError("cannot resume: \"" + rowsPath + "\" holds " + Plural(found, "run") +
                       " but \"" + trajectoriesInput->Name + "\" holds the trajectories of " +
                       std::to_string(complete) +
                       " of them: give the --trajectories file that the study wrote, or leave "
                       "--trajectories out if it wrote none; no file was changed");
    }
  }
  return point;
}

}  // namespace zantrel::studies
