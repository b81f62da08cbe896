#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study_figure.hpp"
#include "trajectory_reader.hpp"

namespace zantrel::studies {

// A column of the trajectories that a figure draws over the rounds: one of the measures
// (MeasureNames) or a strategy's count (s1..s45).
struct TrajectoryMeasure {
  std::string Name;
  int Measure = -1;  // its index in MeasureNames, or -1
  int Strategy = 0;  // 1..45, or 0

  // Whether a trajectory file of these extras has the column.
  bool In(const TrajectoryExtras& extras) const {
    return Measure >= 0 ? extras.Measures : extras.StrategyCounts;
  }
  // Its value in a row that has it; none where the round has no value.
  std::optional<double> ValueIn(const TrajectoryRow& row) const;
};

// By its name. Throws StudyError naming the valid names.
TrajectoryMeasure FindTrajectoryMeasure(std::string_view name);

// Its name with what it is measured in, for a value axis: "given_total: share of the endowment
// given, 0 to 1", "s21: agents".
std::string MeasureAxisTitle(const TrajectoryMeasure& measure);

// The group whose colour a measure of MeasureNames is drawn in, 0 for none: a family's share in
// its largest gift's group, a group's payoff in its own, a standing level in the I_Alt group that
// gives its amount.
int MeasureGroup(int measure);

// Every run's value of one measure per round, for the mean and the 5-95 % band over the runs
// that have a value there. Holds one number per run and round.
class MeasureRounds {
 public:
  void Add(int round, double value);
  // The curve over the rounds with values; nearest-rank percentiles, as the summaries take them.
  figure::MeasureLine Line(int group, const std::string& name) const;

 private:
  std::vector<std::vector<double>> values_;  // [round]
};

// The bottom and top of a value axis that shows `lines` (bands included) with a margin, from 0
// when every value is at least 0.
void FitValueAxis(figure::MeasurePanel& panel);

}  // namespace zantrel::studies
