// Who invades whom: the stop rule that ends a run once one strategy holds every agent, the
// design of an invasion study, the chain of the small-mutation limit, and fixation estimates of
// pairs that must come out neutral.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <sstream>

#include "invasion_design.hpp"
#include "invasion_table.hpp"
#include "outcome_reader.hpp"
#include "plot_data_invasion.hpp"
#include "run_outcome.hpp"
#include "small_mutation_limit.hpp"
#include "study_error.hpp"
#include "study_session.hpp"
#include "study_summaries.hpp"

namespace zantrel::studies {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A design that fixes these settings and varies none.
StudyDesign FixedDesign(std::vector<SettingAssignment> fixed) {
  StudyDesign design;
  design.Fixed = std::move(fixed);
  return design;
}

ModelSettings Settings(const std::vector<SettingAssignment>& assignments) {
  ModelSettings settings;
  SetSettings(settings, assignments);
  return settings;
}

// uniform-strategy ends a run where one strategy holds every agent, and is read back from the
// setting and from a row's stopped_by; without it, two strategies of one group end the run as
// uniform-group at once.
TEST(UniformStrategyStopTest, EndsARunWhenOneStrategyHoldsEveryAgent) {
  struct Case {
    const char* stop;
    const char* start;
    unsigned expected;  // the optional rules that ended it
  };
  for (const Case& c : {Case{"uniform-strategy", "1:9,6:1", StopUniformStrategy},
                        Case{"uniform-strategy", "6:1,26:9", StopUniformStrategy},
                        Case{"uniform-group", "1:9,2:1", StopUniformGroup},
                        Case{"uniform-group,uniform-strategy", "1:9,6:1",
                             StopUniformGroup | StopUniformStrategy}}) {
    SCOPED_TRACE(std::string(c.stop) + " from " + c.start);
    ModelSettings settings =
        Settings({{"start", c.start}, {"stop", c.stop}, {"update", "moran"}, {"iterations", "5"}});
    settings.RoundLimit = 5000;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      const RunOutcome outcome = RunSeeded(settings, seed, nullptr);
      EXPECT_EQ(outcome.StopRules & OptionalStopRules, c.expected) << seed;
      int holders = 0;
      for (int s = 1; s <= StrategyTotal; ++s) holders += outcome.StrategyCount[s] == 10;
      if (c.expected & StopUniformStrategy) {
        EXPECT_EQ(holders, 1) << seed;
      }
      if (c.expected == StopUniformGroup) {
        EXPECT_EQ(outcome.Rounds, 1) << seed;
      }
    }
  }
  EXPECT_EQ(SettingText(Settings({{"stop", "steady,uniform-strategy"}}), "stop"),
            "steady,uniform-strategy");
  EXPECT_EQ(ParseStopRules("round-limit+uniform-strategy"), StopRoundLimit | StopUniformStrategy);
  EXPECT_EQ(ParseStopRules("uniform-strategy+uniform-gift"), std::nullopt);  // out of order
  // The model as designed keeps its three rules.
  EXPECT_EQ(ModelSettings{}.StopRules, unsigned{StopSteady | StopUniformGroup | StopUniformGift});
}

// A row's stopped_by must agree with its counts: uniform-strategy exactly where one strategy
// holds every agent.
TEST(UniformStrategyStopTest, ARowMustAgreeWithItsCounts) {
  ModelSettings settings = Settings({{"start", "1:9,6:1"}, {"stop", "uniform-strategy"}});
  settings.RoundLimit = 20;
  struct Case {
    int mutants;  // s6's final count of the 10 agents
    unsigned stopRules;
    int rounds;
    const char* message;  // empty: read
  };
  for (const Case& c :
       {Case{0, StopUniformStrategy, 7, ""}, Case{4, StopRoundLimit, 20, ""},
        Case{0, StopRoundLimit | StopUniformStrategy, 20, ""},
        Case{4, StopRoundLimit | StopUniformStrategy, 20,
             "has uniform-strategy, though no strategy holds every agent"},
        Case{0, StopRoundLimit, 20,
             "leaves out uniform-strategy, though one strategy holds every agent"}}) {
    SCOPED_TRACE(c.message);
    RunOutcome outcome;
    outcome.Seed = 3;
    outcome.Rounds = c.rounds;
    outcome.StopRules = c.stopRules;
    outcome.Agents = 10;
    outcome.StrategyCount[1] = static_cast<AgentTally>(10 - c.mutants);
    outcome.StrategyCount[6] = static_cast<AgentTally>(c.mutants);
    outcome.GroupCount[1] = outcome.StrategyCount[1];
    outcome.GroupCount[2] = outcome.StrategyCount[6];
    const StudyColumns columns;
    std::istringstream in(columns.Header() + '\n' + columns.Row(0, settings, 3, outcome));
    if (*c.message == '\0') {
      EXPECT_NO_THROW(ReadStudyRows(in, "rows.csv", [](const StudyRow&) {}));
      continue;
    }
    try {
      ReadStudyRows(in, "rows.csv", [](const StudyRow&) {});
      ADD_FAILURE() << "read";
    } catch (const CsvError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
}

TEST(InvasionDesignTest, OneStartPerOrderedPairWithoutMutationAndOneEventARound) {
  const StudyDesign design =
      InvasionDesign(FixedDesign({{"agents", "20"}, {"rounds", "300"}}), {{21, 1, 6}, 2});
  EXPECT_THAT(design.Fixed,
              ElementsAre(SettingAssignment{"agents", "20"}, SettingAssignment{"rounds", "300"},
                          SettingAssignment{"selection", "1"},
                          SettingAssignment{"stop", "uniform-strategy"},
                          SettingAssignment{"mutation", "0"}));
  // A selection given is kept.
  EXPECT_THAT(InvasionDesign(FixedDesign({{"selection", "5"}}), {{21, 1}, 1}).Fixed,
              ElementsAre(SettingAssignment{"selection", "5"},
                          SettingAssignment{"stop", "uniform-strategy"},
                          SettingAssignment{"mutation", "0"}));
  ASSERT_EQ(design.Varied.size(), 1u);
  EXPECT_EQ(design.Varied[0].Name, "start");
  // Resident 21, 1, 6 in the order given; the blocks of each start in ascending id order.
  EXPECT_THAT(design.Varied[0].Values, ElementsAre("1:2+21:18", "6:2+21:18", "1:18+21:2",
                                                   "1:18+6:2", "6:18+21:2", "1:2+6:18"));
  EXPECT_THAT(ParseStrategyList("41,1,21,6"), ElementsAre(1, 6, 21, 41));
}

TEST(InvasionDesignTest, RefusesWhatWouldNotBeAnInvasion) {
  struct Case {
    std::vector<SettingAssignment> fixed;
    std::vector<int> strategies;
    int mutants;
    const char* message;
  };
  const std::vector<int> two{1, 6};
  for (const Case& c : {
           Case{{{"mutation", "0.01"}}, two, 1, "mutation=0.01 is not for it"},
           Case{{{"stop", "steady"}}, two, 1, "stop=steady is not for it"},
           Case{{{"scenario", "C_Alt"}}, two, 1, "leave out --scenario"},
           Case{{{"start", "1:50,6:50"}}, two, 1, "leave out start"},
           Case{{{"agents", "20"}}, two, 10, "at most 9 of 20 agents"},
           Case{{}, two, 0, "at least 1"},
           Case{{}, {6}, 1, "two to 45 strategies"},
       }) {
    SCOPED_TRACE(c.message);
    try {
      InvasionDesign(FixedDesign(c.fixed), {c.strategies, c.mutants});
      ADD_FAILURE() << "not refused";
    } catch (const StudyError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
  // A mutation of 0, written any way, is the study's own.
  EXPECT_NO_THROW(InvasionDesign(FixedDesign({{"mutation", "0.0"}}), {two, 1}));
  for (const char* list : {"1", "1,1", "0,5", "1,46", "1,,2", "a,b"}) {
    SCOPED_TRACE(list);
    EXPECT_THROW(ParseStrategyList(list), StudyError);
  }
}

// The chain's stationary distribution on rho tables with known answers.
TEST(SmallMutationLimitTest, StationaryDistributionOfKnownChains) {
  // Two strategies: the balance pi_r rho(r -> m) = pi_m rho(m -> r).
  const auto two = StationaryDistribution({{0, 0.3}, {0.1, 0}});
  ASSERT_TRUE(two);
  EXPECT_NEAR((*two)[1] / (*two)[0], 0.3 / 0.1, 1e-12);
  EXPECT_NEAR((*two)[0] + (*two)[1], 1.0, 1e-12);
  // A cycle 0 -> 1 -> 2 -> 0 at rates a, b, c: the time in each state is 1 / its rate out.
  const double a = 0.2, b = 0.05, c = 0.5;
  const auto cycle = StationaryDistribution({{0, a, 0}, {0, 0, b}, {c, 0, 0}});
  ASSERT_TRUE(cycle);
  const double total = 1 / a + 1 / b + 1 / c;
  EXPECT_NEAR((*cycle)[0], 1 / a / total, 1e-12);
  EXPECT_NEAR((*cycle)[1], 1 / b / total, 1e-12);
  EXPECT_NEAR((*cycle)[2], 1 / c / total, 1e-12);
  // A strategy that no mutant leaves holds everything; states that lead to it hold nothing.
  EXPECT_THAT(*StationaryDistribution({{0, 0.5, 0.2}, {0, 0, 0}, {0.1, 0.3, 0}}),
              ElementsAre(0.0, 1.0, 0.0));
  // Two such strategies: where the population ends depends on where it starts.
  EXPECT_FALSE(StationaryDistribution({{0, 0, 0}, {0, 0, 0}, {0.1, 0.2, 0}}).has_value());
  EXPECT_FALSE(StationaryDistribution({{0, 0}, {0, 0}}).has_value());
}

// The bootstrap draws each pair's fixations from its binomial: a pair fixed in every run or
// none stays so, and the interval of a share brackets the share, the same for the same seed.
TEST(SmallMutationLimitTest, BootstrapIntervalsBracketTheShares) {
  const FixationCounts counts{{{0, 30}, {10, 0}}, {{0, 100}, {100, 0}}};
  const auto shares = StationaryDistribution({{0, 0.3}, {0.1, 0}});
  const StationaryBootstrap bootstrap = BootstrapStationary(counts, 2000, 7);
  EXPECT_EQ(bootstrap.Usable, 2000);
  for (int s = 0; s < 2; ++s) {
    EXPECT_LT(bootstrap.Low[s], (*shares)[s]);
    EXPECT_GT(bootstrap.High[s], (*shares)[s]);
  }
  // The second share is r / (1 + r) with r = 0.3 / 0.1, from fixations 30 and 10 of 100: the
  // delta method gives log r a standard error of sqrt(0.7 / 30 + 0.9 / 10) = 0.337, so r lies in
  // 3 exp(+-1.96 x 0.337) = 1.55..5.80 and the share in 0.61..0.85.
  EXPECT_NEAR(bootstrap.Low[1], 0.61, 0.04);
  EXPECT_NEAR(bootstrap.High[1], 0.85, 0.04);
  const StationaryBootstrap again = BootstrapStationary(counts, 2000, 7);
  EXPECT_EQ(again.Low, bootstrap.Low);
  EXPECT_EQ(again.High, bootstrap.High);
  // A pair that fixed in none of its 100 runs is not taken for one that never fixes: its
  // resamples fix at (0 + 1/2) / 101 now and then, so the shares keep some room.
  const StationaryBootstrap rare =
      BootstrapStationary({{{0, 100}, {0, 0}}, {{0, 100}, {100, 0}}}, 2000, 7);
  EXPECT_EQ(rare.Low[0], 0.0);
  EXPECT_GT(rare.High[0], 0.005);
  EXPECT_LT(rare.High[0], 0.05);
  EXPECT_EQ(rare.High[1], 1.0);
  EXPECT_NEAR(rare.Low[1], 1.0 - rare.High[0], 1e-12);
}

// Runs a whole invasion study in process and gives its table and its rows.
struct InvasionResult {
  InvasionTableData Table;
  std::string Rows;
};
InvasionResult RunInvasion(const std::vector<SettingAssignment>& fixed, std::vector<int> strategies,
                           std::int64_t runs, std::uint64_t seed,
                           SeedRule seeds = SeedRule::Independent) {
  StudyDefinition request;
  request.Sweep = true;
  request.Design = InvasionDesign(FixedDesign(fixed), {std::move(strategies), 1});
  request.Runs = runs;
  request.Seeds = seeds;
  StudySession session(request);
  session.SetSeed(seed);
  InvasionResult result;
  result.Rows = session.Columns().Header() + '\n';
  session.Run(StudySession::Threads(4), {[&](const std::string& row) { result.Rows += row; }, {}});
  const auto table = InvasionTableIfAny(session.Summaries());
  if (!table) throw std::logic_error("not read as an invasion study");
  result.Table = *table;
  return result;
}

// Pairs that differ in name only: s1 and s2 keep everything alike; s6 (C_Alt 2.5, to anyone
// who gave at least 0) and s26 (I_Alt 2.5, to anyone of standing level 0) both give 2.5 to
// anyone. Under the Moran process a single mutant of either then takes over with chance 1/N.
// The statistic: the fixed runs among 20,000 at seeds 1..20000, with 10 agents; the check: 1/N
// lies within the 99 % Wilson interval of each of the four ordered pairs (half-width about
// 0.0055).
TEST(InvasionNeutralTest, NeutralPairsFixAtOneOverN) {
  for (const std::vector<int>& strategies : {std::vector<int>{1, 2}, std::vector<int>{6, 26}}) {
    const InvasionResult result = RunInvasion(
        {{"agents", "10"},
         {"update", "moran"},
         {"selection", "5"},  // neutral whatever the events a round; five cost fewer rounds
         {"iterations", "10"},
         {"rounds", "5000"}},
        strategies, 20000, 1);
    ASSERT_EQ(result.Table.Rows.size(), 2u);
    for (const InvasionRow& row : result.Table.Rows) {
      SCOPED_TRACE("s" + std::to_string(row.Resident) + " invaded by s" +
                   std::to_string(row.Mutant));
      EXPECT_EQ(row.Runs, 20000u);
      EXPECT_EQ(row.Undecided, 0u);
      EXPECT_EQ(row.Fixed + row.Lost, row.Runs);
      const ShareInterval interval = WilsonInterval(row.Fixed, row.Runs, 2.5758293035489);
      EXPECT_LE(interval.Low, 0.1);
      EXPECT_GE(interval.High, 0.1);
      std::cout << "[ neutral  ] s" << row.Resident << " invaded by s" << row.Mutant << ": "
                << row.Fixed << " of " << row.Runs << ", rho " << row.Fixation.Share
                << ", 99 % interval " << interval.Low << ".." << interval.High << '\n';
    }
  }
}

// The figure's arrows are the pairs fixed above neutral, dashed where the interval holds it, and
// its shares are the table's.
TEST(InvasionTableTest, TheDiagramDrawsThePairsAboveNeutral) {
  StudyDefinition request;
  request.Sweep = true;
  request.Design = InvasionDesign(
      FixedDesign({{"agents", "12"}, {"iterations", "5"}, {"rounds", "300"}, {"update", "moran"}}),
      {{1, 21, 41}, 1});
  request.Runs = 60;
  StudySession session(request);
  session.SetSeed(5);
  session.Run(StudySession::Threads(2), {});
  const auto table = InvasionTableIfAny(session.Summaries());
  const auto figure = InvasionFigureOf(session.Summaries());
  ASSERT_TRUE(table && figure);
  EXPECT_EQ(figure->Type, figure::Kind::Invasion);
  const auto& diagram = figure->Invasion;
  ASSERT_EQ(diagram.Strategies.size(), 3u);
  std::size_t above = 0;
  for (const InvasionRow& row : table->Rows) {
    if (row.Relative <= 1) continue;
    const auto arrow = diagram.Arrows.at(above++);
    EXPECT_EQ(diagram.Strategies[arrow.From].Strategy, row.Resident);
    EXPECT_EQ(diagram.Strategies[arrow.To].Strategy, row.Mutant);
    EXPECT_EQ(arrow.Dashed, row.RelativeLow <= 1);
  }
  EXPECT_EQ(diagram.Arrows.size(), above);
  EXPECT_GT(above, 0u);
  ASSERT_TRUE(diagram.Stationary);
  double total = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(diagram.Strategies[k].Share, 100 * table->Stationary[k].Share);
    total += diagram.Strategies[k].Share;
  }
  EXPECT_NEAR(total, 100, 1e-9);
}

// Pairs with many undecided runs are warned of, the first ten by name and the rest counted.
TEST(InvasionTableTest, UndecidedPairsAreWarnedOfTenByName) {
  const InvasionResult result =
      RunInvasion({{"agents", "12"}, {"iterations", "3"}, {"rounds", "1"}, {"update", "moran"}},
                  {1, 21, 26, 41, 45}, 4, 1);
  std::size_t undecided = 0;
  for (const InvasionRow& row : result.Table.Rows) undecided += 100 * row.Undecided > row.Runs;
  ASSERT_GT(undecided, 10u);
  const auto& warnings = result.Table.Warnings;
  ASSERT_EQ(warnings.size(), 11u);
  EXPECT_THAT(warnings.front(), HasSubstr("reached the round limit undecided, more than 1 %"));
  EXPECT_EQ(warnings.back(), "and " + std::to_string(undecided - 10) +
                                 " more pairs with more than 1 % of their runs undecided at the "
                                 "round limit");
}

// summarize reads the rows back into the same table as the study's own.
TEST(InvasionTableTest, RowsReadBackGiveTheSameTable) {
  const InvasionResult result =
      RunInvasion({{"agents", "12"}, {"iterations", "5"}, {"rounds", "60"}}, {1, 21, 41}, 20, 3);
  std::istringstream in(result.Rows);
  StudySummaries summaries;
  ReadStudyRows(in, "rows.csv", [&](const StudyRow& row) { summaries.Add("rows.csv", row); });
  EXPECT_EQ(summaries.Table(), InvasionTableText(result.Table));
  EXPECT_TRUE(result.Table.Complete);
  ASSERT_EQ(result.Table.Rows.size(), 6u);
  for (const InvasionRow& row : result.Table.Rows) {
    EXPECT_EQ(row.Fixed + row.Lost + row.Undecided, 20u);
  }
  EXPECT_THAT(summaries.Table(), HasSubstr("stationary share (%) with its 95 % interval"));
  // With common seeds the pairs are no independent estimates: the shares, without intervals.
  const InvasionResult common =
      RunInvasion({{"agents", "12"}, {"iterations", "5"}, {"rounds", "60"}}, {1, 21, 41}, 20, 3,
                  SeedRule::Common);
  EXPECT_FALSE(common.Table.Intervals);
  EXPECT_THAT(InvasionTableText(common.Table),
              HasSubstr("stationary share (%) without intervals: the pairs ran the same seeds"));
  for (const StationaryShare& share : common.Table.Stationary) {
    EXPECT_TRUE(std::isnan(share.Low) && std::isnan(share.High));
  }
  // Rows of some pairs only: their table, and no distribution.
  std::string firstPairs;
  std::istringstream lines(result.Rows);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(",60,3,") == std::string::npos) firstPairs += line + '\n';
  }
  std::istringstream some(firstPairs);
  StudySummaries partial;
  ReadStudyRows(some, "some.csv", [&](const StudyRow& row) { partial.Add("some.csv", row); });
  EXPECT_THAT(partial.Table(), HasSubstr("these rows hold 5 of 6)"));
}

}  // namespace
}  // namespace zantrel::studies
