#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model_settings.hpp"
#include "plot_request.hpp"
#include "record_sorter.hpp"
#include "strategy.hpp"
#include "study_figure.hpp"
#include "study_inputs.hpp"

namespace zantrel::studies {

// The format of a figure file, from its name's extension; `option` names the option in the
// message. Throws StudyError for any other extension.
figure::Format FigureFormat(const std::string& path, const std::string& option);

// A group by its name in the summaries ("NonCoop", "C_Alt 2.5", ..., "I_Alt 10.0") or as g1..g9.
// Throws StudyError naming the valid names.
int ParseGroup(const std::string& text);

// Reads the study CSVs, and the trajectory CSV when one is named, from `inputs`, and computes the
// figure: for a batch (or a single point of a sweep) the group counts over the rounds, the final
// counts and how the runs ended; for a sweep the outcome against one varied setting, in a panel
// per value of a second one or as a heat map, a setting of more values than a figure draws one
// by one drawn in ranges (see MostAxisValues). The files are streamed, and the rows kept by point
// in memory up to a bound and beyond it in `scratch`: what is kept grows with the rounds, the
// number of agents and the values drawn, not with the points or the runs. The trajectory CSV
// must list the runs in the order of the study CSVs as given, and each run's rounds must match
// its row. Throws StudyError (CsvError with file and line) for input that does not fit. Parts of
// a study that are missing or given twice (see StudyCoverage) are added to `coverageProblems`
// when it is given.
figure::StudyFigure StudyFigureOf(const PlotRequest& request, StudyInputs& inputs,
                                  std::vector<std::string>* coverageProblems = nullptr,
                                  const ScratchStreams& scratch = {});

}  // namespace zantrel::studies
