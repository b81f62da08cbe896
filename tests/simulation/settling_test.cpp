#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "settling.hpp"

namespace zantrel {
namespace {

// A run state in the given iteration in which every agent keeps 10.0 unless told otherwise.
struct SettleFixture {
  RunState state;

  // Starting at iteration 2 settles no first one, so payoffs then hold the second iteration's
  // share alone.
  explicit SettleFixture(int iteration) {
    state.Iteration = iteration;
    for (int a = 1; a <= ScenarioAgentCount; ++a) state.GiftMatrix.Row(a).Kept = Endowment;
  }

  // Gives `unit` to each of the ascending receivers; the giver keeps the rest.
  void Gives(int giver, std::initializer_list<int> receivers, double unit) {
    // The list is a fixed array, so a test may name at most MaxRecipients receivers.
    std::array<AgentIndex, MaxRecipients> list{};
    std::copy(receivers.begin(), receivers.end(), list.begin());
    state.GiftMatrix.Row(giver).Give(list.data(), static_cast<int>(receivers.size()), unit);
  }

  bool Standing(int level, int agent) const { return state.StandingFlags[level][agent]; }
};

TEST(SettleTest, FirstIterationStandingFollowsTheTotalAlone) {
  SettleFixture f(1);
  f.Gives(1, {2, 3}, 1.25);  // 2.5 to NonCoops
  // Stands at all four levels although agents 5 and 6 give nothing; from the second iteration on,
  // such gifts earn no standing.
  f.Gives(2, {5, 6}, 5.0);   // 10.0 to NonCoops
  f.Gives(3, {4}, 2.4999);   // just short of 2.5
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
  f.Gives(1, {2}, 10.0);  // 1 and 2 give everything to each other
  f.Gives(2, {1}, 10.0);
  f.Gives(3, {90, 91}, 5.0);  // 10.0, all of it to agents that gave nothing
  f.Gives(4, {5, 90}, 2.5);   // half to an agent that gave 2.5
  // Agent 5 counts as a giver for agent 4 through its total of 2.5, though it gains no standing
  // itself: a receiver is judged by what it gave, not by its own standing.
  f.Gives(5, {91}, 2.5);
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
  // Seven rounded shares add up to just under 7.5, so level 3 has to ask for slightly less, 7.4,
  // or rounding would cost agent 1 its standing.
  const double share = 7.5 / 7;
  f.Gives(1, {2, 3, 4, 5, 6, 7, 8}, share);
  for (int a = 2; a <= 8; ++a) f.Gives(a, {a + 1}, 7.5);
  SettleIteration(f.state);
  EXPECT_EQ(f.state.GivenTotal[1], 7.499999999999999);
  EXPECT_TRUE(f.Standing(3, 1));
  EXPECT_FALSE(f.Standing(4, 1));
}

TEST(SettleTest, GiftsAreDoubledAndWhatIsKeptIsNot) {
  SettleFixture f(1);
  f.Gives(7, {8, 9}, 0.3125);
  SettleIteration(f.state);
  EXPECT_EQ(f.state.GiftMatrix(7, 8), 0.625);
  EXPECT_EQ(f.state.GiftMatrix(7, 9), 0.625);
  EXPECT_EQ(f.state.GiftMatrix(7, 10), 0.0);
  EXPECT_EQ(f.state.GiftMatrix(7, 7), 9.375);
  // The total counts gifts before doubling, 2 * 0.3125, and only happens to equal one doubled
  // gift.
  EXPECT_EQ(f.state.GivenTotal[7], 0.625);
  EXPECT_EQ(f.state.Payoff[8], 10.625);
  EXPECT_EQ(f.state.Payoff[7], 9.375);
}

TEST(SettleTest, PayoffIsTheDiscountedSumWithExtendedPrecision) {
  SettleFixture f(1);
  struct Checkpoint {
    int iteration;
    double payoff;
  };
  // Keeping 10.0 each time gives 10, then 10 + 9.5, and approaches 10 / (1 - 0.95) = 200.
  const Checkpoint checkpoints[] = {{1, 10.0}, {2, 19.5}, {300, 199.9999584939331}};
  int next = 0;
  for (int iteration = 1; iteration <= 300; ++iteration) {
    f.state.Iteration = iteration;
    SettleIteration(f.state);
    // The last checkpoint is also the last iteration, so next reaches 3 only when the loop ends
    // and never indexes past the table.
    if (iteration == checkpoints[next].iteration) {
      EXPECT_EQ(f.state.Payoff[1], checkpoints[next].payoff) << iteration;
      ++next;
    }
  }
  EXPECT_EQ(next, 3);
}

TEST(SettleTest, AGiftInTheSecondIterationCountsWithWeightPointNineFive) {
  SettleFixture f(2);
  f.Gives(1, {2}, 1.25);
  SettleIteration(f.state);
  EXPECT_EQ(f.state.Payoff[2], (10.0 + 2.5) * 0.95);
  EXPECT_EQ(f.state.Payoff[2] - 10.0 * 0.95, 2.375);
  EXPECT_EQ(f.state.Weight[1], 1.0);
  EXPECT_EQ(f.state.Weight[2], 0.95);
}

// Any split of the givers and of the columns among threads settles to the very bits of one
// thread: gifts of values far apart in size, so that an order of addition other than ascending
// giver shows, and parts that are empty or hold everyone.
TEST(SettleTest, SharedSettlingMatchesOneThreadForAnySplit) {
  const auto fill = [](SettleFixture& f) {
    for (int a = 1; a <= ScenarioAgentCount; ++a) {
      if (a % 5 == 0) continue;  // keeps its whole endowment
      std::array<AgentIndex, MaxRecipients> list{};
      const int count = 1 + a % MaxRecipients;
      for (int k = 0; k < count; ++k) {
        list[k] = static_cast<AgentIndex>(
            (a + 1 + (k * 37 + a * 11) % (ScenarioAgentCount - 1)) % ScenarioAgentCount + 1);
      }
      std::sort(list.begin(), list.begin() + count);
      if (std::unique(list.begin(), list.begin() + count) != list.begin() + count) continue;
      if (std::find(list.begin(), list.begin() + count, static_cast<AgentIndex>(a)) !=
          list.begin() + count) {
        continue;
      }
      f.state.GiftMatrix.Row(a).Give(list.data(), count,
                                     std::ldexp(1.0 + a / 7.0, a % 23 - 12) / count);
    }
  };
  struct Case {
    int threads;
    std::vector<int> givers;   // the parts' givers
    std::vector<int> columns;  // and the columns each part adds up
  };
  const int end = ScenarioAgentCount + 1;
  const Case cases[] = {
      {2, {1, 51, end}, {1, 51, end}},        {2, {1, 1, end}, {1, 70, end}},
      {2, {1, end, end}, {1, 1, end}},        {2, {1, 30, end}, {1, end, end}},
      {2, {1, 2, end}, {1, 99, end}},         {3, {1, 2, 99, end}, {1, 50, 51, end}},
      {3, {1, 40, 40, end}, {1, 1, 40, end}}, {3, {1, 90, end, end}, {1, 10, 20, end}},
  };
  for (const Case& c : cases) {
    SettleFixture one(1);
    SettleFixture shared(1);
    WorkerTeam team(c.threads);
    SharedSettling space;
    for (int iteration = 1; iteration <= 3; ++iteration) {
      for (SettleFixture* f : {&one, &shared}) {
        f->state.Iteration = iteration;
        fill(*f);
      }
      SettleIteration(one.state);
      SettleIteration(shared.state, team, c.givers, c.columns, space);
      for (int a = 1; a <= ScenarioAgentCount; ++a) {
        ASSERT_EQ(shared.state.Received[a], one.state.Received[a])
            << c.threads << " threads, givers of part 1 from " << c.givers[1] << ", columns from "
            << c.columns[1] << ", agent " << a;
        ASSERT_EQ(shared.state.Payoff[a], one.state.Payoff[a]) << a;
        ASSERT_EQ(shared.state.GivenTotal[a], one.state.GivenTotal[a]) << a;
        for (int level = 1; level <= StandingLevelTotal; ++level) {
          ASSERT_EQ(shared.Standing(level, a), one.Standing(level, a)) << a << " " << level;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zantrel
