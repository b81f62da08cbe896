/*
 * Turns the CSV text of a study into Python lists and dicts of its invasion table. The rows pass
 * one by one into StudySummaries, whose sorted points decide whether there is such a table at all;
 * from it come one dict per pair, one per stationary share, and the facts about the whole table
 * beside them. The dicts of pairs have two shapes, chosen by the table's Sampled flag, and a
 * caller can tell them apart by the result's method entry.
 */
#include "invasion_binding.hpp"

#include <pybind11/stl.h>

#include <sstream>
#include <string>

#include "invasion_table.hpp"
#include "outcome_reader.hpp"
#include "study_summaries.hpp"

namespace zantrel::python {

namespace py = pybind11;
using namespace zantrel::studies;

namespace {

// The tables of the rows of a study CSV when they are an invasion study's: one row per ordered
// pair and the stationary shares, as lists of dicts; None for any other study.
py::object InvasionTables(const std::string& rowsText) {
  StudySummaries summaries;
  std::istringstream in(rowsText);
  ReadStudyRows(in, "the rows", [&](const StudyRow& row) { summaries.Add("the rows", row); });
  // The points may be asked for only now, since the summaries are complete once the last row has
  // been added.
  const auto table = InvasionTableIfAny(summaries.SortedPoints());
  if (!table) return py::none();
  py::list pairs;
  const py::object none = py::none();
  for (const InvasionRow& row : table->Rows) {
    py::dict pair;
    // Strategies by their ids, which sort and select as numbers, and by their names.
    pair["resident"] = row.Resident;
    pair["mutant"] = row.Mutant;
    pair["resident_name"] = StrategyLabel(row.Resident);
    pair["mutant_name"] = StrategyLabel(row.Mutant);
    // Pairs of a sampled table leave here early, without the keys for runs, fixed, lost, undecided
    // and rounds to fixation.
    if (table->Sampled) {
      // The pair's rounds, shared by both directions; NaN where a mix has none.
      const bool estimated = row.MixesMissing == 0;
      pair["rounds"] = row.Rounds;
      // One missing mix turns all six estimates into None, while rounds keeps its value. The cast
      // is needed because a plain double and a Python object have no common type for the
      // conditional.
      pair["rho"] = estimated ? py::cast(row.Fixation.Share) : none;
      pair["rho_low"] = estimated ? py::cast(row.Fixation.Low) : none;
      pair["rho_high"] = estimated ? py::cast(row.Fixation.High) : none;
      pair["rho_n"] = estimated ? py::cast(row.Relative) : none;
      pair["rho_n_low"] = estimated ? py::cast(row.RelativeLow) : none;
      pair["rho_n_high"] = estimated ? py::cast(row.RelativeHigh) : none;
      pairs.append(pair);
      continue;
    }
    pair["runs"] = row.Runs;
    pair["fixed"] = row.Fixed;
    pair["lost"] = row.Lost;
    pair["undecided"] = row.Undecided;
    pair["rho"] = row.Fixation.Share;
    pair["rho_low"] = row.Fixation.Low;
    pair["rho_high"] = row.Fixation.High;
    pair["rho_n"] = row.Relative;
    pair["rho_n_low"] = row.RelativeLow;
    pair["rho_n_high"] = row.RelativeHigh;
    const RoundsWonSummary& rounds = row.RoundsToFixation;
    // With no runs to summarise, the mean and the quartiles become None, so that Python cannot
    // take a number drawn from nothing for a result.
    pair["rounds_to_fixation_mean"] = rounds.Runs ? py::cast(rounds.Mean) : none;
    pair["rounds_to_fixation_q1"] = rounds.Runs ? py::cast(rounds.Q1) : none;
    pair["rounds_to_fixation_q2"] = rounds.Runs ? py::cast(rounds.Q2) : none;
    pair["rounds_to_fixation_q3"] = rounds.Runs ? py::cast(rounds.Q3) : none;
    pairs.append(pair);
  }
  py::list stationary;
  for (const StationaryShare& share : table->Stationary) {
    py::dict row;
    row["strategy"] = share.Strategy;
    row["name"] = StrategyLabel(share.Strategy);
    row["share"] = share.Share;
    row["low"] = share.Low;
    row["high"] = share.High;
    stationary.append(row);
  }
  py::dict result;
  result["pairs"] = pairs;
  result["stationary"] = stationary;
  result["method"] = table->Sampled ? "rounds" : "runs";
  // Completeness is tested before uniqueness: a table that is neither complete nor unique reports
  // the data it lacks. The note is empty only when the table is both.
  result["stationary_note"] = !table->Complete
                                  ? (table->Sampled ? "it needs rounds at every mix of every pair"
                                                    : "it needs runs of every ordered pair")
                              : !table->Unique ? "no unique distribution"
                                               : "";
  result["intervals"] = table->Intervals;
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
  // The argument is the text of the CSV, not a path. A StudyError thrown on the way reaches Python
  // as a ValueError through the translator that the module registers.
  module.def("invasion_tables", &InvasionTables, py::arg("rows"),
             "The pairs and stationary shares of an invasion study's rows; None for another "
             "study.");
}

}  // namespace zantrel::python
