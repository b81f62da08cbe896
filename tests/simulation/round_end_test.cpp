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
