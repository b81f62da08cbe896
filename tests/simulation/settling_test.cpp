#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "settling.hpp"

namespace zantrel {
namespace {

// A run state in the given iteration in which every agent keeps 10.0 unless told otherwise.
struct SettleFixture {
  RunState state;

  explicit SettleFixture(int iteration) {
    state.Iteration = iteration;
    for (int a = 1; a <= AgentCount; ++a) state.GiftMatrix.Row(a).Kept = Endowment;
  }

  // Gifts of `giver` to ascending receivers; it keeps the rest of its endowment.
  void Gives(int giver, std::initializer_list<std::pair<int, double>> gifts) {
    GiftRow& row = state.GiftMatrix.Row(giver);
    double total = 0.0;
    row.Count = 0;
    for (auto [receiver, amount] : gifts) {
      row.Receiver[row.Count] = static_cast<std::uint8_t>(receiver);
      row.Amount[row.Count++] = amount;
      total += amount;
    }
    row.Kept = Endowment - total;
  }

  bool Standing(int level, int agent) const { return state.StandingFlags[level][agent]; }
};

TEST(SettleTest, FirstIterationStandingFollowsTheTotalAlone) {
  SettleFixture f(1);
  f.Gives(1, {{2, 1.25}, {3, 1.25}});  // 2.5 to NonCoops
  f.Gives(2, {{5, 5.0}, {6, 5.0}});    // 10.0 to NonCoops
  f.Gives(3, {{4, 2.4999}});           // just short of 2.5
  SettleIteration(f.state);
  struct Case {
    int agent;
    bool levels[4];
  };
  const Case cases[] = {{1, {true, false, false, false}},
                        {2, {true, true, true, true}},
                        {3, {false, false, false, false}},
                        {4, {false, false, false, false}}};
  for (const Case& c : cases) {
    for (int level = 1; level <= 4; ++level) {
      EXPECT_EQ(f.Standing(level, c.agent), c.levels[level - 1])
          << "agent " << c.agent << " level " << level;
    }
  }
}

TEST(SettleTest, LaterStandingNeedsGiftsToAgentsThatGaveEnoughThemselves) {
  SettleFixture f(2);
  f.Gives(1, {{2, 10.0}});  // 1 and 2 give everything to each other
  f.Gives(2, {{1, 10.0}});
  f.Gives(3, {{90, 5.0}, {91, 5.0}});  // 10.0, all of it to agents that gave nothing
  f.Gives(4, {{5, 2.5}, {90, 2.5}});   // half to an agent that gave 2.5
  f.Gives(5, {{91, 2.5}});
  SettleIteration(f.state);
  for (int level = 1; level <= 4; ++level) {
    EXPECT_TRUE(f.Standing(level, 1));
    EXPECT_TRUE(f.Standing(level, 2));
    EXPECT_FALSE(f.Standing(level, 3)) << level;
    EXPECT_FALSE(f.Standing(level, 90));
  }
  EXPECT_TRUE(f.Standing(1, 4));   // 5.0 >= 2.4, and 2.5 of it to agent 5, which gave 2.5
  EXPECT_FALSE(f.Standing(2, 4));  // neither recipient gave 4.9
  EXPECT_FALSE(f.Standing(1, 5));  // its only recipient gave nothing
}

TEST(SettleTest, SevenGiftsOfAnUnevenShareStillReachTheirLevel) {
  SettleFixture f(2);
  const double share = 7.5 / 7;
  f.Gives(1, {{2, share}, {3, share}, {4, share}, {5, share}, {6, share}, {7, share}, {8, share}});
  for (int a = 2; a <= 8; ++a) f.Gives(a, {{a + 1, 7.5}});
  SettleIteration(f.state);
  EXPECT_EQ(f.state.GivenTotal[1], 7.499999999999999);
  EXPECT_TRUE(f.Standing(3, 1));
  EXPECT_FALSE(f.Standing(4, 1));
}

TEST(SettleTest, GiftsAreDoubledAndWhatIsKeptIsNot) {
  SettleFixture f(1);
  f.Gives(7, {{8, 1.25}, {9, 0.3125}});
  SettleIteration(f.state);
  EXPECT_EQ(f.state.GiftMatrix(7, 8), 2.5);
  EXPECT_EQ(f.state.GiftMatrix(7, 9), 0.625);
  EXPECT_EQ(f.state.GiftMatrix(7, 7), 8.4375);
  EXPECT_EQ(f.state.GivenTotal[7], 1.5625);
  EXPECT_EQ(f.state.Payoff[8], 12.5);
  EXPECT_EQ(f.state.Payoff[7], 8.4375);
}

TEST(SettleTest, PayoffIsTheDiscountedSumWithExtendedPrecision) {
  SettleFixture f(1);
  struct Checkpoint {
    int iteration;
    double payoff;
  };
  const Checkpoint checkpoints[] = {{1, 10.0}, {2, 19.5}, {300, 199.9999584939331}};
  int next = 0;
  for (int iteration = 1; iteration <= IterationsPerRound; ++iteration) {
    f.state.Iteration = iteration;
    SettleIteration(f.state);
    if (iteration == checkpoints[next].iteration) {
      EXPECT_EQ(f.state.Payoff[1], checkpoints[next].payoff) << iteration;
      ++next;
    }
  }
  EXPECT_EQ(next, 3);
}

TEST(SettleTest, AGiftInTheSecondIterationCountsWithWeightPointNineFive) {
  SettleFixture f(2);
  f.Gives(1, {{2, 1.25}});
  SettleIteration(f.state);
  EXPECT_EQ(f.state.Payoff[2], (10.0 + 2.5) * 0.95);
  EXPECT_EQ(f.state.Payoff[2] - 10.0 * 0.95, 2.375);
  EXPECT_EQ(IterationWeight(1), 1.0);
  EXPECT_EQ(IterationWeight(2), 0.95);
}

}  // namespace
}  // namespace zantrel
