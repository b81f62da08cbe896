/*
 * Works out numbers and sizes for the figures without drawing anything. DefaultFigureSize takes
 * its grid from PanelGridOf for sweeps of several panels and for sensitivity figures, so a change
 * to the grid also changes those sizes.
 */
#include "figure_layout.hpp"

#include <algorithm>
#include <cmath>

namespace zantrel::figure {

double NiceStep(double range, int ticks) {
  if (range <= 0) return 1;
  // Range 730 with 5 ticks gives raw 146 and power 100; 1 * 100 is too small, so the step is 200.
  const double raw = range / ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= raw) return factor * power;
  }
  return 10 * power;
}

double AxisEnd(double low, double high) {
  return high + (high - low) * AxisHeadroom;
}

PanelGrid PanelGridOf(int panels) {
  const int columns = std::clamp(panels, 1, 5);
  // Rounds the rows up: 7 panels take 5 columns and (7 + 4) / 5 = 2 rows; zero panels still get
  // one cell.
  return {columns, (std::max(panels, 1) + columns - 1) / columns};
}

FigureSize DefaultFigureSize(const StudyFigure& figure) {
  switch (figure.Type) {
    case Kind::Batch:
      return figure.Batch.Trajectories ? FigureSize{1500, 1050} : FigureSize{1500, 620};
    case Kind::Sweep: {
      const auto count = static_cast<int>(figure.Panels.size());
      if (count <= 1) return {1500, 650};
      const PanelGrid grid = PanelGridOf(count);
      return {std::max(1500, 380 * grid.Columns), 130 + 640 * grid.Rows};
    }
    case Kind::HeatMap:
      return {1100, 850};
    case Kind::Run:
      return {1500, 1050};
    case Kind::Invasion:
      return {1500, 820};
    case Kind::Sensitivity: {
      const PanelGrid grid = PanelGridOf(static_cast<int>(figure.Sensitivity.size()));
      return {std::max(900, 360 * grid.Columns), 150 + 400 * grid.Rows};
    }
  }
  return {1500, 1000};
}

Rgb ShareColor(Rgb full, double share) {
  // Tested first because clamp would let a NaN through to lround.
  if (std::isnan(share)) return NoRunsColor;
  const double t = std::clamp(share / 100.0, 0.0, 1.0);
  const auto mix = [t](int from, int to) {
    return static_cast<int>(std::lround(from + (to - from) * t));
  };
  return {mix(255, full.Red), mix(255, full.Green), mix(255, full.Blue)};
}

}  // namespace zantrel::figure
