#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "round_measures.hpp"
#include "round_view.hpp"
#include "run.hpp"

namespace zantrel {
namespace {

// Sum of the weights of five iterations: 1 + 0.95 + 0.95^2 + 0.95^3 + 0.95^4.
constexpr double FiveWeights = 4.52438125;

ModelSettings SmallRun(const std::string& start, int rounds = 1) {
  ModelSettings settings;
  SetSettings(settings, {{"start", start}, {"iterations", "5"}, {"selection", "2"}});
  settings.RoundLimit = rounds;
  return settings;
}

// The measures of every round of a run, and what the views showed.
struct Measured {
  std::vector<RoundMeasures> Rounds;
  std::vector<std::vector<double>> Given;
  std::vector<std::vector<std::int32_t>> Played;
};

// Adds up what each agent gave from the kept diagonal of the gift matrix, apart from the
// recorder, and the strategies as each round begins.
class IndependentTally : public RunObserver {
 public:
  void RoundBegun(const Population& population, const RunState& state) override {
    given.emplace_back(static_cast<std::size_t>(state.Agents) + 1, 0.0);
    played.push_back(population.AgentStrategy);
  }
  void IterationSettled(const Population&, const RunState& state) override {
    for (int a = 1; a <= state.Agents; ++a) given.back()[a] += Endowment - state.GiftMatrix(a, a);
  }
  std::vector<std::vector<double>> given;
  std::vector<std::vector<std::int32_t>> played;
};

Measured MeasureRun(const ModelSettings& settings, std::uint64_t seed,
                    IndependentTally* tally = nullptr) {
  Measured measured;
  RoundRecorder recorder([&](const RoundView& view) {
    EXPECT_EQ(view.Round, static_cast<int>(measured.Rounds.size()) + 1);
    measured.Rounds.push_back(MeasureRound(view));
    measured.Given.emplace_back(view.Given.begin(), view.Given.end());
    measured.Played.emplace_back(view.PlayedStrategy.begin(), view.PlayedStrategy.end());
  });
  struct Both : RunObserver {
    RunObserver& first;
    IndependentTally* second;
    Both(RunObserver& f, IndependentTally* s) : first(f), second(s) {}
    void RoundBegun(const Population& p, const RunState& s) override {
      first.RoundBegun(p, s);
      if (second) second->RoundBegun(p, s);
    }
    void IterationSettled(const Population& p, const RunState& s) override {
      first.IterationSettled(p, s);
      if (second) second->IterationSettled(p, s);
    }
    void RoundShown(const Population& p, const RunState& s) override { first.RoundShown(p, s); }
  } both(recorder, tally);
  Population population;
  Xoshiro256 random(seed);
  Run run(population, random, &both);
  run.Execute(settings);
  return measured;
}

// Populations whose first round is known by hand: NonCoop keeps its whole endowment, which
// is worth 10.0 per iteration; I_Alt 10.0 of level 0 gives all of it to others, each gift worth
// double, so each agent receives 20.0 per iteration on average; and a giver stands at a level
// when it gave enough and enough of it to agents that gave enough themselves.
struct HandCase {
  std::string Start;
  std::optional<double> GivenNonCoop, GivenCAlt, GivenIAlt;
  double GivenTotal;
  std::optional<double> PayoffNonCoop, PayoffIAlt10;
  OneBased<double, StandingLevelTotal> Standing;
};

TEST(RoundMeasuresTest, FirstRoundMatchesHandComputation) {
  const std::vector<HandCase> cases = {
      {"1:10",
       0.0,
       std::nullopt,
       std::nullopt,
       0.0,
       10.0 * FiveWeights,
       std::nullopt,
       {0.0, 0.0, 0.0, 0.0, 0.0}},
      {"41:10",
       std::nullopt,
       std::nullopt,
       1.0,
       1.0,
       std::nullopt,
       20.0 * FiveWeights,
       {0.0, 1.0, 1.0, 1.0, 1.0}},
      // C_Alt 10.0 of level 0 gives everything to anyone as well; every gift reaches a giver.
      {"21:4,41:6",
       std::nullopt,
       1.0,
       1.0,
       1.0,
       std::nullopt,
       std::nullopt,
       {0.0, 1.0, 1.0, 1.0, 1.0}},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.Start);
    const Measured measured = MeasureRun(SmallRun(c.Start), 5);
    ASSERT_EQ(measured.Rounds.size(), 1u);
    const RoundMeasures& m = measured.Rounds[0];
    EXPECT_EQ(m.FamilyGiven[0], c.GivenNonCoop);
    EXPECT_EQ(m.FamilyGiven[1], c.GivenCAlt);
    EXPECT_EQ(m.FamilyGiven[2], c.GivenIAlt);
    EXPECT_EQ(m.TotalGiven, c.GivenTotal);
    if (c.PayoffNonCoop) {
      ASSERT_TRUE(m.MeanPayoff[1].has_value());
      EXPECT_NEAR(*m.MeanPayoff[1], *c.PayoffNonCoop, 1e-9);
    }
    if (c.PayoffIAlt10) {
      ASSERT_TRUE(m.MeanPayoff[9].has_value());
      EXPECT_NEAR(*m.MeanPayoff[9], *c.PayoffIAlt10, 1e-9);
    }
    for (int g = 2; g <= 4; ++g) EXPECT_FALSE(m.MeanPayoff[g].has_value()) << g;
    for (int level = 1; level <= StandingLevelTotal; ++level) {
      EXPECT_EQ(m.StandingShare[level], c.Standing[level]) << level;
    }
  }
}

// Five NonCoop and five I_Alt 10.0 of level 0: each I_Alt agent gives 1.25 to eight of its nine
// others, so at least three of the other four I_Alt agents, 3.75 or more, go to givers: every
// I_Alt agent stands at level 1 (2.4), at level 2 (4.9) only when all four are among the eight,
// and never at 3 (7.4) or 4 (9.9). What is given, doubled, plus what NonCoop keeps is what all
// earn.
TEST(RoundMeasuresTest, MixedRoundSharesAndPayoffsAddUp) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const Measured measured = MeasureRun(SmallRun("1:5,41:5"), seed);
    ASSERT_EQ(measured.Rounds.size(), 1u);
    const RoundMeasures& m = measured.Rounds[0];
    EXPECT_EQ(m.FamilyGiven[0], 0.0);
    EXPECT_FALSE(m.FamilyGiven[1].has_value());
    EXPECT_EQ(m.FamilyGiven[2], 1.0);
    EXPECT_EQ(m.TotalGiven, 0.5);
    EXPECT_EQ(m.StandingShare[1], 0.5);
    EXPECT_LE(m.StandingShare[2], 0.5);
    EXPECT_EQ(m.StandingShare[3], 0.0);
    EXPECT_EQ(m.StandingShare[4], 0.0);
    ASSERT_TRUE(m.MeanPayoff[1] && m.MeanPayoff[9]);
    EXPECT_NEAR(5 * *m.MeanPayoff[1] + 5 * *m.MeanPayoff[9], (5 * 10.0 + 5 * 20.0) * FiveWeights,
                1e-9);
    EXPECT_GE(*m.MeanPayoff[1], 10.0 * FiveWeights);
  }
}

// Over several rounds of a scenario, with selection and mutation changing strategies between
// them: the gifts and the strategies played match an independent tally, round by round.
TEST(RoundMeasuresTest, ViewsMatchAnIndependentTallyOverRounds) {
  ModelSettings settings;
  settings.Start.Scenario = 2;
  settings.RoundLimit = 4;
  SetSettings(settings, {{"iterations", "20"}});
  IndependentTally tally;
  const Measured measured = MeasureRun(settings, 11, &tally);
  ASSERT_EQ(measured.Rounds.size(), tally.given.size());
  ASSERT_GE(measured.Rounds.size(), 2u);
  bool changed = false;
  for (std::size_t r = 0; r < measured.Rounds.size(); ++r) {
    EXPECT_EQ(measured.Played[r], tally.played[r]) << r;
    double total = 0.0;
    for (int a = 1; a <= 100; ++a) {
      EXPECT_NEAR(measured.Given[r][a], tally.given[r][a], 1e-9) << r << ' ' << a;
      total += tally.given[r][a];
    }
    EXPECT_NEAR(measured.Rounds[r].TotalGiven, total / (100 * 20 * Endowment), 1e-12);
    if (r > 0 && measured.Played[r] != measured.Played[r - 1]) changed = true;
  }
  EXPECT_TRUE(changed) << "the rounds should differ, or the test shows nothing";
}

TEST(RoundMeasuresTest, ValuesFollowTheNamesAndLeaveEmptyGroupsEmpty) {
  RoundMeasures m;
  m.FamilyGiven = {0.0, 0.25, std::nullopt};
  m.TotalGiven = 0.125;
  m.MeanPayoff[3] = 7.5;
  m.StandingShare = {0.0, 0.5, 0.25, 0.0, 0.0};
  const auto values = MeasureValues(m);
  auto at = [&](std::string_view name) {
    for (int k = 0; k < MeasureTotal; ++k) {
      if (MeasureNames[k] == name) return values[k];
    }
    ADD_FAILURE() << name;
    return std::optional<double>();
  };
  EXPECT_EQ(at("given_noncoop"), 0.0);
  EXPECT_EQ(at("given_calt"), 0.25);
  EXPECT_EQ(at("given_ialt"), std::nullopt);
  EXPECT_EQ(at("given_total"), 0.125);
  EXPECT_EQ(at("payoff_g3"), 7.5);
  EXPECT_EQ(at("payoff_g4"), std::nullopt);
  EXPECT_EQ(at("standing_1"), 0.5);
  EXPECT_EQ(at("standing_2"), 0.25);
}

}  // namespace
}  // namespace zantrel
