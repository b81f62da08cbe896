/*
 * Checks how a population is laid out from a scenario and how its counts follow from the agents'
 * strategies. DefaultValues fills AgentStrategy in blocks of ascending ids and sets the counts per
 * strategy and per group; the tests compare these with hand-made tables. A Population can be set
 * up again, and nothing of the earlier setup may remain. Agents, ids and groups are all numbered
 * from 1, so the helpers skip element 0 of the count arrays.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "population.hpp"
#include "scenario_settings.hpp"

namespace zantrel {
namespace {

using ::testing::ElementsAreArray;

TEST(GetStrategyIdTest, SplitsIdsIntoGroupAndVariant) {
  struct Case {
    int id;
    StrategyParts parts;
  };
  // Every group has five variants, so group = (id - 1) / 5 + 1 and variant = (id - 1) % 5 + 1. Id
  // 25 gives 5 and 5, while id 26 starts group 6 with variant 1.
  const Case cases[] = {{1, {1, 1}},  {5, {1, 5}},  {6, {2, 1}},  {10, {2, 5}},
                        {25, {5, 5}}, {26, {6, 1}}, {41, {9, 1}}, {45, {9, 5}}};
  for (const Case& c : cases) EXPECT_EQ(GetStrategyId(c.id), c.parts) << c.id;
}

std::vector<int> Groups(const Population& p) {
  return {p.GroupCount.begin() + 1, p.GroupCount.end()};
}

std::vector<int> Strategies(const Population& p) {
  return {p.StrategyCount.begin() + 1, p.StrategyCount.end()};
}

// Counts per id: `count` agents for each id in first..last.
void Put(std::vector<int>& counts, int first, int last, int count) {
  // The vectors have no unused first element, so id 1 is stored at index 0.
  for (int id = first; id <= last; ++id) counts[id - 1] = count;
}

TEST(DefaultValuesTest, SetsUpEachScenario) {
  struct Case {
    int scenario;
    bool mutation;
    int active;
    std::vector<int> groups;
    std::vector<int> strategies;
  };
  // Each table adds up to 100 agents: cAlt is 5 x 12 + 20 x 2, fewCAlt and fewIAlt are 5 x 19 + 5
  // x 1, and mixed is 5 x 12 + 40 x 1.
  std::vector<int> cAlt(45, 0), fewCAlt(45, 0), mixed(45, 0), fewIAlt(45, 0);
  Put(cAlt, 1, 5, 12), Put(cAlt, 6, 25, 2);
  Put(fewCAlt, 1, 5, 19), Put(fewCAlt, 21, 25, 1);
  Put(mixed, 1, 5, 12), Put(mixed, 6, 45, 1);
  Put(fewIAlt, 1, 5, 19), Put(fewIAlt, 41, 45, 1);
  const Case cases[] = {
      {0, true, 25, {60, 10, 10, 10, 10, 0, 0, 0, 0}, cAlt},
      {1, false, 25, {95, 0, 0, 0, 5, 0, 0, 0, 0}, fewCAlt},
      {2, true, 45, {60, 5, 5, 5, 5, 5, 5, 5, 5}, mixed},
      {3, false, 45, {95, 0, 0, 0, 0, 0, 0, 0, 5}, fewIAlt},
  };
  for (const Case& c : cases) {
    Population population;
    population.DefaultValues(ScenarioSettings(c.scenario));
    SCOPED_TRACE(c.scenario);
    EXPECT_EQ(ScenarioSettings(c.scenario).MutationRate() > 0, c.mutation);
    EXPECT_EQ(population.ActiveStrategies, c.active);
    EXPECT_THAT(Groups(population), ElementsAreArray(c.groups));
    EXPECT_THAT(Strategies(population), ElementsAreArray(c.strategies));
    // Right after setup, the recorded initial group counts must match the current ones.
    EXPECT_TRUE(
        std::equal(c.groups.begin(), c.groups.end(), population.InitialGroupCount.begin() + 1));
  }
}

TEST(DefaultValuesTest, FillsAgentsInBlocksOfAscendingIds) {
  Population population;
  population.DefaultValues(ScenarioSettings(2));
  EXPECT_EQ(population.AgentStrategy[1], 1);
  EXPECT_EQ(population.AgentStrategy[12], 1);
  EXPECT_EQ(population.AgentStrategy[13], 2);
  EXPECT_EQ(population.AgentStrategy[60], 5);
  // Ids 1 to 5 take twelve agents each and fill 1 to 60. From there each id has one agent, so
  // agent 61 has id 6 and agent 100 has id 45.
  for (int a = 61; a <= 100; ++a) EXPECT_EQ(population.AgentStrategy[a], a - 55);

  population.DefaultValues(ScenarioSettings(0));
  EXPECT_EQ(population.AgentStrategy[61], 6);
  EXPECT_EQ(population.AgentStrategy[62], 6);
  EXPECT_EQ(population.AgentStrategy[99], 25);
  EXPECT_EQ(population.AgentStrategy[100], 25);

  population.DefaultValues(ScenarioSettings(1));
  EXPECT_EQ(population.AgentStrategy[19], 1);
  EXPECT_EQ(population.AgentStrategy[20], 2);
  // Five blocks of 19 end at agent 95, so the first single agent, 96, gets id 21.
  EXPECT_EQ(population.AgentStrategy[96], 21);
  EXPECT_EQ(population.AgentStrategy[100], 25);
}

TEST(DefaultValuesTest, SwitchingToFewerIdsLeavesNoTraceOfTheOthers) {
  Population population;
  population.DefaultValues(ScenarioSettings(2));
  population.DefaultValues(ScenarioSettings(1));
  // Scenario 1 has only 25 ids in play. Counts above that would keep their scenario 2 values if
  // setup cleared just the active range.
  for (int s = 26; s <= 45; ++s) EXPECT_EQ(population.StrategyCount[s], 0) << s;
  for (int g = 6; g <= 9; ++g) {
    EXPECT_EQ(population.GroupCount[g], 0);
    EXPECT_EQ(population.InitialGroupCount[g], 0);
  }
  const auto groups = Groups(population);
  EXPECT_EQ(std::accumulate(groups.begin(), groups.end(), 0), 100);
}

TEST(DefaultValuesTest, RoundLimitByIndexAndIndexesOutsideTheChoicesChangeNothing) {
  ModelSettings settings;
  for (int index = 0; index < 4; ++index) {
    settings.ApplyChoices(2, index);
    EXPECT_EQ(settings.RoundLimit, RoundLimitChoices[index]);
  }
  settings.ApplyChoices(0, 1);
  // Both indexes are out of range, so the scenario and round limit from the call before must
  // stand: 100 rounds, 25 active ids and 60 agents in group 1.
  settings.ApplyChoices(7, -1);
  EXPECT_EQ(settings.RoundLimit, 100);
  Population population;
  population.DefaultValues(settings);
  EXPECT_EQ(population.ActiveStrategies, 25);
  EXPECT_EQ(population.GroupCount[1], 60);
}

TEST(PopulationTest, GiftLevelsJoinTheTwoFamiliesOfOneAmount) {
  Population population;
  population.DefaultValues(ScenarioSettings(2));
  for (int a = 1; a <= 60; ++a) population.AgentStrategy[a] = 11;    // C_Alt 5.0
  for (int a = 61; a <= 100; ++a) population.AgentStrategy[a] = 33;  // I_Alt 5.0
  // Writing AgentStrategy directly leaves the counts from DefaultValues out of date, so they are
  // recounted before the levels are computed.
  population.Recount();
  population.ComputeGiftLevelCount();
  EXPECT_EQ(population.GroupCount[3], 60);
  EXPECT_EQ(population.GroupCount[7], 40);
  // Id 11 is in group 3 and id 33 in group 7. Both give 5.0, so level 3 holds 60 + 40 agents.
  EXPECT_EQ(population.GiftLevelCount[3], 100);
  EXPECT_EQ(population.GiftLevelCount[1], 0);
}

TEST(FindScenarioTest, AcceptsItemTextsAndIndexesOnly) {
  EXPECT_EQ(FindScenario("C_Alt"), 0);
  EXPECT_EQ(FindScenario("5% C_Alts"), 1);
  EXPECT_EQ(FindScenario("C/I_Alt"), 2);
  EXPECT_EQ(FindScenario("3"), 3);
  // The match is exact: letter case, a leading space or trailing characters spoil it, and 4 is one
  // past the last index.
  for (const char* bad : {"", "4", "-1", "c_alt", "2x", " 2", "C_Alts"}) {
    EXPECT_FALSE(FindScenario(bad)) << bad;
  }
}

}  // namespace
}  // namespace zantrel
