#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "outcome_reader.hpp"
#include "plot_request.hpp"
#include "point_rows.hpp"
#include "round_histograms.hpp"
#include "study_coverage.hpp"
#include "study_inputs.hpp"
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
// of the one point a batch figure shows. The rows are kept by point (PointRows), beyond what
// memory holds in `scratch`, so that memory stays the same whatever the number of points.
class StudyReading {
 public:
  StudyReading(const PlotRequest& request, StudyInputs& inputs, ScratchStreams scratch = {});
  ~StudyReading();

  void Read();

  const PlotRequest& Request() const { return request_; }
  bool Sweep() const { return kind_.Sweep(); }
  std::vector<std::string> CoverageProblems() const { return coverage_.Problems(); }
  // Throws StudyError when no point was read, or when a --where matched no run.
  void CheckRead() const;
  // Hands out the points read in the order of their number, one at a time: as often as asked,
  // none held after it is handed out.
  void VisitPoints(const std::function<void(const PointData&)>& visit) const;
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
  // Whether the study of the latest key seen passes every --where: rows of a study come
  // together, so that the question is asked about once a study, and nothing is kept per point.
  std::string selectedKey_;
  bool selected_ = false;
  std::vector<bool> whereMatched_;
  // The values each --where setting took, the first few of them, for the message that none is
  // the one asked for.
  std::map<std::string, std::set<std::string>> whereSeen_;
  PointRows points_;
  OneBased<bool, GroupTotal> present_{};
  std::unique_ptr<RoundHistograms> histograms_;
  std::optional<TrajectoryMeasure> measure_;
  MeasureRounds measured_;  // of the point whose rounds are drawn
  std::string trajectoryKey_;
  StudyCoverage coverage_;
};

// The most values of each --where setting that a message lists.
inline constexpr std::size_t WhereValuesShown = 20;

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
