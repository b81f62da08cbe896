#pragma once

#include "sensitivity_study.hpp"
#include "study_figure.hpp"

namespace zantrel::studies {

// The figure of a sensitivity study: a panel per outcome with each setting's two indices as bars
// and their intervals.
figure::StudyFigure SensitivityFigure(const SensitivityResult& result);

}  // namespace zantrel::studies
