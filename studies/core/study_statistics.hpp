#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "run_outcome.hpp"
#include "seed_set.hpp"
#include "stop_rules.hpp"

namespace zantrel::studies {

// The values of one quantity over the runs of a study, kept as counts per value. The summary
// then depends only on which runs were added, never on their order, so a study summarized
// while it runs and one read back from merged CSVs give the same figures.
class Distribution {
 public:
  void Add(int value) {
    ++counts_[value];
    ++count_;
  }
  // Every value of `other` too: the distribution of both together.
  void Merge(const Distribution& other) {
    for (const auto& [value, times] : other.counts_) counts_[value] += times;
    count_ += other.count_;
  }
  std::uint64_t Count() const { return count_; }
  double Mean() const;
  // The sample standard deviation (divisor n - 1); 0 for fewer than two values.
  double StandardDeviation() const;
  // The nearest-rank percentile: the smallest value that at least `percent` % of the values
  // do not exceed. Needs at least one value.
  int Percentile(int percent) const;
  // How many times each value was added, by value.
  const std::map<int, std::uint64_t>& Counts() const { return counts_; }

 private:
  std::map<int, std::uint64_t> counts_;  // value -> how many times
  std::uint64_t count_ = 0;
};

// One sampled round of a point: its seed and the chances of the update rule's next event.
struct SampledChances {
  std::uint64_t Seed = 0;
  double Plus = 0.0;
  double Minus = 0.0;
};

// The outcome statistics of the runs of a study or of one point of a sweep: what the summary
// tables and the figures are both made from. Kept as counts per value and seed ranges, so it
// grows with the distinct values and the gaps between seeds, not with the runs; sampled rounds
// are kept whole.
class StudyStatistics {
 public:
  void Add(const RunOutcome& outcome);

  std::uint64_t Runs() const { return runs_; }
  // The number of agents of the runs, as the latest one added had them.
  int Agents() const { return agents_; }
  // Runs that each stop rule ended; a run ended by several rules counts for each.
  std::uint64_t StoppedBy(unsigned ruleBit) const { return stoppedBy_[ruleBit]; }
  // Runs in which group g held the largest count at the end, ties included.
  std::uint64_t Most(int group) const { return most_[group]; }
  // Runs in which two or more groups tied for the largest count.
  std::uint64_t TiedForMost() const { return tiedForMost_; }
  // Runs in which group g held every agent at the end.
  std::uint64_t All(int group) const { return all_[group]; }
  const Distribution& FinalCount(int group) const { return finalCount_[group]; }
  const Distribution& Rounds() const { return rounds_; }
  // The rounds run in the runs that group g won (held the largest count at the end, ties
  // included), so that how long a take-over took can be told by who took over.
  const Distribution& RoundsWon(int group) const { return roundsWon_[group]; }
  const SeedSet& Seeds() const { return seeds_; }
  // Runs in which strategy s held every agent at the end, and the rounds they ran: how often
  // and how fast a strategy took over, as invasion studies ask.
  std::uint64_t AllStrategy(int strategy) const { return allStrategy_[strategy]; }
  const Distribution& RoundsAllStrategy(int strategy) const { return roundsAll_[strategy]; }
  // The sampled rounds among them (SampleRoundSeeded), which count only here and in Runs and
  // Seeds, in the order added: every one, as their analysis resamples them.
  const std::vector<SampledChances>& Samples() const { return samples_; }

 private:
  std::uint64_t runs_ = 0;
  int agents_ = ScenarioAgentCount;
  std::array<std::uint64_t, std::size(StopRuleNames)> stoppedBy_{};
  OneBased<std::uint64_t, GroupTotal> most_{};
  std::uint64_t tiedForMost_ = 0;
  OneBased<std::uint64_t, GroupTotal> all_{};
  OneBased<Distribution, GroupTotal> finalCount_{};
  Distribution rounds_;
  OneBased<Distribution, GroupTotal> roundsWon_{};
  SeedSet seeds_;
  OneBased<std::uint64_t, StrategyTotal> allStrategy_{};
  OneBased<Distribution, StrategyTotal> roundsAll_{};
  std::vector<SampledChances> samples_;
};

// Whether the tables show a stop rule: the model's own always, the later ones only where they
// ended a run, so that a study that does not use them reads as it did before them.
inline bool ShownStopRule(unsigned ruleBit, std::uint64_t stoppedRuns) {
  return ruleBit < DefaultStopRuleCount || stoppedRuns > 0;
}

}  // namespace zantrel::studies
