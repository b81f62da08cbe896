#include "study_binding.hpp"

#include <pybind11/stl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "experiment_file.hpp"
#include "first_seed.hpp"
#include "message_text.hpp"
#include "outcome_reader.hpp"
#include "python_signals.hpp"
#include "study_coverage.hpp"
#include "study_session.hpp"
#include "summary_table.hpp"
#include "sweep_table.hpp"
#include "system_seed.hpp"
#include "text_fields.hpp"

namespace zantrel::python {

namespace py = pybind11;
using namespace zantrel::studies;

namespace {

py::dict Distribution(const DistributionSummary& summary) {
  py::dict row;
  row["mean"] = summary.Mean;
  row["sd"] = summary.StandardDeviation;
  row["p5"] = summary.P5;
  row["p50"] = summary.P50;
  row["p95"] = summary.P95;
  return row;
}

// The batch's table as rows: one per group, then the rounds run; the stop rules apart.
py::dict BatchSummary(const StudyStatistics& statistics) {
  const SummaryTableData table = SummaryTableOf(statistics);
  py::list rows;
  for (const GroupSummaryRow& group : table.Groups) {
    py::dict row = Distribution(group.FinalCount);
    row["group"] = group.Name;
    row["most"] = group.Most;
    row["all"] = group.All;
    rows.append(row);
  }
  py::dict rounds = Distribution(table.RoundsRun);
  rounds["group"] = "rounds run";
  rows.append(rounds);
  py::list stopped;
  for (const StopRuleRow& rule : table.StoppedBy) {
    py::dict row;
    row["stopped_by"] = rule.Rule;
    row["runs"] = rule.Runs;
    row["percent"] = rule.Percent;
    stopped.append(row);
  }
  py::dict summary;
  summary["rows"] = rows;
  summary["stopped_by"] = stopped;
  summary["seeds"] = table.Seeds;
  summary["tied_for_most"] = table.TiedForMost;
  return summary;
}

// The sweep's table as rows, one per point.
py::dict SweepSummary(const std::vector<PointSummary>& points) {
  const SweepTableData table = SweepTableOf(points);
  py::list rows;
  for (const SweepTableRow& point : table.Rows) {
    py::dict row;
    row["point"] = point.Point;
    for (std::size_t k = 0; k < table.Varied.size(); ++k) {
      row[table.Varied[k].c_str()] = point.Values[k];
    }
    row["runs"] = point.Runs;
    for (std::size_t g = 0; g < table.Groups.size(); ++g) {
      row[("mean " + table.Groups[g]).c_str()] = point.MeanFinalCount[g];
    }
    for (std::size_t g = 0; g < table.Groups.size(); ++g) {
      row[("won % " + table.Groups[g]).c_str()] = point.WonPercent[g];
    }
    for (std::size_t r = 0; r < table.StopRules.size(); ++r) {
      row[("stopped % " + table.StopRules[r]).c_str()] = point.StoppedPercent[r];
    }
    row["mean rounds"] = point.MeanRounds;
    rows.append(row);
  }
  py::dict summary;
  summary["rows"] = rows;
  summary["varied"] = table.Varied;
  return summary;
}

// A batch or a sweep run on `jobs` threads of this process with the GIL released; its rows and
// trajectories as the CSV texts that the command line writes, and its summaries.
py::dict RunStudyFromPython(bool sweep, const std::vector<SettingAssignment>& fixed,
                            const std::vector<std::string>& varied,
                            const std::optional<std::string>& experimentText,
                            const std::string& experimentName, std::optional<std::int64_t> runs,
                            std::optional<std::uint64_t> seed, int jobs, bool trajectories,
                            const py::object& progress) {
  StudyDesign given;
  given.Fixed = fixed;
  for (const std::string& text : varied) given.Varied.push_back(ParseVariation(text));
  std::optional<Experiment> experiment;
  if (experimentText) experiment = ParseExperiment(*experimentText, experimentName);

  StudySpec study;
  study.Sweep = sweep;
  study.Design = experiment ? OverrideDesign(experiment->Design, given) : given;
  if (runs) {
    study.Runs = *runs;
  } else if (experiment && experiment->Runs) {
    study.Runs = ParsePositive(*experiment->Runs, "runs");
  } else {
    throw StudyError("runs is required: how many runs each point of the sweep makes");
  }
  if (!seed && experiment && experiment->Seed) seed = ParseSeed(*experiment->Seed, "seed");
  study.Trajectories = trajectories;

  StudySession session(study);
  const bool drawn = !seed;
  session.SetSeed(seed ? *seed : FirstSeedThatFits(static_cast<int>(study.Runs), [] {
    return SeedFromSystem("give one with seed=");
  }));
  CheckSeedRange(session.Seed(), study.Runs, "seed", "runs");

  std::string rows = session.Columns().Header() + '\n';
  std::string trajectoryLines = TrajectoryHeader(sweep) + '\n';
  PythonSignals signals;
  CancelToken cancel;
  const std::int64_t total = session.JobCount();
  if (!progress.is_none()) progress(total, 0);
  std::int64_t shown = 0;
  try {
    py::gil_scoped_release release;
    session.Run(
        StudySession::Threads(jobs),
        {[&](const std::string& row) { rows += row; },
         [&](const std::string& lines) { trajectoryLines += lines; }},
        [&](std::int64_t finished) {
          const bool going = signals.Poll([&] {
            if (progress.is_none() || finished == shown) return;
            progress(total, finished);
            shown = finished;
          });
          if (!going) cancel.Request();
        },
        &cancel);
  } catch (const StudyCancelled&) {
  }
  signals.RaiseKept();

  py::dict result;
  result["rows"] = rows;
  result["trajectories"] = trajectories ? py::object(py::str(trajectoryLines)) : py::none();
  result["seed"] = session.Seed();
  result["seed_drawn"] = drawn;
  result["runs"] = study.Runs;
  result["points"] = session.Grid().Count();
  result["summary_text"] = session.SummaryText();
  result["summary"] = sweep ? SweepSummary(session.Summaries())
                            : BatchSummary(session.Summaries().front().Statistics);
  return result;
}

// A study CSV open for reading, refused unless it is a regular file: opened without waiting, so
// that a FIFO without a writer is refused rather than waited on for good, and checked on the
// open descriptor, so that what is read is what was checked.
class StudyCsvFile {
 public:
  explicit StudyCsvFile(const std::string& path) {
    const auto refusal = [&](const std::string& reason) {
      return StudyError("cannot read the study CSV \"" + path + "\": " + reason);
    };
    // The C library would read only the name before it.
    if (path.find('\0') != std::string::npos) throw refusal("its name holds a NUL byte");
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) throw refusal(std::strerror(errno));
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
      const int error = errno;
      close(descriptor);
      throw refusal(std::strerror(error));
    }
    if (!S_ISREG(status.st_mode)) {
      close(descriptor);
      throw refusal(S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file");
    }
    buffer_.emplace(descriptor, std::ios::in);  // closes the descriptor when it goes
  }
  std::streambuf& Buffer() { return *buffer_; }

 private:
  std::optional<__gnu_cxx::stdio_filebuf<char>> buffer_;
};

// Study CSVs read by the library's reader, every row checked; the rows written again by the
// library's row writer, with the columns that the study's rows call for, and the runs that the
// files leave out or hold twice.
py::dict ReadStudy(const std::vector<std::string>& paths) {
  std::vector<StudyRow> read;
  StudyKind kind;
  StudyCoverage coverage;
  {
    py::gil_scoped_release release;
    for (const std::string& path : paths) {
      StudyCsvFile file(path);
      std::istream in(&file.Buffer());
      ReadStudyRows(in, path, [&](const StudyRow& row) {
        kind.Check(path, row, "read_study");
        coverage.Add(path, row);
        read.push_back(row);
      });
    }
  }
  if (read.empty()) throw StudyError("no rows in " + Plural(paths.size(), "study CSV"));
  // Every row in the common layout, whatever layout its file has: one table for any files.
  const StudyColumns columns{};
  std::string text = columns.Header() + '\n';
  for (const StudyRow& row : read) {
    text += columns.Row(row.Point, row.Study->Settings, row.Run, row.Outcome);
  }
  py::dict result;
  result["rows"] = text;
  result["sweep"] = kind.Sweep();
  py::list problems;
  for (const std::string& problem : coverage.Problems()) problems.append(MessageText(problem));
  result["problems"] = problems;
  return result;
}

}  // namespace

void AddStudyFunctions(py::module_& module) {
  module.def("run_study", &RunStudyFromPython, py::arg("sweep"), py::arg("fixed"),
             py::arg("varied"), py::arg("experiment_text"), py::arg("experiment_name"),
             py::arg("runs"), py::arg("seed"), py::arg("jobs"), py::arg("trajectories"),
             py::arg("progress"),
             "Runs a batch or a sweep; its rows, trajectories and summaries as a dict.");
  module.def("read_study", &ReadStudy, py::arg("paths"),
             "Reads study CSVs with the library's reader; their rows as the CSV text and the runs "
             "missing or doubled.");
}

}  // namespace zantrel::python
