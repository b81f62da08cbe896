#pragma once

#include <string>
#include <vector>

#include "study_figure.hpp"
#include "study_reading.hpp"

namespace zantrel::studies {

// The values of a varied setting in the order the figure shows them: by number when all are
// numbers, else in the order of the points.
struct SweepAxis {
  std::string Name;
  std::vector<std::string> Values;
  std::vector<double> Positions;
  bool Categorical = false;

  std::size_t IndexOf(const std::string& value) const {
    return static_cast<std::size_t>(std::find(Values.begin(), Values.end(), value) -
                                    Values.begin());
  }
};

// The axis of the setting `name` over `points`.
SweepAxis AxisOf(const std::string& name, const std::vector<const PointData*>& points);

// The figure of a sweep's points against its first varied setting, in a panel per value of the
// second; or, with a group to draw, the heat map of the share of runs it won over both.
void SweepFigureOf(const StudyReading& reading, const std::vector<const PointData*>& points,
                   const std::vector<std::string>& varied, figure::StudyFigure& result);

}  // namespace zantrel::studies
