#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record_sorter.hpp"
#include "sobol_indices.hpp"
#include "study_inputs.hpp"

namespace zantrel::studies {

// What `sensitivity` is asked for.
// How the user of a front end writes the options of a sensitivity study, for its messages.
struct SensitivityOptionNames {
  std::string Outcome = "--outcome";
  std::string Trajectories = "--trajectories";  // the option that gives the trajectory CSV
  std::string Measures = "--measures";          // what writes measures into the trajectories
};

struct SensitivityRequest {
  std::vector<std::string> StudyPaths;  // the CSVs of a Saltelli design's sweep, or its shards
  std::string TrajectoriesPath;         // written with --measures: adds their final values
  // The outcomes, each once: a group (NonCoop, "C_Alt 10.0", g5: the share of runs it won),
  // "rounds" (the rounds run), or a measure (given_total, payoff_g5, ...). Empty: every one.
  std::vector<std::string> Outcomes;
  SensitivityOptionNames Names;
};

// The indices of one outcome: of the settings in the design's order.
struct OutcomeSensitivity {
  std::string Outcome;
  SobolIndices Indices;
};

struct SensitivityResult {
  std::string Description;            // the study's fixed settings
  std::string Ranges;                 // "varied: benefit 1.02 to 2.98; ...", over its points
  std::vector<std::string> Settings;  // the varied ones, in the design's order
  std::int64_t BasePoints = 0;
  std::int64_t Points = 0;
  std::int64_t Runs = 0;                      // in all
  std::vector<OutcomeSensitivity> Outcomes;   // those with a variance
  std::vector<std::string> Constant;          // asked for or all, but the same at every point
  std::vector<std::string> CoverageProblems;  // runs missing or given twice
  // The base points took independent seeds: their bootstrap, which takes them for independent
  // draws, gives intervals only then (else Low and High are NaN).
  bool IndependentSeeds = false;
};

// Reads the study CSVs of a sweep run with --design saltelli:N (its point and setting columns
// tell the design's structure: which setting each block's A_B^i points take from B) and
// estimates, for each outcome, its mean over each point's runs and from those the Sobol indices
// (EstimateSobolIndices). What is kept grows with the points, not the runs. Throws StudyError
// (CsvError with file and line) for rows that are not of one Saltelli design, or an unknown
// outcome.
// The check for runs missing or doubled keeps the rows beyond what memory holds in `scratch`.
SensitivityResult SensitivityOf(const SensitivityRequest& request, StudyInputs& inputs,
                                const ScratchStreams& scratch = {});

// The indices as a table to print, and as a CSV: outcome,setting,first,first_low,first_high,
// total,total_low,total_high,variance.
std::string SensitivityTableText(const SensitivityResult& result);
std::string SensitivityCsvText(const SensitivityResult& result);

}  // namespace zantrel::studies
