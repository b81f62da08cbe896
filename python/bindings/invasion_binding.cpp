#include "invasion_binding.hpp"

#include <pybind11/stl.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "experiment_file.hpp"
#include "invasion_design.hpp"
#include "invasion_table.hpp"
#include "outcome_reader.hpp"
#include "study_summaries.hpp"
#include "text_fields.hpp"

namespace zantrel::python {

namespace py = pybind11;
using namespace zantrel::studies;

namespace {

// The sweep that an invasion study is, as run_study takes it: its fixed settings, its one
// varied setting as the text --vary reads, and the runs and seed an experiment file gives.
py::dict InvasionStudyDesign(const std::vector<SettingAssignment>& fixed,
                             const std::optional<std::string>& strategies,
                             std::optional<int> mutants,
                             const std::optional<std::string>& experimentText,
                             const std::string& experimentName) {
  StudyDesign given;
  given.Fixed = fixed;
  std::optional<Experiment> experiment;
  if (experimentText) experiment = ParseExperiment(*experimentText, experimentName);
  InvasionSetup setup;
  if (strategies) {
    setup.Strategies = ParseStrategyList(*strategies, "strategies");
  } else if (experiment && experiment->InvasionStrategies) {
    setup.Strategies = ParseStrategyList(*experiment->InvasionStrategies, "strategies");
  } else {
    throw StudyError("strategies is required: which strategies invade each other ([1, 6, 21, 41])");
  }
  if (mutants) {
    setup.Mutants = *mutants;
  } else if (experiment && experiment->InvasionMutants) {
    setup.Mutants = ParsePositive(*experiment->InvasionMutants, "mutants");
  }
  const StudyDesign design =
      InvasionDesign(experiment ? OverrideDesign(experiment->Design, given) : given, setup);
  std::vector<std::string> varied;
  for (const Variation& variation : design.Varied) {
    std::string text = variation.Name + "=";
    for (std::size_t k = 0; k < variation.Values.size(); ++k) {
      text += (k ? "," : "") + variation.Values[k];
    }
    varied.push_back(text);
  }
  py::dict result;
  result["fixed"] = design.Fixed;
  result["varied"] = varied;
  result["runs"] = experiment ? py::cast(experiment->Runs) : py::none();
  result["seed"] = experiment ? py::cast(experiment->Seed) : py::none();
  return result;
}

// The tables of the rows of a study CSV when they are an invasion study's: one row per ordered
// pair and the stationary shares, as lists of dicts; None for any other study.
py::object InvasionTables(const std::string& rowsText) {
  StudySummaries summaries;
  std::istringstream in(rowsText);
  ReadStudyRows(in, "the rows", [&](const StudyRow& row) { summaries.Add("the rows", row); });
  const auto table = InvasionTableIfAny(summaries.SortedPoints());
  if (!table) return py::none();
  py::list pairs;
  for (const InvasionRow& row : table->Rows) {
    py::dict pair;
    pair["resident"] = "s" + std::to_string(row.Resident);
    pair["mutant"] = "s" + std::to_string(row.Mutant);
    pair["runs"] = row.Runs;
    pair["fixed"] = row.Fixed;
    pair["lost"] = row.Lost;
    pair["undecided"] = row.Undecided;
    pair["rho"] = row.Fixation.Share;
    pair["rho low"] = row.Fixation.Low;
    pair["rho high"] = row.Fixation.High;
    pair["rho N"] = row.Relative;
    pair["rho N low"] = row.RelativeLow;
    pair["rho N high"] = row.RelativeHigh;
    const RoundsWonSummary& rounds = row.RoundsToFixation;
    const py::object none = py::none();
    pair["rounds to fixation"] = rounds.Runs ? py::cast(rounds.Mean) : none;
    pair["rounds q1"] = rounds.Runs ? py::cast(rounds.Q1) : none;
    pair["rounds q2"] = rounds.Runs ? py::cast(rounds.Q2) : none;
    pair["rounds q3"] = rounds.Runs ? py::cast(rounds.Q3) : none;
    pairs.append(pair);
  }
  py::list stationary;
  for (const StationaryShare& share : table->Stationary) {
    py::dict row;
    row["strategy"] = "s" + std::to_string(share.Strategy);
    row["share"] = share.Share;
    row["low"] = share.Low;
    row["high"] = share.High;
    stationary.append(row);
  }
  py::dict result;
  result["pairs"] = pairs;
  result["stationary"] = stationary;
  result["stationary_note"] = !table->Complete ? "it needs runs of every ordered pair"
                              : !table->Unique ? "no unique distribution"
                                               : "";
  result["resamples"] = table->Resamples;
  result["bootstrap_seed"] = table->BootstrapSeed;
  result["agents"] = table->Agents;
  result["mutants"] = table->Mutants;
  result["warnings"] = table->Warnings;
  result["summary_text"] = InvasionTableText(*table);
  return result;
}

}  // namespace

void AddInvasionFunctions(py::module_& module) {
  module.def("invasion_design", &InvasionStudyDesign, py::arg("fixed"), py::arg("strategies"),
             py::arg("mutants"), py::arg("experiment_text"), py::arg("experiment_name"),
             "The sweep that an invasion study runs: fixed settings, varied texts, runs, seed.");
  module.def("invasion_tables", &InvasionTables, py::arg("rows"),
             "The pairs and stationary shares of an invasion study's rows; None for another "
             "study.");
}

}  // namespace zantrel::python
