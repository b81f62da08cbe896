#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "extended.hpp"
#include "round_end.hpp"
#include "scenario_settings.hpp"
#include "scripted_random.hpp"

namespace zantrel {
namespace {

using ::testing::ElementsAre;

// Agent a holds strategy id a mod 25 + 1 and has the payoff 1000 - a unless told otherwise, so
// every payoff is distinct and agent 1 ranks first.
struct RoundEndFixture {
  Population population;
  RunState state;

  RoundEndFixture() : state(ScenarioSettings(0)) {
    population.DefaultValues(state.Settings);
    for (int a = 1; a <= ScenarioAgentCount; ++a) {
      population.AgentStrategy[a] = a % 25 + 1;
      state.Payoff[a] = 1000.0 - a;
    }
    population.Recount();
    state.Round = 1;
  }
};

TEST(RankingTest, ExchangeSortCarriesAnEqualPayoffPastItsTwin) {
  RoundEndFixture f;
  f.state.Payoff[1] = 2000.0;
  f.state.Payoff[2] = 2000.0;
  f.state.Payoff[3] = 3000.0;
  const auto ranking = RankByPayoff(f.state);
  // Agent 3 is exchanged with agent 1 and so lands behind agent 2, against index order.
  EXPECT_THAT((std::array{ranking[1].Agent, ranking[2].Agent, ranking[3].Agent}),
              ElementsAre(3, 2, 1));
  EXPECT_EQ(ranking[100].Agent, 100);
}

TEST(EndRoundTest, DistinctPayoffsPairTheBestWithTheWorstAfterOneDrawEach) {
  RoundEndFixture f;
  ScriptedRandom random;
  random.Int(1, 0).Int(1, 0);
  EndRound(f.population, f.state, random);
  EXPECT_TRUE(random.Exhausted());
  // Agent 100 takes agent 1's id, 99 takes 2's, ..., 96 takes 5's.
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(f.population.AgentStrategy[101 - k], k % 25 + 1) << k;
  EXPECT_EQ(f.population.AgentStrategy[95], 95 % 25 + 1);
}

TEST(EndRoundTest, TieAroundPositionFiveIsDrawnWithoutRepeats) {
  RoundEndFixture f;
  for (int a = 3; a <= 8; ++a) f.state.Payoff[a] = 995.0;  // positions 3..8
  ScriptedRandom random;
  // Block of six: 2 picks agent 5, the repeat is redrawn, then agents 3 and 8.
  random.Int(6, 2).Int(6, 2).Int(6, 0).Int(6, 5).Int(1, 0);
  const auto ranking = RankByPayoff(f.state);
  EXPECT_THAT(SelectTop(ranking, 5, random), ElementsAre(1, 2, 5, 3, 8));
  EXPECT_THAT(SelectBottom(ranking, 5, random), ElementsAre(100, 99, 98, 97, 96));
  EXPECT_TRUE(random.Exhausted());
}

TEST(EndRoundTest, TieAroundPosition96IsTakenFromTheBottomUp) {
  RoundEndFixture f;
  for (int a = 94; a <= 98; ++a) f.state.Payoff[a] = 905.0;  // positions 94..98
  ScriptedRandom random;
  // The block is listed from position 98 up to 94: 0 is agent 98, 4 is agent 94.
  random.Int(5, 4).Int(5, 0).Int(5, 4).Int(5, 1);
  const auto ranking = RankByPayoff(f.state);
  EXPECT_THAT(SelectBottom(ranking, 5, random), ElementsAre(100, 99, 94, 98, 97));
  EXPECT_TRUE(random.Exhausted());
}

TEST(EndRoundTest, AllPayoffsEqualDrawBothListsFromEveryoneAndAnAgentCanBeInBoth) {
  RoundEndFixture f;
  std::fill(f.state.Payoff.begin(), f.state.Payoff.end(), 7.0);
  for (int a = 1; a <= ScenarioAgentCount; ++a) f.population.AgentStrategy[a] = 1;
  f.population.AgentStrategy[10] = 6;
  f.population.AgentStrategy[20] = 7;
  f.population.Recount();
  ScriptedRandom random;
  // Top: agents 10, 20, 30, 40, 50. Bottom: agents 20, 60, 70, 80, 90.
  for (int r : {9, 19, 29, 39, 49}) random.Int(100, r);
  for (int r : {80, 40, 30, 20, 10}) random.Int(100, r);  // listed from agent 100 down
  EndRound(f.population, f.state, random);
  EXPECT_TRUE(random.Exhausted());
  // Agent 20 first takes agent 10's id 6, then passes it on to agent 60.
  EXPECT_EQ(f.population.AgentStrategy[20], 6);
  EXPECT_EQ(f.population.AgentStrategy[60], 6);
  EXPECT_EQ(f.population.StrategyCount[6], 3);
  EXPECT_EQ(f.population.StrategyCount[7], 0);
  EXPECT_EQ(f.population.PrevStrategyCount[7], 1);
}

// Every fifth agent holds id 6, the others id 1, so the best five and the worst five hold the
// same ids and the replacement changes no count, unless the best agent holds id 11.
TEST(EndRoundTest, SteadyRuleNeedsTwoUnchangedRoundEndsInARow) {
  struct Case {
    std::vector<bool> unchanged;  // per round end
    std::vector<bool> finished;
  };
  const Case cases[] = {
      {{true, true}, {false, true}},
      {{true, false, true}, {false, false, false}},
      {{false, true, true}, {false, false, true}},
  };
  for (const Case& c : cases) {
    Population population;
    RunState state(ScenarioSettings(0, 500));
    population.DefaultValues(state.Settings);
    for (std::size_t k = 0; k < c.unchanged.size(); ++k) {
      for (int a = 1; a <= ScenarioAgentCount; ++a) {
        population.AgentStrategy[a] = a % 5 == 0 ? 6 : 1;
        state.Payoff[a] = 1000.0 - a;
      }
      if (!c.unchanged[k]) population.AgentStrategy[1] = 11;  // handed on to agent 100
      population.Recount();
      state.Round = static_cast<int>(k) + 1;
      ScriptedRandom random;
      random.Int(1, 0).Int(1, 0);
      EndRound(population, state, random);
      EXPECT_TRUE(random.Exhausted()) << "round end " << k + 1;
      EXPECT_EQ(state.Finished, c.finished[k]) << "round end " << k + 1;
    }
    EXPECT_EQ(state.StopRules, c.finished.back() ? unsigned{StopSteady} : 0u);
  }
}

TEST(EndRoundTest, RoundLimitUniformGroupAndUniformGiftEndTheRun) {
  struct Case {
    int round;
    int firstId;   // agents 1..60; the best five hand it to the worst five
    int secondId;  // agents 61..100
    unsigned rules;
  };
  const Case cases[] = {
      {50, 1, 6, StopRoundLimit},   {3, 11, 11, StopUniformGroup | StopUniformGift},
      {3, 11, 33, StopUniformGift},  // 60 C_Alt and 40 I_Alt agents, all giving 5.0
      {3, 11, 34, StopUniformGift}, {3, 11, 16, 0},
  };
  for (const Case& c : cases) {
    Population population;
    RunState state(ScenarioSettings(2));
    population.DefaultValues(state.Settings);
    for (int a = 1; a <= ScenarioAgentCount; ++a) {
      population.AgentStrategy[a] = a <= 60 ? c.firstId : c.secondId;
      state.Payoff[a] = 1000.0 - a;
    }
    population.Recount();
    state.Round = c.round;
    ScriptedRandom random;
    random.Int(1, 0).Int(1, 0);
    EndRound(population, state, random);
    SCOPED_TRACE(c.secondId);
    EXPECT_TRUE(random.Exhausted());
    EXPECT_EQ(state.Finished, c.rules != 0);
    EXPECT_EQ(state.StopRules, c.rules);
  }
}

// Ten agents; agent a holds id a + 5 and has the payoff `payoffOf(a)`; the given update rule and
// three events or replacements, no optional stop rule.
struct SmallRoundEnd {
  Population population;
  RunState state;

  SmallRoundEnd(const char* update, double (*payoffOf)(int)) : state(SettingsFor(update)) {
    population.DefaultValues(state.Settings);
    for (int a = 1; a <= 10; ++a) {
      population.AgentStrategy[a] = a + 5;
      state.Payoff[a] = payoffOf(a);
    }
    population.Recount();
    state.Round = 1;
  }

  static ModelSettings SettingsFor(const char* update) {
    ModelSettings settings;
    SetSettings(settings,
                {{"start", "6:10"}, {"selection", "3"}, {"stop", "none"}, {"update", update}});
    return settings;
  }

  std::vector<int> Strategies() const {
    return {population.AgentStrategy.begin() + 1, population.AgentStrategy.end()};
  }
};

TEST(ImitationTest, EachAgentCopiesABetterPartnerByTheShareOfThePayoffRange) {
  SmallRoundEnd f("imitation", [](int a) { return 11.0 - a; });  // 10 down to 1: range 9
  const double oneNinth = ExtendedDivide(ExtendedSubtract(7.0, 6.0), ExtendedSubtract(10.0, 1.0));
  ScriptedRandom random;
  random.Int(9, 4);                 // agent 1: partner 6 earned less, no real drawn
  random.Int(9, 0).Real(0.1);       // agent 2: partner 1, chance 1/9: copies id 6
  random.Int(9, 1).Real(0.1);       // agent 3: partner 2, copies the id 2 ended the round with
  random.Int(9, 8);                 // agent 4: partner 10 earned less
  random.Int(9, 3).Real(oneNinth);  // agent 5: partner 4, x equal to the chance: no copy
  random.Int(9, 0).Real(0.5);       // agent 6: partner 1, chance 5/9: copies id 6
  for (int a = 7; a <= 9; ++a) random.Int(9, 8);  // partner 10: earned less
  random.Int(9, 8).Real(0.9);  // agent 10: partner 9 (shifted past nobody), no copy
  EndRound(f.population, f.state, random);
  EXPECT_TRUE(random.Exhausted());
  EXPECT_EQ(f.Strategies(), (std::vector<int>{6, 6, 7, 9, 10, 6, 12, 13, 14, 15}));
  EXPECT_EQ(f.population.StrategyCount[6], 3);
  EXPECT_EQ(f.population.PrevStrategyCount[8], 1);
  EXPECT_EQ(f.population.StrategyCount[8], 0);
}

TEST(ImitationTest, EqualPayoffsDrawOnlyPartnersAndChangeNothing) {
  SmallRoundEnd f("imitation", [](int) { return 0.0; });
  ScriptedRandom random;
  for (int a = 1; a <= 10; ++a) random.Int(9, a % 9);
  EndRound(f.population, f.state, random);
  EXPECT_TRUE(random.Exhausted());
  EXPECT_EQ(f.Strategies(), (std::vector<int>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(MoranTest, DeathsTakeAParentByPayoffAsStrategiesStandAtEachEvent) {
  SmallRoundEnd f("moran", [](int a) { return a - 1.0; });  // 0 up to 9
  ScriptedRandom random;
  // Agent 3 dies; the others' payoffs add up to 43, and the running sums 0, 1, 4, 8, 13, 19, 26
  // first exceed 21.5 at agent 8.
  random.Int(10, 2).Real(0.5);
  // Agent 9 dies; a target of 0 is not exceeded by agent 1's running sum of 0, but by agent 2's.
  random.Int(10, 8).Real(0.0);
  // Agent 1 dies; a target of 2.25 is first exceeded at agent 3, which now holds agent 8's id.
  random.Int(10, 0).Real(0.05);
  EndRound(f.population, f.state, random);
  EXPECT_TRUE(random.Exhausted());
  EXPECT_EQ(f.Strategies(), (std::vector<int>{13, 7, 13, 9, 10, 11, 12, 13, 7, 15}));
}

// A target that rounding brings up to the whole sum is exceeded by no running sum: the parent
// is then the last other agent. (A scripted real of 1.0 stands for such a target.)
TEST(MoranTest, ATargetNoRunningSumExceedsFallsToTheLastOtherAgent) {
  SmallRoundEnd f("moran", [](int a) { return a - 1.0; });
  ScriptedRandom random;
  random.Int(10, 9).Real(1.0);  // agent 10 dies: the last other is agent 9
  random.Int(10, 2).Real(1.0);  // agent 3 dies: agent 10, with agent 9's id
  random.Int(10, 0).Real(0.0);  // agent 1 dies: agent 2, the first to exceed 0
  EndRound(f.population, f.state, random);
  EXPECT_TRUE(random.Exhausted());
  EXPECT_EQ(f.Strategies(), (std::vector<int>{7, 7, 14, 9, 10, 11, 12, 13, 14, 14}));
}

TEST(MoranTest, WhenAllOthersEarnedNothingTheParentIsAUniformOther) {
  SmallRoundEnd f("moran", [](int a) { return a == 4 ? 5.0 : 0.0; });
  ScriptedRandom random;
  // Agent 4 dies and the others earned nothing: a uniform other, 3 + 1 shifted past 4 to 5.
  random.Int(10, 3).Int(9, 3);
  // Agent 10 dies; the others' payoffs add up to agent 4's 5.0, and agent 4 is drawn by payoff
  // with the id it took from agent 5. So does agent 1.
  random.Int(10, 9).Real(0.999);
  random.Int(10, 0).Real(0.0);
  EndRound(f.population, f.state, random);
  EXPECT_TRUE(random.Exhausted());
  EXPECT_EQ(f.Strategies(), (std::vector<int>{10, 7, 8, 10, 10, 11, 12, 13, 14, 10}));
}

TEST(MutateTest, MutatingAgentsRedrawUntilTheIdChanges) {
  RoundEndFixture f;
  for (int a = 1; a <= ScenarioAgentCount; ++a) f.population.AgentStrategy[a] = 7;
  ScriptedRandom random;
  random.Real(0.0149999).Int(25, 6).Int(25, 6).Int(25, 0);  // agent 1: id 7 twice, then id 1
  random.Real(0.015);                                       // agent 2: not below the rate
  for (int a = 3; a <= ScenarioAgentCount; ++a) random.Real(0.9);
  Mutate(f.population, f.state, random);
  EXPECT_TRUE(random.Exhausted());
  EXPECT_EQ(f.population.AgentStrategy[1], 1);
  EXPECT_EQ(f.population.AgentStrategy[2], 7);
  EXPECT_EQ(f.population.StrategyCount[1], 1);
  EXPECT_EQ(f.population.StrategyCount[7], 99);
}

TEST(MutateTest, DrawsNothingWithoutMutationOrOnceTheRunIsEnding) {
  for (bool mutationOn : {false, true}) {
    RoundEndFixture f;
    f.state.MutationChance = mutationOn ? 0.015 : 0.0;
    f.state.Finished = mutationOn;
    f.population.AgentStrategy[1] = 9;  // recounted all the same
    ScriptedRandom random;
    Mutate(f.population, f.state, random);
    EXPECT_TRUE(random.Requests().empty());
    EXPECT_EQ(f.population.StrategyCount[9], 5);
  }
}

}  // namespace
}  // namespace zantrel
