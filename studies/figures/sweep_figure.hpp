#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "study_figure.hpp"
#include "study_reading.hpp"

namespace zantrel::studies {

// The most values of a varied setting that a figure draws one by one: along the x axis, across
// the panels (one per value) and along each side of a heat map. A setting of more values that
// are numbers (a design's) is drawn in ranges of equal width, each pooling the runs of the points
// in it, so that a figure's size and the work of drawing it stay the same whatever the number of
// points; more values that are not numbers are refused.
inline constexpr std::size_t MostAxisValues = 250;
inline constexpr std::size_t MostPanelValues = 20;
inline constexpr std::size_t MostHeatValues = 50;
inline constexpr std::size_t AxisRanges = 50;
inline constexpr std::size_t PanelRanges = 5;
inline constexpr std::size_t HeatRanges = 20;

// What one pass over the points found of one setting: its values (the first MostAxisValues + 1
// of them), the range of its numbers and how often it changes from one point to the next.
struct SettingSurvey {
  std::vector<std::string> Values;  // in the order first seen
  std::set<std::string> Seen;
  bool Many = false;    // more values than those kept
  bool Numbers = true;  // every value a finite number
  double Low = 0, High = 0;
  std::string LowText, HighText;  // the values of Low and High as the points give them
  std::int64_t Changes = 0;
  bool Differs = false;  // from the first point's
  std::string Last;

  void Add(const std::string& value);
  // "3 values", "more than 250 values".
  std::string CountText() const;
};

// What a figure must know of the points before it draws them, found in one pass over them
// without holding them.
struct PointsSurvey {
  std::int64_t Points = 0;
  std::vector<std::string> Descriptions;  // of the first three points
  std::optional<PointData> First;
  // The first points, up to one more than an invasion study of runs has, whose figure needs them
  // all; every point while all are sampled rounds, a point for each count of mutants of a pair.
  std::vector<PointSummary> Few;
  bool Sampled = true;                            // every point holds sampled rounds
  std::map<std::string, SettingSurvey> Settings;  // by StudyVariableNames
  // The settings that differ between the points, in the order the sweep varies them: the
  // slowest along the points first, as --vary gave them.
  std::vector<std::string> Varied;
  int Agents = 0;  // the most of any point
  std::uint64_t FewestRuns = 0, MostRuns = 0;
  bool SameSeeds = true;
};

// One pass over the points of `reading`.
PointsSurvey SurveyPoints(const StudyReading& reading);

// The figure of a sweep's points against its first varied setting, in a panel per value (or
// range) of the second; or, with a group to draw, the heat map of the share of runs it won over
// both. A second pass over the points.
void SweepFigureOf(const StudyReading& reading, const PointsSurvey& survey,
                   figure::StudyFigure& result);

}  // namespace zantrel::studies
