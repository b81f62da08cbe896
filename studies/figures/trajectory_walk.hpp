#pragma once

#include <istream>
#include <optional>
#include <string>

#include "outcome_reader.hpp"
#include "round_histograms.hpp"
#include "trajectory_measure.hpp"
#include "trajectory_reader.hpp"

namespace zantrel::studies {

// Walks a trajectory CSV along the rows of the study CSVs: each study row takes the trajectory
// rows of its run, which must be rounds 0, 1, ... up to the rounds it ran and end on its final
// counts. Only the row at hand and the one after it are held.
class TrajectoryWalk {
 public:
  TrajectoryWalk(std::istream& in, const std::string& name) : reader_(in, name) { Advance(); }

  // The rounds of the run of `row`, handed to `histograms` when it is given, and the values of
  // `measure` to `measured` when both are.
  void Take(const StudyRow& row, const std::string& studyFile, RoundHistograms* histograms,
            const TrajectoryMeasure* measure = nullptr, MeasureRounds* measured = nullptr);

  // After the last study row: no trajectory rows may be left.
  void Finish();

 private:
  void Advance();
  [[noreturn]] void Fail(const std::string& message) const;

  TrajectoryReader reader_;
  std::optional<TrajectoryRow> pending_;
  long long lastLine_ = 0;
};

}  // namespace zantrel::studies
