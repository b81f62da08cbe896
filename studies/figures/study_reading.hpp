#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "outcome_reader.hpp"
#include "plot_data.hpp"
#include "round_histograms.hpp"
#include "study_coverage.hpp"
#include "study_statistics.hpp"
#include "trajectory_measure.hpp"

namespace zantrel::studies {

// A point (a batch is one point) and the statistics of its runs: the same aggregator as the
// summaries', so the figure and the table count alike.
struct PointData {
  std::shared_ptr<const StudyIdentity> Study;
  std::int64_t Point = -1;
  StudyStatistics Statistics;
  std::optional<std::uint64_t> IndependentFrom;  // the first seed of independent seeds
};

class TrajectoryWalk;

// The CSVs that a figure is drawn from, read: the points that pass every --where, and the rounds
// of the one point a batch figure shows.
class StudyReading {
 public:
  StudyReading(const PlotRequest& request, StudyInputs& inputs);
  ~StudyReading();

  void Read();

  const PlotRequest& Request() const { return request_; }
  bool Sweep() const { return kind_.Sweep(); }
  std::vector<std::string> CoverageProblems() const { return coverage_.Problems(); }
  // The points read, by their number. Throws StudyError when there are none, or when a --where
  // matched no run.
  std::vector<const PointData*> Points() const;
  // The rounds of the point drawn, when there are trajectories; and the measure drawn over them.
  const RoundHistograms* Histograms() const { return histograms_.get(); }
  const std::optional<TrajectoryMeasure>& Measure() const { return measure_; }
  const MeasureRounds& Measured() const { return measured_; }

  // The groups shown: those with agents at the end of some run, or in some round.
  std::vector<int> ShownGroups(const std::vector<bool>& alsoPresent) const;

 private:
  bool Selected(const StudyRow& row);
  void Add(const std::string& file, const StudyRow& row, TrajectoryWalk* walk);

  const PlotRequest& request_;
  StudyInputs& inputs_;
  StudyKind kind_;
  std::uint64_t runsRead_ = 0;
  std::map<std::string, bool> selected_;  // by study key: passes every --where
  std::vector<bool> whereMatched_;
  std::map<std::string, std::set<std::string>> whereSeen_;
  std::map<std::string, std::size_t> byKey_;
  std::vector<PointData> points_;  // in the order first seen
  OneBased<bool, GroupTotal> present_{};
  std::unique_ptr<RoundHistograms> histograms_;
  std::optional<TrajectoryMeasure> measure_;
  MeasureRounds measured_;  // of the point whose rounds are drawn
  std::string trajectoryKey_;
  StudyCoverage coverage_;
};

// The study a point's rows name, as a figure's title gives it.
std::string PointDescription(const PointData& point);

// Texts joined by ", ".
std::string CommaList(const std::vector<std::string>& texts);
// The names of groups, joined by ", ".
std::string GroupList(const std::vector<int>& groups);
// The groups 1..9 not in `shown`.
std::vector<int> HiddenGroups(const std::vector<int>& shown);

// How a figure's bands read.
std::string BandGuide();

}  // namespace zantrel::studies
