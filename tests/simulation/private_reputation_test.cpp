#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "counter_random.hpp"
#include "reputations/private_reputation.hpp"
#include "run.hpp"
#include "settling.hpp"

namespace zantrel {
namespace {

// 32-bit words handed out from a script shared by every observer's source; running out fails.
struct ScriptedWords {
  std::deque<std::uint32_t>* words;
  std::uint32_t NextWord() {
    if (words->empty()) {
      ADD_FAILURE() << "an observer drew more words than scripted";
      return 0;
    }
    const std::uint32_t word = words->front();
    words->pop_front();
    return word;
  }
};

constexpr std::uint32_t Low = 0;            // below any chance above 0: the event happens
constexpr std::uint32_t High = 0xffffffff;  // at or above any chance below 1: it does not

// Nine agents in their second iteration, settled: agent 1 gives 5.0 to each of 2 and 4, agent 2
// gives its 10.0 to agent 1, agent 3 gives 5.0 to agent 4, and the others keep everything. By the
// public rule 1 stands at levels 1 and 2 (half of what it gave went to agent 2, which gave 10.0),
// 2 at every level, 3 and 4 nowhere (3's gift went to an agent that gave nothing).
struct NineAgents {
  RunState state;
  PrivateViews views{9};
  std::deque<std::uint32_t> words;

  NineAgents(double observation, double error) : state(Settings(observation, error)) {
    state.Iteration = 2;
    for (int a = 1; a <= 9; ++a) state.GiftMatrix.Row(a).Kept = Endowment;
    Gives(1, {2, 4}, 5.0);
    Gives(2, {1}, 10.0);
    Gives(3, {4}, 5.0);
    SettleIteration(state);
    views.SetTruth(state, 1, 10);
  }
  static ModelSettings Settings(double observation, double error) {
    ModelSettings settings;
    SetSettings(settings, {{"start", "21:9"}, {"selection", "1"}});
    settings.Observation = observation;
    settings.AssessmentError = error;
    return settings;
  }
  void Gives(int giver, std::initializer_list<int> receivers, double unit) {
    std::array<AgentIndex, MaxRecipients> list{};
    std::copy(receivers.begin(), receivers.end(), list.begin());
    state.GiftMatrix.Row(giver).Give(list.data(), static_cast<int>(receivers.size()), unit);
  }
  void Observe(int observer) {
    views.ObserveRange(state, observer, observer + 1, [&](int) { return ScriptedWords{&words}; });
    EXPECT_TRUE(words.empty()) << "scripted words left over";
  }
};

constexpr View Contribution(std::initializer_list<int> steps) {
  View view = 0;
  for (const int s : steps) view |= GaveAtLeast(s);
  return view;
}
constexpr View Standing(std::initializer_list<int> levels) {
  View view = 0;
  for (const int l : levels) view |= StandsAt(l);
  return view;
}

TEST(PrivateReputationTest, TheSettledIterationIsThePublicOneTheObserversJudge) {
  NineAgents f(1.0, 0.0);
  const bool expected[5][4] = {{true, true, false, false},
                               {true, true, true, true},
                               {false, false, false, false},
                               {false, false, false, false},
                               {false, false, false, false}};
  for (int agent = 1; agent <= 5; ++agent) {
    for (int level = 1; level <= 4; ++level) {
      EXPECT_EQ(f.state.StandingFlags[level][agent], expected[agent - 1][level - 1])
          << "agent " << agent << " level " << level;
    }
  }
}

// A bystander, agent 5, that judged agent 2 in an earlier iteration to have given nothing and to
// stand nowhere, and has not seen agent 3 or 4 this round. It observes 1 and 3 (words below half
// of 2^32), not the others, and one of its judgements of 1 is wrong (a word below a quarter).
TEST(PrivateReputationTest, AnObserverJudgesByItsOwnViewOfTheReceivers) {
  NineAgents f(0.5, 0.25);
  f.views.BeginRound();
  f.views.Set(5, 2, 0);
  // Agent 1: observed; the judgement "stands at level 1" (the fifth) is wrong.
  f.words = {Low, High, High, High, High, Low, High, High, High};
  // Agent 2: not observed. Agent 3: observed, no error. Agents 4, 6, 7, 8, 9: not observed.
  for (const std::uint32_t w : {High, Low, High, High, High, High, High, High, High, High}) {
    f.words.push_back(w);
  }
  for (int j = 4; j <= 9; ++j) {
    if (j != 5) f.words.push_back(High);
  }
  f.Observe(5);
  // Agent 1 gave 10.0, to 2 (judged to have given nothing) and 4 (which gave nothing, but 5 did
  // not see it: never observed, it passes every judgement). Level 1 and 2: 5.0 to agent 4, so it
  // stands there; the error turns level 1. Level 3: 5.0 falls short of 7.4.
  EXPECT_EQ(f.views.At(5, 1), Contribution({1, 2, 3, 4}) | Standing({2}));
  // Agent 3 gave 5.0 to agent 4, judged by the same benefit of the doubt: levels 1 and 2, where
  // the public rule gives none.
  EXPECT_EQ(f.views.At(5, 3), Contribution({1, 2}) | Standing({1, 2}));
  // Unobserved agents keep the views they had.
  EXPECT_EQ(f.views.At(5, 2), 0);
  EXPECT_EQ(f.views.At(5, 4), EveryJudgementYes);
  // No other observer moved.
  for (int o = 1; o <= 9; ++o) {
    if (o == 5) continue;
    for (int j = 1; j <= 9; ++j) EXPECT_EQ(f.views.At(o, j), EveryJudgementYes) << o << " " << j;
  }
}

// Agent 4 receives half of agent 1's gifts. It knows it gave nothing itself, whatever it holds of
// itself, so agent 1 stands with it only by the half that went to agent 2.
TEST(PrivateReputationTest, AnObserverKnowsWhatItGaveItself) {
  NineAgents f(0.5, 0.0);
  f.views.BeginRound();
  // It observes agent 1 only; no error is drawn.
  f.words = {Low};
  for (int j = 2; j <= 9; ++j) {
    if (j != 4) f.words.push_back(High);
  }
  f.views.Set(4, 2, Contribution({1}));  // agent 2 judged to have given at least 2.5 only
  f.Observe(4);
  // Level 1: 5.0 to agent 2, judged to have given 2.5: stands. Level 2: agent 2 is judged short
  // of 5.0 and agent 4 gave nothing: it does not.
  EXPECT_EQ(f.views.At(4, 1), Contribution({1, 2, 3, 4}) | Standing({1}));
}

// All observed and no errors: every view is the public totals and standing of the iteration.
TEST(PrivateReputationTest, ObservingEverythingWithoutErrorsGivesThePublicJudgements) {
  NineAgents f(1.0, 0.0);
  f.views.BeginRound();
  for (int o = 1; o <= 9; ++o) f.Observe(o);  // no word drawn
  const View expected[5] = {Contribution({1, 2, 3, 4}) | Standing({1, 2}),
                            Contribution({1, 2, 3, 4}) | Standing({1, 2, 3, 4}),
                            Contribution({1, 2}), 0, 0};
  for (int o = 1; o <= 9; ++o) {
    for (int j = 1; j <= 5; ++j) {
      if (j != o) {
        EXPECT_EQ(f.views.At(o, j), expected[j - 1]) << o << " " << j;
      }
    }
  }
}

// The words an observer draws in an iteration: one for each other agent when 0 < q < 1, and
// eight for each agent it observes when 0 < e < 1; none for a chance of 0 or 1. Counted on the
// observers' own sources, and the observations replayed from the same streams by the rule.
TEST(PrivateReputationTest, EachObserverDrawsTheWordsItsChancesCallFor) {
  struct Case {
    double observation;
    double error;
  };
  const Case cases[] = {{0.5, 0.1}, {0.3, 0.0}, {1.0, 0.2}, {1.0, 1.0},
                        {0.7, 1.0}, {0.0, 0.3}, {1.0, 0.0}};
  constexpr std::uint64_t seed = 77;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.observation) + " " + std::to_string(c.error));
    NineAgents f(c.observation, c.error);
    f.views.BeginRound();
    std::vector<std::uint64_t> drawn(10, 0);
    struct Counting {
      GiverRandom source;
      std::uint64_t* count;
      std::uint32_t NextWord() {
        ++*count;
        return source.NextWord();
      }
    };
    f.views.ObserveRange(f.state, 1, 10, [&](int o) {
      return Counting{GiverRandom::ForObserver(seed, 0, 2, o), &drawn[o]};
    });
    const bool drawSeen = c.observation > 0.0 && c.observation < 1.0;
    const bool drawErrors = c.observation > 0.0 && c.error > 0.0 && c.error < 1.0;
    for (int o = 1; o <= 9; ++o) {
      std::uint64_t expected = 0;
      GiverRandom replay = GiverRandom::ForObserver(seed, 0, 2, o);
      for (int j = 1; j <= 9; ++j) {
        if (j == o) continue;
        bool observed = c.observation >= 1.0;
        if (drawSeen) {
          ++expected;
          observed = static_cast<double>(replay.NextWord()) < c.observation * 0x1p32;
        }
        if (observed && drawErrors) {
          expected += 8;
          for (int b = 0; b < 8; ++b) replay.NextWord();
        }
      }
      EXPECT_EQ(drawn[o], expected) << "observer " << o;
    }
  }
}

// Records each round's payoffs and the strategies they were earned with.
class RoundRecords : public RunObserver {
 public:
  void RoundBegun(const Population& population, const RunState&) override {
    played_ = population.AgentStrategy;
  }
  void RoundShown(const Population&, const RunState& state) override {
    Strategies.push_back(played_);
    Payoffs.push_back(state.Payoff);
  }
  std::vector<std::vector<std::int32_t>> Strategies;
  std::vector<std::vector<double>> Payoffs;

 private:
  std::vector<std::int32_t> played_;
};

RoundRecords RecordRun(const ModelSettings& settings, std::uint64_t seed, int threads = 1) {
  Population population;
  Xoshiro256 random(seed);
  RoundRecords records;
  zantrel::Run run(population, random, &records);
  run.SetThreads(threads, 1);
  run.Execute(settings);
  return records;
}

void ExpectSamePayoffs(const RoundRecords& a, const RoundRecords& b) {
  ASSERT_EQ(a.Payoffs.size(), b.Payoffs.size());
  for (std::size_t r = 0; r < a.Payoffs.size(); ++r) {
    for (std::size_t k = 1; k < a.Payoffs[r].size(); ++k) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(a.Payoffs[r][k]),
                std::bit_cast<std::uint64_t>(b.Payoffs[r][k]))
          << "round " << r + 1 << " agent " << k;
    }
  }
}

// With observation 0 nobody learns anything: every view keeps the benefit of the doubt it starts
// each round with, so every C_Alt and I_Alt giver considers every other agent, as variant 1 of
// its group does. The run is that of the same population with each such strategy replaced by its
// group's variant 1, payoff for payoff, whatever the error of judgement (no judgement is formed).
TEST(PrivateReputationTest, WithoutObservationEveryGiverActsAsItsGroupsFirstVariant) {
  for (const char* sampling : {"thinning", "direct"}) {
    SCOPED_TRACE(sampling);
    ModelSettings blind;
    SetSettings(blind, {{"start", "1:3,8:3,14:2,24:3,29:2,34:3,45:2"},
                        {"iterations", "20"},
                        {"stop", "none"},
                        {"sampling", sampling},
                        {"observation", "0"},
                        {"assessment_error", "0.3"}});
    blind.RoundLimit = 6;
    ModelSettings firstVariants;
    SetSettings(firstVariants, {{"start", "1:3,6:3,11:2,21:3,26:2,31:3,41:2"},
                                {"iterations", "20"},
                                {"stop", "none"},
                                {"sampling", sampling}});
    firstVariants.RoundLimit = 6;
    for (const std::uint64_t seed : {3u, 4u}) {
      const RoundRecords a = RecordRun(blind, seed);
      const RoundRecords b = RecordRun(firstVariants, seed);
      ExpectSamePayoffs(a, b);
      for (std::size_t r = 0; r < a.Strategies.size(); ++r) {
        for (std::size_t k = 1; k < a.Strategies[r].size(); ++k) {
          const auto [group, variant] = GetStrategyId(a.Strategies[r][k]);
          EXPECT_EQ(5 * (group - 1) + 1, b.Strategies[r][k]) << "round " << r + 1;
        }
      }
    }
  }
}

// The views draw from the observers' own sources, never from the run's: in a population whose
// givers read no view (NonCoop and the first variants), a run with private and noisy reputations
// is the run without them, under thinning too.
TEST(PrivateReputationTest, TheViewsTakeNothingFromTheRunsSource) {
  ModelSettings open;
  SetSettings(open, {{"start", "1:10,6:5,21:5,26:5,41:5"}, {"iterations", "30"}});
  open.RoundLimit = 5;
  ModelSettings noisy = open;
  noisy.Observation = 0.5;
  noisy.AssessmentError = 0.2;
  ExpectSamePayoffs(RecordRun(noisy, 11), RecordRun(open, 11));
}

// The observers are split among threads under either sampling, and the givers too under direct
// sampling: the same bits on one, two and three threads, the shared settling lists included.
TEST(PrivateReputationTest, RunsGiveTheSameBitsOnAnyNumberOfThreads) {
  for (const char* sampling : {"direct", "thinning"}) {
    SCOPED_TRACE(sampling);
    ModelSettings settings;
    SetSettings(settings, {{"start", "1:100,23:100,43:100"},
                           {"iterations", "8"},
                           {"sampling", sampling},
                           {"observation", "0.5"},
                           {"assessment_error", "0.05"},
                           {"error", "0.05"}});
    settings.RoundLimit = 2;
    const RoundRecords one = RecordRun(settings, 5, 1);
    ExpectSamePayoffs(RecordRun(settings, 5, 2), one);
    ExpectSamePayoffs(RecordRun(settings, 5, 3), one);
  }
}

}  // namespace
}  // namespace zantrel
