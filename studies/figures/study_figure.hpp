#pragma once

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The figure of a study or a sweep as plain numbers and texts: what the runner computes from its
// CSVs and what the drawing code turns into charts. No Qt here, so that the numbers can be made
// and checked without it.
namespace zantrel::figure {

// One strategy group's curve: a value per x, with a band from Low to High (the 5th to the 95th
// percentile) where the curve has one.
struct GroupSeries {
  int Group = 0;  // 1..9, for the group's colour
  std::string Name;
  std::vector<double> Mean;
  std::vector<double> Low, High;  // empty: no band
};

// The group counts over the rounds of a batch's runs.
struct TrajectoryPanel {
  std::vector<double> Rounds;  // 0 (the start) .. the most rounds any run ran
  std::vector<GroupSeries> Groups;
  std::vector<double> Going;  // runs that ran that round (all of them at round 0)
  double Runs = 0;
};

// One curve of a measure over the rounds, at the rounds where it has a value: a gap in X (a
// round without one) breaks the line. Group 1..9 gives the colour; 0 is no group's.
struct MeasureLine {
  int Group = 0;
  std::string Name;
  std::vector<double> X, Mean;
  std::vector<double> Low, High;  // empty: no band
};

// A chart of measures over the rounds.
struct MeasurePanel {
  std::string Title;
  std::string ValueTitle;  // the value axis
  double Bottom = 0, Top = 1;
  double LastRound = 1;
  std::vector<MeasureLine> Lines;
};

// A box plot of one group's final counts.
struct GroupBox {
  int Group = 0;
  std::string Name;
  double Low = 0, LowerQuartile = 0, Median = 0, UpperQuartile = 0, High = 0;
};

// A bar: its label and its value.
struct Bar {
  std::string Label;
  double Value = 0;
};

struct BatchFigure {
  std::optional<TrajectoryPanel> Trajectories;
  std::optional<MeasurePanel> Measure;  // beside them, one measure of the trajectories
  std::vector<GroupBox> Finals;
  std::vector<Bar> StoppedBy;  // % of runs each stop rule ended
  std::vector<Bar> RoundsRun;  // runs per range of rounds run
};

// A sweep's outcome against one varied setting: one point per value.
struct SweepPanel {
  std::string Title;  // in a grid of panels: the value of the setting that the panel fixes
  std::vector<double> X;
  std::vector<GroupSeries> Counts;  // mean final count, 5-95 % band
  std::vector<GroupSeries> Won;     // % of runs won, no band
};

// The share of runs that one group won, over the grid of two varied settings.
struct HeatMap {
  int Group = 0;
  std::string GroupName;
  std::string YName;  // the second varied setting; the first is the figure's XName
  std::vector<std::string> XLabels, YLabels;
  std::vector<std::vector<double>> Share;  // [y][x], % of runs
};

// One whole run: its group counts over all its rounds and its measures.
struct RunFigure {
  TrajectoryPanel Counts;  // no bands, no runs still going
  std::vector<MeasurePanel> Measures;
};

// Who invades whom: the strategies on a circle with an arrow for each favoured invasion, and
// beside them the stationary distribution of the small-mutation limit.
struct InvasionNode {
  int Strategy = 0;  // 1..45
  int Group = 0;     // 1..9, for its colour
  std::string Label;
  double Share = 0, Low = 0, High = 0;  // % of the stationary distribution and its interval
};
struct InvasionArrow {
  std::size_t From = 0, To = 0;  // indexes into the nodes: resident to mutant
  double Relative = 0;           // fixation over the neutral chance: the arrow's width
  bool Dashed = false;           // its 95 % interval holds the neutral chance
};
struct InvasionDiagram {
  std::vector<InvasionNode> Strategies;  // around the circle from the top, clockwise
  std::vector<InvasionArrow> Arrows;
  bool Stationary = false;     // the shares are known
  std::string StationaryNote;  // why not, when they are not
};

// One setting's Sobol indices for one outcome, with their 95 % intervals (NaN: none).
struct IndexBar {
  std::string Setting;
  double First = 0, FirstLow = 0, FirstHigh = 0;
  double Total = 0, TotalLow = 0, TotalHigh = 0;
};

// An outcome's indices: a pair of bars per setting.
struct SensitivityPanel {
  std::string Title;
  std::vector<IndexBar> Bars;
};

enum class Kind { Batch, Sweep, HeatMap, Run, Sensitivity, Invasion };

struct StudyFigure {
  Kind Type = Kind::Batch;
  std::string Title;    // names the study, so that a picture can be traced back to it
  std::string Caption;  // how to read it
  // The ranges of the settings its points vary ("benefit 1 to 1.6, 7 values"), shown with it.
  std::string Ranges;
  // The program that drew it, as the figure shows it ("zantrel-cli 1.0.0") and as its file's
  // metadata keeps it, with the commit ("zantrel-cli 1.0.0+g0123456789"); set by the front end.
  std::string Made;
  std::string Software;
  int Agents = 100;  // the counts' axis goes from 0 to this
  BatchFigure Batch;
  // Sweeps: one panel, or a panel per value of the second varied setting with equal axes.
  std::string XName;                 // the varied setting on the x axis
  std::vector<std::string> XLabels;  // the values as texts; positions 0, 1, ... when not numbers
  bool CategoricalX = false;
  std::vector<SweepPanel> Panels;
  HeatMap Heat;
  RunFigure Run;
  std::vector<SensitivityPanel> Sensitivity;  // a panel per outcome
  InvasionDiagram Invasion;
};

enum class Format { Png, Svg };

// The format that a figure file's name asks for: .png or .svg, in any case.
inline std::optional<Format> FormatOfPath(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return {};
  std::string extension(path.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "png") return Format::Png;
  if (extension == "svg") return Format::Svg;
  return {};
}

}  // namespace zantrel::figure
