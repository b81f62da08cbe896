/*
 * Gathers the group counts of many runs into per-round histograms and turns them into means and
 * 5–95 % bands. A run is fed through AddRound for each of its rounds and closed by one EndRun;
 * Panel then adds the stopped runs to the later rounds by a running sum, so every round covers all
 * runs.
 */
#include "round_histograms.hpp"

#include <algorithm>

#include "summary_table.hpp"

namespace zantrel::studies {

void RoundHistograms::AddRound(int round, const OneBased<int, GroupTotal>& count) {
  Grow(round + 1);
  for (int g = 1; g <= GroupTotal; ++g) {
    present_[g] = present_[g] || count[g] > 0;
    ++observed_[Index(round, g, count[g])];
    observedSum_[SumIndex(round, g)] += static_cast<std::uint64_t>(count[g]);
  }
}

void RoundHistograms::EndRun(int last, const OneBased<int, GroupTotal>& count) {
  // One slot beyond the last round is needed because the final counts are carried from last + 1: a
  // run that ends at round 3 is observed in rounds 0 to 3 and carried from slot 4.
  Grow(last + 2);
  ++runs_;
  ++ended_[static_cast<std::size_t>(last)];
  for (int g = 1; g <= GroupTotal; ++g) {
    ++carriedFrom_[Index(last + 1, g, count[g])];
    carriedSum_[SumIndex(last + 1, g)] += static_cast<std::uint64_t>(count[g]);
  }
}

figure::TrajectoryPanel RoundHistograms::Panel(const std::vector<int>& shown) const {
  figure::TrajectoryPanel panel;
  panel.Runs = static_cast<double>(runs_);
  const int rounds = rounds_ - 1;  // the last slot only collects runs that stopped at the end
  std::vector<std::uint64_t> carried(static_cast<std::size_t>(GroupTotal + 1) * bins_, 0);
  OneBased<std::uint64_t, GroupTotal> carriedSum{};
  std::vector<std::uint64_t> histogram(static_cast<std::size_t>(bins_));
  for (const int g : shown) panel.Groups.push_back({g, GroupName(g), {}, {}, {}});
  std::uint64_t going = runs_;
  for (int round = 0; round < rounds; ++round) {
    panel.Rounds.push_back(round);
    // Stored before the subtraction, so a run still counts in its last round: of 10 runs, 3 ending
    // at round 5 give 10 there and 7 at round 6.
    panel.Going.push_back(static_cast<double>(going));
    going -= ended_[static_cast<std::size_t>(round)];
    for (int g = 1; g <= GroupTotal; ++g) {
      for (int bin = 0; bin < bins_; ++bin) {
        carried[static_cast<std::size_t>(g * bins_ + bin)] +=
            carriedFrom_[static_cast<std::size_t>((round * (GroupTotal + 1) + g) * bins_ + bin)];
      }
      carriedSum[g] += carriedSum_[SumIndex(round, g)];
    }
    for (std::size_t k = 0; k < shown.size(); ++k) {
      const int g = shown[k];
      for (int bin = 0; bin < bins_; ++bin) {
        histogram[static_cast<std::size_t>(bin)] =
            observed_[static_cast<std::size_t>((round * (GroupTotal + 1) + g) * bins_ + bin)] +
            carried[static_cast<std::size_t>(g * bins_ + bin)];
      }
      // The sums hold exact counts, so the mean does not suffer from shared bins as the
      // percentiles do.
      const auto total = static_cast<double>(observedSum_[SumIndex(round, g)] + carriedSum[g]);
      figure::GroupSeries& series = panel.Groups[k];
      series.Mean.push_back(total / static_cast<double>(runs_));
      series.Low.push_back(Percentile(histogram, 5));
      series.High.push_back(Percentile(histogram, 95));
    }
  }
  return panel;
}

void RoundHistograms::Grow(int rounds) {
  if (rounds <= rounds_) return;
  rounds_ = rounds;
  const auto slots = static_cast<std::size_t>(rounds_) * (GroupTotal + 1);
  // The round is the outermost index, so growing keeps every old entry in place and adds zeros.
  observed_.resize(slots * static_cast<std::size_t>(bins_));
  carriedFrom_.resize(slots * static_cast<std::size_t>(bins_));
  observedSum_.resize(slots);
  carriedSum_.resize(slots);
  ended_.resize(static_cast<std::size_t>(rounds_));
}

double RoundHistograms::Percentile(const std::vector<std::uint64_t>& histogram, int percent) const {
  // Rounds the rank up: 5 % of 30 runs is (150 + 99) / 100 = 2.
  const std::uint64_t rank = std::max<std::uint64_t>(1, (percent * runs_ + 99) / 100);
  std::uint64_t below = 0;
  for (int bin = 0; bin < bins_; ++bin) {
    below += histogram[static_cast<std::size_t>(bin)];
    if (below >= rank) {
      const int low = bin * width_;
      // With 1000 agents the width is 5, so bin 10 (50 to 54) gives 52; the last bin would give
      // 1002 and is capped at 1000.
      return std::min(agents_, low + (width_ - 1) / 2);
    }
  }
  return agents_;
}

}  // namespace zantrel::studies
