#pragma once

#include <string>

#include "study_figure.hpp"

namespace zantrel::web {

// A run's figure (figure::Kind::Run) or a sweep's (Kind::Sweep; "kind" says which, "other" for
// any other, which the page does not draw) as JSON for page/run_figure.js, with the axis steps and
// ends that the study figures take (figure_layout) and the groups' colours of the charts, so
// that the page draws what `run --plot` draws and decides none of it itself. `step`: the rounds
// between two points of a run's lines, where a longer gap breaks them.
std::string FigureJsonText(const figure::StudyFigure& figure, int step = 1);

}  // namespace zantrel::web
