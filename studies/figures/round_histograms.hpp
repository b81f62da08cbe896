#pragma once

#include <cstdint>
#include <vector>

#include "strategy.hpp"
#include "study_figure.hpp"

namespace zantrel::studies {

// Per round and group a histogram of the counts over the runs, for means and percentiles of any
// number of runs in fixed memory. A run that stopped before the last round keeps its final counts
// for the later rounds; they are added at the end from the rounds at which runs stopped.
class RoundHistograms {
 public:
  explicit RoundHistograms(int agents)
      : agents_(agents), width_(agents / MaxBins + 1), bins_(agents / width_ + 1) {}

  void AddRound(int round, const OneBased<int, GroupTotal>& count);
  // The run's last round and its counts there.
  void EndRun(int last, const OneBased<int, GroupTotal>& count);

  std::uint64_t Runs() const { return runs_; }
  // Whether group g had agents in some round of some run.
  bool Present(int g) const { return present_[g]; }

  // The panel's numbers for the groups in `shown`, rounds 0 to the most rounds any run ran.
  figure::TrajectoryPanel Panel(const std::vector<int>& shown) const;

 private:
  // Counts up to about 200 values keep a bin each; more agents share bins of equal width.
  static constexpr int MaxBins = 201;

  std::size_t Index(int round, int group, int count) const {
    return static_cast<std::size_t>((round * (GroupTotal + 1) + group) * bins_ + count / width_);
  }
  static std::size_t SumIndex(int round, int group) {
    return static_cast<std::size_t>(round * (GroupTotal + 1) + group);
  }

  void Grow(int rounds);
  // The nearest-rank percentile, as the summary table takes it; the middle of a shared bin.
  double Percentile(const std::vector<std::uint64_t>& histogram, int percent) const;

  int agents_, width_, bins_;
  int rounds_ = 0;  // slots allocated
  std::uint64_t runs_ = 0;
  std::vector<std::uint64_t> observed_, carriedFrom_;    // [round][group][bin]
  std::vector<std::uint64_t> observedSum_, carriedSum_;  // [round][group]
  std::vector<std::uint64_t> ended_;                     // runs whose last round it is
  OneBased<bool, GroupTotal> present_{};
};

}  // namespace zantrel::studies
