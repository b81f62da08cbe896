#include "study_binding.hpp"

#include <pybind11/stl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "experiment_file.hpp"
#include "first_seed.hpp"
#include "outcome_reader.hpp"
#include "provenance.hpp"
#include "python_signals.hpp"
#include "round_fields.hpp"
#include "round_view.hpp"
#include "run_outcome.hpp"
#include "share_interval.hpp"
#include "study_coverage.hpp"
#include "study_files.hpp"
#include "study_outputs.hpp"
#include "study_request.hpp"
#include "study_session.hpp"
#include "summary_table.hpp"
#include "sweep_table.hpp"
#include "system_seed.hpp"
#include "text_fields.hpp"
#include "thread_limits.hpp"
#include "thread_start.hpp"
#include "usage_error.hpp"
#include "version.hpp"

namespace zantrel::python {

namespace py = pybind11;
using namespace zantrel::studies;

namespace {

// The keys that group rows and the rounds row have in common; BatchSummary adds the others.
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
  // This last row has no "most" or "all", so code that walks the rows must not expect those keys
  // in it.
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
    // Python dicts keep the order of insertion, so these loops fix the column order. With groups A
    // and B the keys run "mean A", "mean B", "won % A", "won % B", not group by group.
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

// The long summary: per point and group the runs it won (held the largest count at the end,
// ties included) with the 95 % Wilson interval that the tables print, the runs it took over,
// its final counts and the rounds of the runs it won; per point the rounds run and the stop
// rules. The varied settings as texts, for the Python layer to type.
py::dict LongSummary(const std::vector<PointSummary>& points) {
  const SweepTableData table = SweepTableOf(points);
  py::list groups, rounds, stopped;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const PointSummary& point = points[k];
    const StudyStatistics& statistics = point.Statistics;
    py::dict values;
    for (std::size_t v = 0; v < table.Varied.size(); ++v) {
      values[table.Varied[v].c_str()] = table.Rows[k].Values[v];
    }
    const std::uint64_t runs = statistics.Runs();
    for (int g = 1; g <= GroupTotal; ++g) {
      py::dict row = runs ? Distribution(SummaryOf(statistics.FinalCount(g))) : py::dict();
      const ShareInterval won = WilsonInterval(statistics.Most(g), runs);
      const RoundsWonSummary roundsWon = RoundsWonOf(statistics.RoundsWon(g));
      row["point"] = point.Point;
      row["values"] = values;
      row["group"] = GroupName(g);
      row["runs"] = runs;
      row["won"] = statistics.Most(g);
      row["share"] = won.Share;
      row["share_low"] = won.Low;
      row["share_high"] = won.High;
      row["all"] = statistics.All(g);
      if (roundsWon.Runs > 0) {
        row["rounds_won_mean"] = roundsWon.Mean;
        row["rounds_won_q1"] = roundsWon.Q1;
        row["rounds_won_q2"] = roundsWon.Q2;
        row["rounds_won_q3"] = roundsWon.Q3;
      }
      groups.append(row);
    }
    py::dict roundsRow = runs ? Distribution(SummaryOf(statistics.Rounds())) : py::dict();
    roundsRow["point"] = point.Point;
    roundsRow["values"] = values;
    roundsRow["runs"] = runs;
    roundsRow["tied_for_most"] = statistics.TiedForMost();
    rounds.append(roundsRow);
    for (unsigned bit = 0; bit < std::size(StopRuleNames); ++bit) {
      py::dict row;
      row["point"] = point.Point;
      row["values"] = values;
      row["stopped_by"] = std::string(StopRuleNames[bit]);
      row["runs"] = statistics.StoppedBy(bit);
      row["share"] = runs ? static_cast<double>(statistics.StoppedBy(bit)) / runs : 0.0;
      stopped.append(row);
    }
  }
  py::dict summary;
  summary["groups"] = groups;
  summary["rounds"] = rounds;
  summary["stopped_by"] = stopped;
  summary["varied"] = table.Varied;
  return summary;
}

// How the module's keyword arguments name the options of a study in its messages.
StudyOptionNames PythonNames() {
  StudyOptionNames names;
  names.Runs = "runs";
  names.Seed = "seed";
  names.Vary = "vary";
  names.Design = "design=";
  names.DesignSeed = "design_seed";
  names.Order = "order";
  names.Seeds = "seeds";
  names.Strategies = "strategies";
  names.StrategiesExample = "[1, 6, 21, 41]";
  names.Mutants = "mutants";
  names.Method = "method";
  names.RoundsMethod = "method=\"rounds\"";
  names.RunsMethod = "method=\"runs\"";
  names.RoundsPerMix = "rounds_per_mix";
  names.Measures = "measures=True";
  names.StrategyCounts = "strategy_counts=True";
  names.KeepTrajectories = "trajectories=True or trajectories_output=FILE";
  names.Output = "output=";
  names.OutputFile = "output=FILE";
  names.TrajectoriesOutput = "trajectories_output=";
  names.Resume = "resume=True";
  names.Confirm = "give yes=True";
  names.InvasionCommand = "zantrel.invasion()";
  names.Variations = {"vary",
                      "entry of vary",
                      "\"FROM:TO\"",
                      "a range \"FROM:STEP:TO\"",
                      "design=\"lhs:N\", \"sobol:N\" or \"saltelli:N\"",
                      "a keyword argument such as benefit=3"};
  return names;
}

// What a study was asked to do, as the Python layer fills it.
struct PythonStudy {
  StudyRequest Request;
  int Jobs = 1;
  std::string Call;  // the call as its description names it
  // Replace files that the outputs name, which the module otherwise keeps.
  bool Overwrite = false;
};

// The first `size` bytes of a file, as a resumed study kept them.
std::string KeptBytes(const std::string& path, std::uint64_t size) {
  std::string text(size, '\0');
  std::ifstream in(path, std::ios::binary);
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
    throw StudyError("cannot read \"" + path + "\" to resume from it: " + std::strerror(errno));
  }
  return text;
}

// Calls the caller's function at every round of every run, on the run's thread under the GIL,
// with the run's point, number, seed and settings; keeps what it returns by job, so that the
// values are handed over in the study's order whatever thread ran them.
class RoundCalls {
 public:
  RoundCalls(const py::object& onRound, PythonSignals& signals, CancelToken& cancel)
      : onRound_(onRound), signals_(signals), cancel_(cancel) {}

  RunOutcome Run(const StudyPlan& plan, std::int64_t job) {
    const std::int64_t point = plan.PointOf(job);
    const ModelSettings settings = plan.Points.At(point);
    // Made and let go of only under the GIL, however the run ends.
    struct Held {
      py::object Context, Values;
      ~Held() {
        if (!Context) return;
        py::gil_scoped_acquire gil;
        Context = py::object();
        Values = py::object();
      }
    } held;
    RoundRecorder rounds([&](const RoundView& view) {
      const bool going = signals_.Poll([&] {
        if (!held.Context) {
          held.Values = py::list();
          held.Context =
              py::make_tuple(point, plan.RunOf(job), plan.SeedOf(job), Settings(point, settings));
        }
        py::reinterpret_borrow<py::list>(held.Values)
            .append(onRound_(held.Context, *RoundFields(view)));
      });
      if (!going) {
        cancel_.Request();
        throw std::runtime_error("stopped");
      }
    });
    RunOutcome outcome =
        RunSeeded(settings, plan.SeedOf(job), &rounds, plan.Trajectories, plan.Extras);
    py::gil_scoped_acquire gil;
    kept_[job] = held.Context ? held.Values : py::object(py::list());
    return outcome;
  }

  // With the GIL held: the values of the first `count` jobs of `jobs`, as (point, run, values).
  py::list Delivered(const StudyPlan& plan, const JobSequence& jobs, std::int64_t count) {
    py::list all;
    for (std::int64_t k = 0; k < count; ++k) {
      const std::int64_t job = jobs.Job(k);
      all.append(py::make_tuple(plan.PointOf(job), plan.RunOf(job), kept_.at(job)));
    }
    return all;
  }

  // With the GIL held, before the object is gone.
  void Release() {
    kept_.clear();
    settings_.clear();
  }

 private:
  // With the GIL held: a point's settings, made once.
  py::object Settings(std::int64_t point, const ModelSettings& settings) {
    auto found = settings_.find(point);
    if (found == settings_.end()) found = settings_.emplace(point, SettingTexts(settings)).first;
    return found->second;
  }

  const py::object& onRound_;
  PythonSignals& signals_;
  CancelToken& cancel_;
  std::map<std::int64_t, py::object> kept_;      // by job, under the GIL
  std::map<std::int64_t, py::object> settings_;  // by point, under the GIL
};

// A batch or a sweep run on `jobs` threads of this process with the GIL released, its rows
// written into the study's files as the command line writes them when they are named, and
// resumed from them when asked to. Its rows and trajectories as the CSV texts that the command
// line writes, with those resumed, and its summaries. An exception (Ctrl-C, one raised in the
// caller's function, a failed run or write) ends it after the runs under way; what was done
// until then is returned all the same, with the exception, so that nothing finished is lost.
py::dict RunStudyFromPython(const PythonStudy& python, const py::object& onRound,
                            const py::object& progress) {
  const StudyRequest& request = python.Request;
  const RequestedStudy requested = StudyOf(request);
  const StudyDefinition& study = requested.Definition;
  const std::unique_ptr<StudySession> made = SessionOf(requested);
  StudySession& session = *made;
  outputs::StudyOutputNames names = outputs::OutputNamesOf(request);
  if (!python.Overwrite)
    names.KeepExisting =
        "give resume=True to continue the study it holds, or "
        "overwrite=True to replace it";
  outputs::StudyOutputs outputs(
      names, session, request.Resume, requested.Seed,
      outputs::StudyDescriber{
          &request, &requested,
          outputs::ProvenanceOf("zantrel (Python)", Version(), {}, python.Call)});
  std::optional<std::uint64_t> seed = requested.Seed;
  if (!seed) seed = outputs.ResumedSeed();
  const bool drawn = !seed;
  session.SetSeed(seed ? *seed : FirstSeedThatFits(session.SeedSpan(), [] {
    return SeedFromSystem("give one with seed=");
  }));
  CheckFirstSeed(requested, session.Seed());

  std::string rows = outputs.RowsKept() ? KeptBytes(request.Output, outputs.RowsKept())
                                        : session.Columns().Header() + '\n';
  std::string trajectoryLines =
      outputs.TrajectoriesKept() ? KeptBytes(request.TrajectoriesOutput, outputs.TrajectoriesKept())
                                 : TrajectoryHeader(study.Sweep, study.Extras) + '\n';
  outputs.Open(session);
  const StudySession::Sink files = outputs.Sink();

  PythonSignals signals;
  CancelToken cancel;
  std::optional<RoundCalls> rounds;
  if (!onRound.is_none()) rounds.emplace(onRound, signals, cancel);
  const StudyPlan plan = session.Plan();
  const JobSequence remaining = session.Remaining();
  const std::int64_t total = remaining.Count;
  if (!progress.is_none()) {
    if (study.SampledRounds) {
      progress(total, 0, "rounds");
    } else {
      progress(total, 0);
    }
  }
  std::int64_t shown = 0;
  std::optional<std::pair<std::string, std::string>> failure;  // an exception of C++: kind, text
  {
    py::gil_scoped_release release;
    try {
      session.Run(
          StudySession::Threads(python.Jobs),
          {[&](const std::string& row) {
             files.Row(row);
             rows += row;
           },
           [&](const std::string& lines) {
             files.Trajectory(lines);
             trajectoryLines += lines;
           }},
          [&](std::int64_t finished) {
            const bool going = signals.Poll([&] {
              if (progress.is_none() || finished == shown) return;
              progress(total, finished);
              shown = finished;
            });
            if (!going) cancel.Request();
          },
          &cancel,
          rounds ? [&](const StudyPlan& at, std::int64_t job) { return rounds->Run(at, job); }
                 : std::function<RunOutcome(const StudyPlan&, std::int64_t)>());
    } catch (const StudyCancelled&) {
    } catch (const ThreadStartError& refused) {
      failure.emplace("RuntimeError", MessageText(JobsRefusal("jobs=", refused.Asked(),
                                                              refused.Started(), refused.what())));
    } catch (const std::exception& error) {
      // A run stopped by an exception kept from Python is that exception, not a failure.
      if (!signals.Raised()) {
        const bool bad = dynamic_cast<const StudyError*>(&error) != nullptr ||
                         dynamic_cast<const outputs::UsageError*>(&error) != nullptr;
        failure.emplace(bad ? "ValueError" : "RuntimeError", MessageText(error.what()));
      }
    }
    try {
      outputs.Close();
    } catch (const std::exception& error) {
      if (!failure) failure.emplace("RuntimeError", MessageText(error.what()));
    }
  }

  const std::int64_t delivered = session.Delivered();
  const bool complete = delivered == total && !failure && !signals.Raised();
  if (complete && !progress.is_none() && shown != delivered) progress(total, delivered);
  py::dict result;
  result["rows"] = rows;
  result["trajectories"] = study.Trajectories ? py::object(py::str(trajectoryLines)) : py::none();
  result["seed"] = session.Seed();
  result["seed_drawn"] = drawn;
  result["runs"] = study.Runs;
  result["points"] = session.Grid().Count();
  result["resumed"] = session.Done();
  result["summary_text"] = session.SummaryText();
  // Sampled rounds end no run: what they tell is the invasion's tables alone.
  const std::vector<PointSummary> summaries =
      study.SampledRounds ? std::vector<PointSummary>() : session.Summaries();
  result["summary"] = LongSummary(summaries);
  result["summary_wide"] =
      study.Sweep ? SweepSummary(summaries) : BatchSummary(summaries.front().Statistics);
  result["sampled_rounds"] = study.SampledRounds;
  result["measures"] =
      rounds ? py::object(rounds->Delivered(plan, remaining, delivered)) : py::none();
  if (rounds) rounds->Release();
  result["complete"] = complete;
  result["kept"] =
      MessageText(outputs.KeptText(session, delivered, "the same call with resume=True"));
  result["raised"] = signals.TakeKept();
  result["failure"] = failure ? py::object(py::make_tuple(failure->first, failure->second))
                              : py::object(py::none());
  return result;
}

// Reads every row of the study CSVs `paths` with the library's reader, in the order of the files,
// handing each to `take` with its file.
void ReadStudyFiles(const std::vector<std::string>& paths,
                    const std::function<void(const std::string&, const StudyRow&)>& take) {
  for (const std::string& path : paths) {
    StudyFile file(path, "study CSV");
    ReadStudyRows(file.Stream(), path, [&](const StudyRow& row) { take(path, row); });
  }
}

// Study CSVs read and checked by the library's reader; the rows written again by the library's
// row writer in the common layout, in the study's order (point, run), with the runs that the
// files leave out or hold twice. Rows already in that order (one file of a study, or its parts
// given in order) are written as they are read, holding no row; others are read a second time
// and sorted, holding every row (about 300 bytes each) for as long as that takes.
py::dict ReadStudy(const std::vector<std::string>& paths) {
  StudyKind kind;
  StudyCoverage coverage;
  StudyColumns columns{};
  std::string text = columns.Header() + '\n';
  std::int64_t rows = 0;
  bool ordered = true;
  // The optional settings some row holds at another value than the default: their columns are
  // written too.
  std::vector<bool> optional(OptionalSettingColumns.size(), false);
  bool anyOptional = false;
  // Rows of a study of independent seeds keep their columns seeds and first_seed; one table
  // holds rows of one rule.
  std::optional<bool> independent;
  {
    py::gil_scoped_release release;
    std::pair<std::int64_t, std::int64_t> last{-1, -1};
    std::optional<std::string> firstPath;
    ReadStudyFiles(paths, [&](const std::string& path, const StudyRow& row) {
      kind.Check(path, row, "read_study");
      // Rows of sampled rounds have columns of their own.
      const bool sampled = row.Outcome.Sampled.has_value();
      if (!firstPath) {
        firstPath = path;
        columns.SampledRounds = sampled;
        text = columns.Header() + '\n';
      } else if (sampled != columns.SampledRounds) {
        throw StudyError("\"" + path + "\" holds " + (sampled ? "sampled rounds" : "runs") +
                         " but \"" + *firstPath + "\" " + (sampled ? "runs" : "sampled rounds") +
                         ": read_study the CSVs of each apart");
      }
      coverage.Add(path, row);
      ++rows;
      const std::pair<std::int64_t, std::int64_t> at{row.Point, row.Run};
      ordered = ordered && last < at;
      last = at;
      for (std::size_t k = 0; k < OptionalSettingColumns.size(); ++k) {
        if (!optional[k] && DiffersFromDefault(row.Study->Settings, OptionalSettingColumns[k])) {
          optional[k] = true;
          anyOptional = true;
        }
      }
      if (!independent) independent = row.IndependentFrom.has_value();
      if (*independent != row.IndependentFrom.has_value()) {
        throw StudyError("\"" + path + "\" holds rows of common and of independent seeds: " +
                         "read_study them apart");
      }
      anyOptional = anyOptional || *independent;
      if (ordered && !anyOptional) {
        text += columns.Row(row.Point, row.Study->Settings, row.Run, row.Outcome);
      }
    });
    if (!ordered || anyOptional) {
      for (std::size_t k = 0; k < OptionalSettingColumns.size(); ++k) {
        if (optional[k]) columns.Optional.emplace_back(OptionalSettingColumns[k]);
      }
      if (independent && *independent) columns.IndependentFrom = 0;
      text = columns.Header() + '\n';
      const auto write = [&](const StudyRow& row) {
        if (row.IndependentFrom) columns.IndependentFrom = row.IndependentFrom;
        text += columns.Row(row.Point, row.Study->Settings, row.Run, row.Outcome);
      };
      if (ordered) {
        ReadStudyFiles(paths, [&](const std::string&, const StudyRow& row) { write(row); });
      } else {
        // In the study's order, whatever the order of the files: shards interleave their runs.
        std::vector<StudyRow> read;
        read.reserve(static_cast<std::size_t>(rows));
        ReadStudyFiles(paths,
                       [&](const std::string&, const StudyRow& row) { read.push_back(row); });
        std::stable_sort(read.begin(), read.end(), [](const StudyRow& a, const StudyRow& b) {
          return a.Point != b.Point ? a.Point < b.Point : a.Run < b.Run;
        });
        for (const StudyRow& row : read) write(row);
      }
    }
  }
  if (rows == 0) throw StudyError("no rows in " + Plural(paths.size(), "study CSV"));
  py::dict result;
  // As bytes, which pandas parses as they are, rather than a copy as a Python string.
  result["rows"] = py::bytes(text);
  text = {};
  result["sweep"] = kind.Sweep();
  py::list problems;
  for (const std::string& problem : coverage.Problems()) problems.append(MessageText(problem));
  result["problems"] = problems;
  return result;
}

}  // namespace

void AddStudyFunctions(py::module_& module) {
  module.def(
      "run_study",
      [](const std::string& kind, std::vector<SettingAssignment> fixed,
         std::vector<std::string> varied, std::optional<std::string> experimentText,
         std::string experimentName, std::optional<std::string> runs,
         std::optional<std::string> seed, int jobs, bool trajectories, bool measures,
         bool strategyCounts, std::string output, std::string trajectoriesOutput, bool resume,
         const py::object& onRound, const py::object& progress, std::optional<std::string> design,
         std::optional<std::string> designSeed, std::optional<std::string> order, bool yes,
         std::optional<std::string> strategies, std::optional<std::string> mutants,
         std::optional<std::string> method, std::optional<std::string> roundsPerMix,
         std::optional<std::string> seeds, std::string call, bool overwrite) {
        PythonStudy study;
        StudyRequest& request = study.Request;
        request.Kind = kind == "batch"   ? KindOfStudy::Batch
                       : kind == "sweep" ? KindOfStudy::Sweep
                                         : KindOfStudy::Invasion;
        if (experimentText) request.File = ParseExperiment(*experimentText, experimentName);
        request.Fixed = std::move(fixed);
        request.Varied = std::move(varied);
        request.Design = std::move(design);
        request.DesignSeed = std::move(designSeed);
        request.Order = std::move(order);
        request.Seeds = std::move(seeds);
        request.Strategies = std::move(strategies);
        request.Mutants = std::move(mutants);
        request.Method = std::move(method);
        request.RoundsPerMix = std::move(roundsPerMix);
        request.Runs = std::move(runs);
        request.Seed = std::move(seed);
        request.Trajectories = trajectories;
        request.Extras = {measures, strategyCounts};
        request.Output = std::move(output);
        request.TrajectoriesOutput = std::move(trajectoriesOutput);
        request.Resume = resume;
        request.Yes = yes;
        request.Names = PythonNames();
        study.Jobs = jobs;
        study.Call = std::move(call);
        study.Overwrite = overwrite;
        return RunStudyFromPython(study, onRound, progress);
      },
      py::arg("kind"), py::arg("fixed"), py::arg("varied"), py::arg("experiment_text"),
      py::arg("experiment_name"), py::arg("runs"), py::arg("seed"), py::arg("jobs"),
      py::arg("trajectories"), py::arg("measures"), py::arg("strategy_counts"), py::arg("output"),
      py::arg("trajectories_output"), py::arg("resume"), py::arg("on_round"), py::arg("progress"),
      py::arg("design") = py::none(), py::arg("design_seed") = py::none(),
      py::arg("order") = py::none(), py::arg("yes") = false, py::arg("strategies") = py::none(),
      py::arg("mutants") = py::none(), py::arg("method") = py::none(),
      py::arg("rounds_per_mix") = py::none(), py::arg("seeds") = py::none(), py::arg("call") = "",
      py::arg("overwrite") = false,
      "Runs a batch, a sweep or an invasion study; its rows, trajectories and summaries as a "
      "dict, and the exception that ended it early, if any.");
  module.def("read_study", &ReadStudy, py::arg("paths"),
             "Reads study CSVs with the library's reader; their rows as the CSV text and the runs "
             "missing or doubled.");
}

}  // namespace zantrel::python
