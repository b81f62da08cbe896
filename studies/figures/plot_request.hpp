#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model_settings.hpp"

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

}  // namespace zantrel::studies
