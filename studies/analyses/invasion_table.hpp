#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "invasion_design.hpp"
#include "share_interval.hpp"
#include "small_mutation_limit.hpp"
#include "summary_table.hpp"

namespace zantrel::studies {

// One ordered pair of an invasion study: how its runs ended.
struct InvasionRow {
  std::int64_t Point = 0;
  int Resident = 0, Mutant = 0;
  std::uint64_t Runs = 0;
  std::uint64_t Fixed = 0;      // the mutant ended holding every agent
  std::uint64_t Lost = 0;       // the resident did
  std::uint64_t Undecided = 0;  // neither, at the round limit
  ShareInterval Fixation;       // Fixed of Runs, with its 95 % Wilson interval
  // Fixation and its interval over the neutral chance mutants / agents: 1 is neutral.
  double Relative = 0, RelativeLow = 0, RelativeHigh = 0;
  RoundsWonSummary RoundsToFixation;  // of the runs the mutant took over
  // From sampled rounds: the rounds of the pair's mixes, shared by its two directions, and the
  // mixes with none (then nothing is estimated).
  std::uint64_t Rounds = 0;
  int MixesMissing = 0;
};

// A strategy's share of the small-mutation limit's stationary distribution, with its interval.
struct StationaryShare {
  int Strategy = 0;
  double Share = 0, Low = 0, High = 0;
};

// The bootstrap of the stationary shares: this many resamples from this seed, always, so that
// the same rows give the same intervals.
inline constexpr int StationaryResamples = 2000;
inline constexpr std::uint64_t StationarySeed = 1;

// The table of an invasion study: its pairs in the order of its points, and, once every ordered
// pair has runs, the stationary distribution of the small-mutation limit.
struct InvasionTableData {
  // Estimated from sampled rounds at every mix of each pair rather than from runs to fixation.
  bool Sampled = false;
  std::string Study;   // the settings all pairs share, as StudyDescription writes them
  std::string Events;  // what a round of the update rule is, with its selection
  std::string Seeds;   // how the pairs took their seeds (SeedsLine)
  std::vector<int> Strategies;
  int Agents = 0, Mutants = 0;
  double Neutral = 0;  // mutants / agents
  std::vector<InvasionRow> Rows;
  bool Complete = false;  // every ordered pair of the strategies has runs
  bool Unique = false;    // the chain's distribution is unique (then Stationary holds it)
  std::vector<StationaryShare> Stationary;
  // The shares' intervals treat the pairs' fixations as independent estimates, which they are
  // only when the pairs took independent seeds: without, Low and High are NaN.
  bool Intervals = false;
  int Resamples = 0, UsableResamples = 0;
  std::uint64_t BootstrapSeed = 0;
  // Pairs whose runs reached the round limit undecided more than 1 % of the time: the fixation
  // counts them as not fixed, which such a share can move.
  std::vector<std::string> Warnings;
};

// The table of these points, which must be those of InvasionPairsOf, each with its pair.
InvasionTableData InvasionTableOf(const std::vector<PointSummary>& points,
                                  const std::vector<InvasionPair>& pairs);

// What the tables of both methods share: the settings the points share and what a round is,
// from the first point's settings; the number of agents and the neutral chance.
void DescribeInvasion(const ModelSettings& first, int mutants, InvasionTableData& table);

// The stationary shares of both methods with their bootstrap intervals, from resamples of seed.
void SetStationaryShares(InvasionTableData& table, const std::vector<double>& shares,
                         const StationaryBootstrap& bootstrap, std::uint64_t seed);

// The text that `invasion` and `summarize` print.
std::string InvasionTableText(const InvasionTableData& table);

// "s6 C_Alt 2.5 v1": a strategy's id, its group and its variant.
std::string StrategyLabel(int strategy);

// The table when the points are an invasion study's, else none.
std::optional<InvasionTableData> InvasionTableIfAny(const std::vector<PointSummary>& points);

}  // namespace zantrel::studies
