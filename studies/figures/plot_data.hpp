#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model_settings.hpp"
#include "strategy.hpp"
#include "study_figure.hpp"
#include "study_inputs.hpp"

namespace zantrel::studies {

// What `plot` is asked to draw.
struct PlotRequest {
  std::vector<std::string> StudyPaths;   // study CSVs, read in this order
  std::string TrajectoriesPath;          // none when empty
  std::string Measure;                   // a column of the trajectories to draw; none when empty
  std::optional<int> HeatMapGroup;       // 1..9: a heat map of the share of runs it won
  std::vector<SettingAssignment> Where;  // keeps the sweep's points with these settings
};

// What `plot` draws, and where.
struct PlotOptions {
  PlotRequest Request;
  std::string OutputPath;            // .svg or .png
  std::optional<int> Width, Height;  // the figure's default size when absent
};

// The smallest and largest width and height of a figure.
inline constexpr int MinFigureSide = 200;
inline constexpr int MaxFigureSide = 8000;

// The most rounds of a trajectory that can be drawn: every round keeps a histogram per group.
inline constexpr int MaxTrajectoryRound = 5000;

// The format of a figure file, from its name's extension; `option` names the option in the
// message. Throws StudyError for any other extension.
figure::Format FigureFormat(const std::string& path, const std::string& option);

// A group by its name in the summaries ("NonCoop", "C_Alt 2.5", ..., "I_Alt 10.0") or as g1..g9.
// Throws StudyError naming the valid names.
int ParseGroup(const std::string& text);

// Reads the study CSVs, and the trajectory CSV when one is named, from `inputs`, and computes the
// figure: for a
// batch (or a single point of a sweep) the group counts over the rounds, the final counts and how
// the runs ended; for a sweep the outcome against one varied setting, in a panel per value of a
// second one or as a heat map. The files are streamed: what is kept grows with the points, the
// rounds, the number of agents and the gaps between the seeds read (none for a whole study,
// however its parts come); only the check for missing or doubled parts (StudyCoverage) keeps a
// few bytes per run. The trajectory CSV must list the runs in
// the order of the study CSVs as given, and each run's rounds must match its row. Throws
// StudyError (CsvError with file and line) for input that does not fit. Parts of a study that are
// missing or given twice (see StudyCoverage) are added to `coverageProblems` when it is given.
// "benefit 1 to 1.6 (7 values); update truncation, moran (2 values)": the values that the points
// hold of each of `varied`.
std::string VariedRanges(const std::vector<const ModelSettings*>& points,
                         const std::vector<std::string>& varied);

figure::StudyFigure StudyFigureOf(const PlotRequest& request, StudyInputs& inputs,
                                  std::vector<std::string>* coverageProblems = nullptr);

}  // namespace zantrel::studies
