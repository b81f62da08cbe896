#pragma once

#include "study_figure.hpp"

// The layout of the study figures that needs no drawing code: axis steps, the grid of a sweep's
// panels, the default sizes, the heights of the title, legend and caption lines and the colours
// of a heat map. The drawing code only places what these decide.
namespace zantrel::figure {

inline constexpr int TitleHeight = 34;
inline constexpr int LegendHeight = 26;
inline constexpr int CaptionLineHeight = 18;

// The value axes reach this share of their range past their largest value, so that a line or a
// box at that value (every agent, every run) is drawn clear of the chart's border. Their ticks
// are those of the range without it.
inline constexpr double AxisHeadroom = 0.04;
double AxisEnd(double low, double high);

// The pixel sizes a title line is tried at, from the largest down: a title too wide at the
// smallest is wrapped into more lines at that size.
inline constexpr int TitleLargestPixels = 15;
inline constexpr int TitleSmallestPixels = 11;
inline constexpr int TitleLineHeight = 17;

// A step of 1, 2 or 5 times a power of ten that cuts the range into at most `ticks` parts.
double NiceStep(double range, int ticks);

// A sweep's panels as small multiples: a column per panel, at most five in a row, wrapping into
// more rows when there are more.
struct PanelGrid {
  int Columns = 1;
  int Rows = 1;
};
PanelGrid PanelGridOf(int panels);

// The size a figure is drawn at unless one is asked for, in pixels.
struct FigureSize {
  int Width = 0;
  int Height = 0;
};
FigureSize DefaultFigureSize(const StudyFigure& figure);

struct Rgb {
  int Red = 0, Green = 0, Blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A heat map's cell: white for 0 % to the group's colour `full` for 100 %; NoRunsColor where
// there were no runs (a share that is not a number).
inline constexpr Rgb NoRunsColor{0xE0, 0xE0, 0xE0};
Rgb ShareColor(Rgb full, double share);

}  // namespace zantrel::figure
