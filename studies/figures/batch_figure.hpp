#pragma once

#include "study_figure.hpp"
#include "study_reading.hpp"

namespace zantrel::studies {

// The figure of one point (a batch, or a single point of a sweep): its group counts over the
// rounds when the trajectories were read, with the measure drawn, the final counts and how the
// runs ended.
void BatchFigureOf(const StudyReading& reading, const PointData& point,
                   figure::StudyFigure& result);

}  // namespace zantrel::studies
