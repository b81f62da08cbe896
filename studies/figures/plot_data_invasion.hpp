#pragma once

#include <optional>
#include <vector>

#include "study_figure.hpp"
#include "summary_table.hpp"

namespace zantrel::studies {

// The figure of an invasion study's points, in their order: its diagram and stationary shares;
// none when the points are not an invasion study's.
std::optional<figure::StudyFigure> InvasionFigureOf(const std::vector<PointSummary>& points);

}  // namespace zantrel::studies
