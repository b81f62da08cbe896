/*
 * Folds run outcomes into counts per value and works out the mean, sample deviation and percentile
 * from those counts. StudyStatistics::Add is where a run enters: it updates the run and seed
 * tallies, then either keeps a sampled round whole or spreads a full run over the group and
 * strategy distributions. The figures are recomputed at each call, so they can be asked for
 * between additions.
 */
#include "study_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zantrel::studies {

double Distribution::Mean() const {
  const std::uint64_t count = Count();
  if (count == 0) return 0.0;
  long double sum = 0.0L;
  for (const auto& [value, times] : counts_) sum += static_cast<long double>(value) * times;
  return static_cast<double>(sum / count);
}

double Distribution::StandardDeviation() const {
  const std::uint64_t count = Count();
  if (count < 2) return 0.0;
  const long double mean = Mean();
  long double squares = 0.0L;
  for (const auto& [value, times] : counts_) {
    const long double deviation = value - mean;
    squares += deviation * deviation * times;
  }
  return static_cast<double>(std::sqrt(squares / (count - 1)));
}

int Distribution::Percentile(int percent) const {
  const std::uint64_t count = Count();
  if (count == 0) throw std::logic_error("percentile of no values");
  // Rank ceil(percent / 100 * count), at least 1, in exact integer arithmetic.
  const std::uint64_t rank = std::max<std::uint64_t>(1, (percent * count + 99) / 100);
  // The map iterates in ascending order, so the first value whose running total reaches the rank
  // is the answer: for five values and percent 50 the rank is 349 / 100 = 3, the third smallest.
  std::uint64_t below = 0;
  for (const auto& [value, times] : counts_) {
    below += times;
    if (below >= rank) return value;
  }
  return counts_.rbegin()->first;
}

void StudyStatistics::Add(const RunOutcome& outcome) {
  ++runs_;
  agents_ = outcome.Agents;
  seeds_.Add(outcome.Seed);
  if (outcome.Sampled) {
    samples_.push_back({outcome.Seed, outcome.Sampled->Gain, outcome.Sampled->Loss});
    // Sampled rounds stop here, so Rounds().Count() can be smaller than Runs().
    return;
  }
  for (unsigned bit = 0; bit < stoppedBy_.size(); ++bit) {
    if (outcome.StopRules & (1u << bit)) ++stoppedBy_[bit];
  }
  const auto largest = *std::max_element(outcome.GroupCount.begin() + 1, outcome.GroupCount.end());
  int holders = 0;
  for (int g = 1; g <= GroupTotal; ++g) {
    const int count = outcome.GroupCount[g];
    finalCount_[g].Add(count);
    if (count == largest) {
      ++most_[g];
      ++holders;
      roundsWon_[g].Add(outcome.Rounds);
    }
    if (count == outcome.Agents) ++all_[g];
  }
  if (holders > 1) ++tiedForMost_;
  for (int s = 1; s <= StrategyTotal; ++s) {
    if (outcome.StrategyCount[s] == outcome.Agents) {
      ++allStrategy_[s];
      roundsAll_[s].Add(outcome.Rounds);
    }
  }
  rounds_.Add(outcome.Rounds);
}

}  // namespace zantrel::studies
