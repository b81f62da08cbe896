#pragma once

#include <string>

#include "study_request.hpp"

namespace zantrel::studies {

// A sweep written down as a TOML file:
//
//   scenario = "C/I_Alt"      # or start = "1:60,21:40"
//   rounds = 50
//   runs = 200
//   seed = 1
//   [set]                     # fixed settings
//   stop = "uniform-group"
//   [[vary]]                  # one table per varied setting, in grid order
//   name = "benefit"
//   from = 1
//   step = 0.25
//   to = 4                    # or: values = [1, 1.5, 2]
//
// or, for a design over intervals, design = "lhs:100" (sobol:N, saltelli:N) at the top, with
// design_seed = 7 and order = "interleaved" if wanted, and each [[vary]] table with from and to
// alone.
//
// Numbers may be written as TOML numbers or, to keep a decimal text exactly as typed, as strings.
// An invasion study's file has, instead of [[vary]], a table
//
//   [invasion]
//   strategies = [1, 6, 21, 41]
//   mutants = 1

// Parses the text of an experiment file; `name` names it in messages. Throws StudyError naming
// the file and line of what it cannot use. (Reading the file is the front end's.) The text of a
// study's description (the JSON beside a study's CSV) gives the experiment it holds, which makes
// the study again.
Experiment ParseExperiment(const std::string& text, const std::string& name);

}  // namespace zantrel::studies
