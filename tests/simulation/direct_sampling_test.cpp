#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "counter_random.hpp"
#include "exchange_ranking.hpp"
#include "random.hpp"
#include "run.hpp"
#include "sampling/sampling_schemes.hpp"

namespace zantrel {
namespace {

// The known-answer vectors published with the generator (Random123's kat_vectors) for
// Philox-4x32 with 10 rounds.
TEST(CounterRandomTest, PhiloxGivesItsPublishedKnownAnswers) {
  struct Case {
    PhiloxCounter counter;
    PhiloxKey key;
    PhiloxCounter expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0}, {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}},
      {{0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff},
       {0xffffffff, 0xffffffff},
       {0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}},
      {{0x243f6a88, 0x85a308d3, 0x13198a2e, 0x03707344},
       {0xa4093822, 0x299f31d0},
       {0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Philox4x32(c.counter, c.key), c.expected);
}

// A giver's words are the blocks (block, giver, iteration, round) = (0, g, i, r), (1, g, i, r),
// ... under the key (low, high half of the seed), four words a block, in order.
TEST(CounterRandomTest, AGiversWordsFollowItsCountersInOrder) {
  const std::uint64_t seed = 0x299f31d0a4093822ULL;
  const PhiloxKey key = {0xa4093822, 0x299f31d0};
  GiverRandom random(seed, 7, 300, 1000000);
  for (std::uint32_t block = 0; block < 3; ++block) {
    const PhiloxCounter words = Philox4x32({block, 1000000, 300, 7}, key);
    for (const std::uint32_t word : words) EXPECT_EQ(random.NextWord(), word) << block;
  }
  // From the first known answer: the integer is the high word of word x n, and a real takes the
  // first word as its high half.
  GiverRandom zero(0, 0, 0, 0);
  EXPECT_EQ(zero.UniformInt(1000), static_cast<int>((0x6627e8d5ULL * 1000) >> 32));
  EXPECT_EQ(zero.UniformReal(),
            static_cast<double>(((0xe169c58dULL << 32) | 0xbc57ac4cULL) >> 11) * 0x1.0p-53);
}

// Which of the 45 sets of eight of ten candidates a row holds: the two left out, as a pair.
int SetIndex(const GiftRow& row, const std::vector<int>& candidates) {
  std::vector<int> left;
  for (int k = 0; k < static_cast<int>(candidates.size()); ++k) {
    const auto end = row.Receiver.begin() + row.Count;
    if (std::find(row.Receiver.begin(), end, static_cast<AgentIndex>(candidates[k])) == end) {
      left.push_back(k);
    }
  }
  EXPECT_EQ(left.size(), 2u);
  if (left.size() != 2 || row.Count != 8) return 0;
  // Pairs (i, j), i < j, numbered in lexicographic order.
  const int i = left[0];
  const int j = left[1];
  return i * 10 - i * (i + 1) / 2 + (j - i - 1);
}

// Both samplers choose every set of eight of a giver's ten candidates equally often: a chi-square
// test of uniformity over the 45 sets, 9,000 draws a case (200 expected a set), at fixed seeds.
// With 44 degrees of freedom the statistic stays below 78.75 with probability 0.999.
TEST(DirectSamplingTest, RecipientSetsAreUniformUnderBothSamplers) {
  const Sampling thinning = *FindSampling("thinning");
  const Sampling direct = *FindSampling("direct");
  struct Case {
    Sampling sampling;
    int iteration;  // 1: eight of the ten others; 2: eight of the ten candidates
    const char* start;
    int giver;
  };
  const Case cases[] = {
      {thinning, 1, "1:10,6:1", 11},
      {direct, 1, "1:10,6:1", 11},
      {thinning, 2, "1:10,6:1", 11},
      {direct, 2, "1:10,6:1", 11},
      // The giver among its own candidates, in the middle of the list.
      {thinning, 2, "1:5,21:1,26:5", 6},
      {direct, 2, "1:5,21:1,26:5", 6},
  };
  constexpr int Sets = 45;
  constexpr int Draws = Sets * 200;
  constexpr double Critical = 78.75;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SamplingNames()[c.sampling.Index]) + " iteration " +
                 std::to_string(c.iteration) + " " + c.start);
    ModelSettings settings;
    SetSettings(settings, {{"start", c.start}});
    settings.Draws = c.sampling;
    Population population;
    population.DefaultValues(settings);
    RunState state(settings);
    state.Iteration = c.iteration;
    PublicReputation reputation(settings.Agents, true);
    ThinningSampling thinningScheme(settings.Agents);
    WorkerTeam team(1);
    std::vector<int> bounds;
    std::vector<int> columnBounds;
    Xoshiro256 random(2027);
    std::vector<int> candidates;
    for (int a = 1; a <= settings.Agents; ++a) {
      if (a != c.giver) candidates.push_back(a);
    }
    std::array<int, Sets> seen{};
    for (int draw = 0; draw < Draws; ++draw) {
      state.Round = draw + 1;
      state.GiftMatrix.Clear();
      if (c.sampling == direct) {
        GiveAllDirect(population, state, 2027, reputation, team, bounds, columnBounds);
      } else {
        thinningScheme.Give(population, state, random, reputation);
      }
      ++seen[SetIndex(state.GiftMatrix.Row(c.giver), candidates)];
    }
    const double expected = static_cast<double>(Draws) / Sets;
    double statistic = 0.0;
    for (const int count : seen) statistic += (count - expected) * (count - expected) / expected;
    std::cout << "chi-square of the 45 sets: " << statistic << " (below " << Critical << ")\n";
    EXPECT_LT(statistic, Critical);
  }
}

// Direct sampling: the giver itself is never drawn, recipients are distinct and ascending, and
// fewer than nine candidates all receive, with the gift amount shared among them.
TEST(DirectSamplingTest, RowsHoldDistinctOthersInAscendingOrder) {
  ModelSettings settings;
  SetSettings(settings, {{"start", "1:20,21:3,31:17"}, {"sampling", "direct"}});
  Population population;
  population.DefaultValues(settings);
  RunState state(settings);
  PublicReputation reputation(settings.Agents, false);
  WorkerTeam team(1);
  std::vector<int> bounds;
  std::vector<int> columnBounds;
  for (int iteration : {1, 2}) {
    state.Iteration = iteration;
    state.Round = 3;
    state.GiftMatrix.Clear();
    // Only agents 21..23 gave 10.0 in the iteration before.
    std::fill(state.GivenTotal.begin(), state.GivenTotal.end(), 0.0);
    for (int a = 21; a <= 23; ++a) state.GivenTotal[a] = 10.0;
    GiveAllDirect(population, state, 5, reputation, team, bounds, columnBounds);
    for (int a = 21; a <= settings.Agents; ++a) {
      const GiftRow& row = state.GiftMatrix.Row(a);
      SCOPED_TRACE("iteration " + std::to_string(iteration) + " giver " + std::to_string(a));
      // C_Alt 10.0 of variant 1 considers everyone; agents 21..23 (s21) as well; I_Alt s31
      // likewise: every giver has at least 39 candidates and gives to eight.
      ASSERT_EQ(row.Count, 8);
      EXPECT_TRUE(std::is_sorted(row.Receiver.begin(), row.Receiver.begin() + 8));
      EXPECT_EQ(std::adjacent_find(row.Receiver.begin(), row.Receiver.begin() + 8),
                row.Receiver.begin() + 8);
      EXPECT_EQ(std::count(row.Receiver.begin(), row.Receiver.begin() + 8, a), 0);
    }
  }
  // C_Alt 10.0 of variant 5 gives to others that gave 10.0: two candidates each, sharing 10.0.
  ModelSettings few;
  SetSettings(few, {{"start", "1:20,25:3"}, {"sampling", "direct"}});
  population.DefaultValues(few);
  RunState later(few);
  later.Iteration = 2;
  later.Round = 1;
  for (int a = 21; a <= 23; ++a) later.GivenTotal[a] = 10.0;
  PublicReputation fewReputation(few.Agents, false);
  std::vector<int> fewBounds;
  std::vector<int> fewColumnBounds;
  GiveAllDirect(population, later, 5, fewReputation, team, fewBounds, fewColumnBounds);
  const GiftRow& row = later.GiftMatrix.Row(22);
  ASSERT_EQ(row.Count, 2);
  EXPECT_EQ(row.Receiver[0], 21u);
  EXPECT_EQ(row.Receiver[1], 23u);
  EXPECT_EQ(row.Unit, 5.0);
  EXPECT_EQ(row.Kept, 0.0);
}

std::vector<RankEntry> Entries(const std::vector<double>& payoffs) {
  std::vector<RankEntry> entries(payoffs.size() + 1, RankEntry{0.0, 0});
  for (std::size_t k = 0; k < payoffs.size(); ++k) {
    entries[k + 1] = {payoffs[k], static_cast<int>(k) + 1};
  }
  return entries;
}

// The ranking by a tree of maxima puts every entry where the exchange sort puts it, equal payoffs
// too, whose order decides the pairing of the round end.
TEST(ExchangeRankingTest, GivesTheExchangeSortsOrderEntryForEntry) {
  enum class Shape { Random, Ascending, Descending, AscendingRuns, Blocks };
  struct Case {
    const char* name;
    int size;
    Shape shape;
    int distinct;  // Random: payoffs drawn from this many values
  };
  const Case cases[] = {
      {"one", 1, Shape::Random, 5},
      {"two tied", 2, Shape::Random, 1},
      {"all tied", 300, Shape::Random, 1},
      {"two values", 257, Shape::Random, 2},
      {"few values", 1000, Shape::Random, 7},
      {"many ties", 999, Shape::Random, 60},
      {"distinct", 1024, Shape::Random, 1 << 30},
      {"ascending", 700, Shape::Ascending, 0},
      {"descending", 700, Shape::Descending, 0},
      {"ascending runs of ties", 800, Shape::AscendingRuns, 0},
      // Blocks of agents of one strategy whose payoffs differ by block, with ties within.
      {"blocks", 1500, Shape::Blocks, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Xoshiro256 random(static_cast<std::uint64_t>(c.size) * 31 + 7);
    std::vector<double> payoffs(static_cast<std::size_t>(c.size));
    for (int k = 0; k < c.size; ++k) {
      switch (c.shape) {
        case Shape::Random:
          payoffs[k] = random.UniformInt(c.distinct) * 0.5;
          break;
        case Shape::Ascending:
          payoffs[k] = k;
          break;
        case Shape::Descending:
          payoffs[k] = -k;
          break;
        case Shape::AscendingRuns:
          payoffs[k] = k / 7;
          break;
        case Shape::Blocks:
          payoffs[k] = (3 - k / 500) * 10 + random.UniformInt(12);
          break;
      }
    }
    std::vector<RankEntry> expected = Entries(payoffs);
    ExchangeSort(expected);
    std::vector<RankEntry> ranked = Entries(payoffs);
    ExchangeRanking().Sort(ranked);
    for (int k = 1; k <= c.size; ++k) {
      ASSERT_EQ(ranked[k].Agent, expected[k].Agent) << "position " << k;
      ASSERT_EQ(ranked[k].Payoff, expected[k].Payoff) << "position " << k;
    }
  }
}

// Records every payoff of every round, bit for bit, and the strategies after every round.
class Trace : public RunObserver {
 public:
  void RoundShown(const Population& population, const RunState& state) override {
    for (int a = 1; a <= state.Agents; ++a) {
      bits.push_back(std::bit_cast<std::uint64_t>(state.Payoff[a]));
      bits.push_back(static_cast<std::uint64_t>(population.AgentStrategy[a]));
    }
  }
  std::vector<std::uint64_t> bits;
};

// A direct run gives the same bits on one thread as on two or three, whichever agents the
// splits fall on, with execution errors and without, and whichever candidate pools it builds.
TEST(DirectSamplingTest, ARunIsTheSameForAnyNumberOfThreads) {
  const std::vector<SettingAssignment> cases[] = {
      {{"start", "1:150,21:30,31:20,41:37"}, {"iterations", "30"}, {"sampling", "direct"}},
      {{"start", "1:100,13:50,38:50"},
       {"iterations", "20"},
       {"error", "0.1"},
       {"sampling", "direct"}},
      // Candidate pools of every kind, built by the threads together.
      {{"start", "1:40,7:30,10:30,14:30,18:30,29:30,35:30,45:30"},
       {"iterations", "15"},
       {"sampling", "direct"}},
  };
  for (const auto& assignments : cases) {
    ModelSettings settings;
    SetSettings(settings, assignments);
    settings.RoundLimit = 4;
    struct Split {
      int threads;
      bool lists;  // one thread settles from the lists the threads use rather than the rows
    };
    std::vector<std::uint64_t> first;
    for (const Split split : {Split{1, false}, Split{1, true}, Split{2, true}, Split{3, true}}) {
      Population population;
      Xoshiro256 random(99);
      Trace trace;
      zantrel::Run run(population, random, &trace);
      run.SetThreads(split.threads, 1, split.lists ? 1 : settings.Agents + 1);
      run.Execute(settings);
      if (first.empty()) {
        first = trace.bits;
        ASSERT_FALSE(first.empty());
      } else {
        EXPECT_EQ(trace.bits, first) << split.threads << " threads, lists " << split.lists;
      }
    }
  }
}

}  // namespace
}  // namespace zantrel
