/*
 * Turns a column name into a handle on one trajectory value, gathers that value over many runs and
 * condenses it into a curve with a fitting axis. FindTrajectoryMeasure resolves the name, ValueIn
 * reads rows with the result, and MeasureRounds files the numbers by round until Line reduces them
 * to a mean and a band. FitValueAxis comes last, as it reads the panel's finished lines.
 */
#include "trajectory_measure.hpp"

#include <algorithm>

#include "number_text.hpp"
#include "study_error.hpp"

namespace zantrel::studies {

std::optional<double> TrajectoryMeasure::ValueIn(const TrajectoryRow& row) const {
  if (Measure >= 0) return row.Measures[static_cast<std::size_t>(Measure)];
  return row.StrategyCount[Strategy];
}

std::string MeasureAxisTitle(const TrajectoryMeasure& measure) {
  return measure.Name + ": " +
         (measure.Measure >= 0 ? std::string(MeasureUnit(static_cast<std::size_t>(measure.Measure)))
                               : std::string("agents"));
}

TrajectoryMeasure FindTrajectoryMeasure(std::string_view name) {
  for (int k = 0; k < MeasureTotal; ++k) {
    if (MeasureNames[k] == name) return {std::string(name), k, 0};
  }
  // Tried after the measure names, so a measure that begins with s is found first. Writing the
  // number back rejects leading zeros: s07 parses to 7, whose text differs from 07, and ends in
  // the error below.
  if (name.starts_with("s")) {
    const auto strategy = ParseDigits<int>(name.substr(1));
    if (strategy && *strategy >= 1 && *strategy <= StrategyTotal &&
        std::to_string(*strategy) == name.substr(1)) {
      return {std::string(name), -1, *strategy};
    }
  }
  std::string names;
  for (const std::string_view known : MeasureNames) names += std::string(known) + ", ";
  throw StudyError("unknown measure \"" + std::string(name) + "\": use one of " + names +
                   "or s1.." + "s" + std::to_string(StrategyTotal));
}

// Expects an index into MeasureNames, not the -1 of a strategy. With three families and nine
// groups, payoffs start at 4 and standings at 13: 4 gives group 1, 12 gives 9 and 13 gives 6.
int MeasureGroup(int measure) {
  constexpr int Payoffs = FamilyTotal + 1;
  constexpr int Standing = Payoffs + GroupTotal;
  if (measure < FamilyTotal) return std::array{1, 5, 9}[static_cast<std::size_t>(measure)];
  if (measure < Payoffs) return 0;
  if (measure < Standing) return measure - Payoffs + 1;
  return measure - Standing + 6;
}

void MeasureRounds::Add(int round, double value) {
  if (static_cast<std::size_t>(round) >= values_.size()) {
    values_.resize(static_cast<std::size_t>(round) + 1);
  }
  values_[static_cast<std::size_t>(round)].push_back(value);
}

figure::MeasureLine MeasureRounds::Line(int group, const std::string& name) const {
  figure::MeasureLine line;
  line.Group = group;
  line.Name = name;
  std::vector<double> sorted;
  for (std::size_t round = 0; round < values_.size(); ++round) {
    sorted = values_[round];
    // A skipped round leaves a gap in X, and the four vectors keep equal lengths.
    if (sorted.empty()) continue;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (const double value : sorted) sum += value;
    // The 1-based rank is percent * n / 100 rounded up: of 30 values, 5 % takes the 2nd smallest
    // and 95 % the 29th.
    const auto rank = [&](int percent) {
      const std::size_t n = sorted.size();
      return sorted[std::max<std::size_t>(1, (percent * n + 99) / 100) - 1];
    };
    line.X.push_back(static_cast<double>(round));
    line.Mean.push_back(sum / static_cast<double>(sorted.size()));
    line.Low.push_back(rank(5));
    line.High.push_back(rank(95));
  }
  return line;
}

void FitValueAxis(figure::MeasurePanel& panel) {
  double low = 0, high = 0;
  bool any = false;
  for (const figure::MeasureLine& line : panel.Lines) {
    for (const auto* values : {&line.Mean, &line.Low, &line.High}) {
      for (const double value : *values) {
        low = any ? std::min(low, value) : value;
        high = any ? std::max(high, value) : value;
        any = true;
      }
    }
  }
  if (low >= 0) low = 0;
  // Keeps the range from being empty: a panel without values, or with zeros alone, spans 0 to 1
  // and gets the top 1.05.
  if (high <= low) high = low + 1;
  // A line at the top of the range stays clear of the chart's border.
  const double margin = (high - low) * 0.05;
  panel.Bottom = low < 0 ? low - margin : 0;
  panel.Top = high + margin;
}

}  // namespace zantrel::studies
