#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "sampling/thinning.hpp"
#include "scripted_random.hpp"

namespace zantrel {
namespace {

// Everyone NonCoop except the agents given; the run state in the given iteration.
struct GivingFixture {
  Population population;
  RunState state;

  explicit GivingFixture(int iteration) {
    std::fill(population.AgentStrategy.begin(), population.AgentStrategy.end(), 1);
    population.AgentStrategy[0] = 0;
    state.Iteration = iteration;
  }

  void Give(ScriptedRandom& random) {
    state.GiftMatrix.Clear();
    GiveAll(population, state, random);
  }

  std::vector<int> Recipients(int giver) const {
    const GiftRow& row = state.GiftMatrix.Row(giver);
    return {row.Receiver.begin(), row.Receiver.begin() + row.Count};
  }
};

TEST(GivingTest, NonCoopKeepsItsWholeEndowmentAndDrawsNothing) {
  for (int iteration : {1, 2}) {
    GivingFixture f(iteration);
    ScriptedRandom random;
    f.Give(random);
    for (int a = 1; a <= ScenarioAgentCount; ++a) {
      EXPECT_EQ(f.state.GiftMatrix(a, a), 10.0);
      EXPECT_EQ(f.state.GiftMatrix.Row(a).Count, 0);
    }
    EXPECT_TRUE(random.Requests().empty());
  }
}

TEST(GivingTest, OpeningDrawTakesEightDistinctOthersAndRedrawsSelfAndRepeats) {
  struct Case {
    int id;
    double unit;
    double kept;
  };
  const Case cases[] = {{6, 0.3125, 7.5}, {11, 0.625, 5.0},  {16, 0.9375, 2.5},
                        {21, 1.25, 0.0},  {26, 0.3125, 7.5}, {45, 1.25, 0.0}};
  for (const Case& c : cases) {
    GivingFixture f(1);
    f.population.AgentStrategy[5] = c.id;
    ScriptedRandom random;
    // 4 hits the giver itself (agent 5) and the second 9 repeats agent 10: both are redrawn.
    for (int r : {4, 9, 9, 0, 1, 2, 3, 5, 6, 99}) random.Int(100, r);
    f.Give(random);
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(random.Exhausted());
    EXPECT_EQ(f.Recipients(5), (std::vector<int>{1, 2, 3, 4, 6, 7, 10, 100}));
    for (int b : f.Recipients(5)) EXPECT_EQ(f.state.GiftMatrix(5, b), c.unit);
    EXPECT_EQ(f.state.GiftMatrix(5, 5), c.kept);
  }
}

// Agent 50, a C_Alt of the given id, looks at the agents that gave at least its threshold.
struct CandidateCase {
  int id;
  std::vector<int> givers;  // agents whose GivenTotal reaches every threshold
  double unit;
  double kept;
};

TEST(GivingTest, LaterIterationsShareTheAmountAmongFewCandidates) {
  const CandidateCase cases[] = {
      {22, {}, 0.0, 10.0},                                                 // no candidate
      {7, {3, 60, 80}, 0.8333333333333334, 7.5},                           // 2.5 over 3
      {17, {1, 2, 3, 4, 5, 6, 7}, 1.0714285714285714, 2.500000000000001},  // 7.5 over 7
      {22, {9}, 10.0, 0.0},                                                // 10.0 to one
      {12, {1, 2, 3, 51, 52, 53, 54, 99}, 0.625, 5.0},                     // exactly eight
  };
  for (const CandidateCase& c : cases) {
    GivingFixture f(2);
    f.population.AgentStrategy[50] = c.id;
    for (int g : c.givers) f.state.GivenTotal[g] = 10.0;
    f.state.GivenTotal[50] = 10.0;  // the giver never considers itself
    ScriptedRandom random;
    f.Give(random);
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(random.Requests().empty());
    EXPECT_EQ(f.Recipients(50), c.givers);
    for (int b : c.givers) EXPECT_EQ(f.state.GiftMatrix(50, b), c.unit);
    EXPECT_EQ(f.state.GiftMatrix(50, 50), c.kept);
  }
}

TEST(GivingTest, ThresholdsAreExactAndStandingLevelsSelectFlaggedAgents) {
  GivingFixture f(2);
  f.population.AgentStrategy[1] = 25;  // C_Alt, threshold 10.0
  f.population.AgentStrategy[2] = 38;  // I_Alt, level 2
  f.state.GivenTotal[10] = 10.0;
  f.state.GivenTotal[11] = 9.999999999999998;
  // Standing at any level comes with a total of at least 2.4, as settling sets it.
  for (const int agent : {2, 20, 30}) f.state.GivenTotal[agent] = 5.0;
  f.state.StandingFlags[2][20] = true;
  f.state.StandingFlags[2][2] = true;  // the giver itself
  f.state.StandingFlags[3][30] = true;
  ScriptedRandom random;
  f.Give(random);
  EXPECT_EQ(f.Recipients(1), (std::vector<int>{10}));
  EXPECT_EQ(f.Recipients(2), (std::vector<int>{20}));
  EXPECT_EQ(f.state.GiftMatrix(2, 20), 7.5);
}

// The literal rule: remove the (r+1)-th remaining candidate for each draw r.
std::vector<int> ThinByRemoval(std::vector<int> list, const std::vector<int>& draws) {
  for (int r : draws) list.erase(list.begin() + r);
  return list;
}

TEST(GivingTest, ThinningDrawsOverShrinkingRangesAndKeepsTheSurvivorsInOrder) {
  std::vector<int> others;
  for (int a = 2; a <= ScenarioAgentCount; ++a) others.push_back(a);
  using Pattern = int (*)(int range, int k);
  const Pattern patterns[] = {
      [](int, int) { return 0; },                              // always the first
      [](int range, int) { return range - 1; },                // always the last
      [](int range, int k) { return (k * 37 + 11) % range; },  // spread out
  };
  for (Pattern pattern : patterns) {
    GivingFixture f(2);
    f.population.AgentStrategy[1] = 6;  // C_Alt variant 1 considers all 99 others
    ScriptedRandom random;
    std::vector<int> draws;
    for (int range = 99; range >= 9; --range) {
      draws.push_back(pattern(range, static_cast<int>(draws.size())));
      random.Int(range, draws.back());
    }
    f.Give(random);
    EXPECT_TRUE(random.Exhausted());
    EXPECT_EQ(random.Requests().size(), 91u);
    EXPECT_EQ(f.Recipients(1), ThinByRemoval(others, draws));
    EXPECT_EQ(f.state.GiftMatrix(1, 1), 7.5);
  }
}

// Givers in index order with lists of different lengths: a long list followed by a shorter one
// has removals left to follow back when the shorter one's draws are done, once or twice in an
// iteration, and the last giver's are all left at its end.
TEST(GivingTest, SuccessiveThinningGiversOfDifferentListLengthsEachGetTheirOwnSurvivors) {
  struct Lineup {
    const char* name;
    std::vector<std::pair<int, int>> givers;  // agent, strategy: 6 (everyone), 7 (2.5 given)
  };
  const Lineup lineups[] = {
      {"long, short, short, long", {{2, 6}, {15, 7}, {40, 7}, {90, 6}}},
      {"long, short, long, short, short, long",
       {{2, 6}, {15, 7}, {50, 6}, {55, 7}, {60, 7}, {90, 6}}},
      {"short, long", {{15, 7}, {90, 6}}},
  };
  for (const Lineup& lineup : lineups) {
    GivingFixture f(2);
    std::vector<int> gaveEnough;  // agents 11..30 gave 2.5; threshold 2.5 leaves these
    for (int a = 11; a <= 30; ++a) {
      f.state.GivenTotal[a] = 2.5;
      gaveEnough.push_back(a);
    }
    gaveEnough.push_back(55);
    gaveEnough.push_back(60);
    f.state.GivenTotal[55] = 2.5;
    f.state.GivenTotal[60] = 2.5;
    struct Giver {
      int agent;
      std::vector<int> candidates;
      std::vector<int> draws;
    };
    std::vector<Giver> givers;
    for (const auto& [agent, strategy] : lineup.givers) {
      f.population.AgentStrategy[agent] = strategy;
      Giver giver{agent, {}, {}};
      if (strategy == 6) {
        for (int a = 1; a <= ScenarioAgentCount; ++a) {
          if (a != agent) giver.candidates.push_back(a);
        }
      } else {
        for (int a : gaveEnough) {
          if (a != agent) giver.candidates.push_back(a);
        }
        std::sort(giver.candidates.begin(), giver.candidates.end());
      }
      givers.push_back(giver);
    }
    ScriptedRandom random;
    int k = 0;
    for (Giver& giver : givers) {
      for (int range = static_cast<int>(giver.candidates.size()); range > 8; --range) {
        giver.draws.push_back((k++ * 53 + 7) % range);
        random.Int(range, giver.draws.back());
      }
    }
    f.Give(random);
    EXPECT_TRUE(random.Exhausted()) << lineup.name;
    for (const Giver& giver : givers) {
      EXPECT_EQ(f.Recipients(giver.agent), ThinByRemoval(giver.candidates, giver.draws))
          << lineup.name << ": agent " << giver.agent;
    }
  }
}

TEST(GivingTest, AgentsDrawInIndexOrderAndOnlyCooperatorsDraw) {
  GivingFixture f(2);
  f.population.AgentStrategy[3] = 26;   // I_Alt level 0: everyone
  f.population.AgentStrategy[40] = 10;  // C_Alt threshold 10.0: nobody gave
  f.population.AgentStrategy[70] = 6;   // C_Alt threshold 0.0: everyone
  ScriptedRandom random;
  for (int range = 99; range >= 9; --range) random.Int(range, 0);          // agent 3
  for (int range = 99; range >= 9; --range) random.Int(range, range - 1);  // agent 70
  f.Give(random);
  EXPECT_TRUE(random.Exhausted());
  EXPECT_EQ(f.Recipients(3), (std::vector<int>{93, 94, 95, 96, 97, 98, 99, 100}));
  EXPECT_EQ(f.Recipients(40), std::vector<int>{});
  EXPECT_EQ(f.Recipients(70), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// With errors every C_Alt and I_Alt giver draws one real per recipient of its final list, first
// to last, right after its own draws; a real below the error chance fails that gift, which the
// giver keeps. Thinning givers, a re-divided list, an empty list and the opening draw.
TEST(GivingTest, ExecutionErrorsDrawOneRealPerRecipientOnceTheListIsFinal) {
  constexpr double Error = 0.25;
  GivingFixture f(2);
  f.state.Settings.Error = Error;
  f.population.AgentStrategy[3] = 6;    // everyone: thinned to 93..100
  f.population.AgentStrategy[40] = 10;  // threshold 10.0: nobody, no draw
  f.population.AgentStrategy[50] = 17;  // 7.5 among agents 10, 20 and 30: 2.5 each
  f.population.AgentStrategy[70] = 6;   // everyone: thinned to 1..8
  for (const int agent : {10, 20, 30}) f.state.GivenTotal[agent] = 5.0;
  ScriptedRandom random;
  for (int range = 99; range >= 9; --range) random.Int(range, 0);
  // A real below the chance fails; one equal to it does not.
  for (const double x : {0.1, 0.5, Error, 0.24999999999999997, 0.9, 0.0, 0.7, 0.3}) random.Real(x);
  for (const double x : {0.3, 0.1, 0.9}) random.Real(x);
  for (int range = 99; range >= 9; --range) random.Int(range, range - 1);
  for (int k = 0; k < 8; ++k) random.Real(0.2);
  f.Give(random);
  EXPECT_TRUE(random.Exhausted());

  EXPECT_EQ(f.Recipients(3), (std::vector<int>{94, 95, 97, 99, 100}));
  EXPECT_EQ(f.state.GiftMatrix(3, 93), 0.0);
  EXPECT_EQ(f.state.GiftMatrix(3, 94), 0.3125);
  EXPECT_EQ(f.state.GiftMatrix(3, 3), 8.4375);  // 10.0 less five gifts of 0.3125
  const GiftRow& row = f.state.GiftMatrix.Row(3);
  EXPECT_EQ(row.RunningTotal[row.Count], 1.5625);
  EXPECT_EQ(row.Reached, ReachedLevels(1.5625));
  EXPECT_EQ(f.Recipients(40), std::vector<int>{});
  EXPECT_EQ(f.state.GiftMatrix(40, 40), 10.0);
  EXPECT_EQ(f.Recipients(50), (std::vector<int>{10, 30}));
  EXPECT_EQ(f.state.GiftMatrix(50, 10), 2.5);
  EXPECT_EQ(f.state.GiftMatrix(50, 50), 5.0);
  EXPECT_EQ(f.Recipients(70), std::vector<int>{});  // every gift failed
  EXPECT_EQ(f.state.GiftMatrix(70, 70), 10.0);

  GivingFixture opening(1);
  opening.state.Settings.Error = Error;
  opening.population.AgentStrategy[5] = 21;  // 10.0 in eight gifts of 1.25
  ScriptedRandom draws;
  for (int r : {0, 1, 2, 3, 5, 6, 7, 8}) draws.Int(100, r);
  for (const double x : {0.0, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.1}) draws.Real(x);
  opening.Give(draws);
  EXPECT_TRUE(draws.Exhausted());
  EXPECT_EQ(opening.Recipients(5), (std::vector<int>{2, 3, 4, 6, 7, 8}));
  EXPECT_EQ(opening.state.GiftMatrix(5, 5), 2.5);
}

}  // namespace
}  // namespace zantrel
