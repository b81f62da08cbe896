/*
 * Checks the path from a sweep's text to the settings of its points. Ranges and variations are
 * read into lists of value texts, a StudyDesign joins them with the fixed settings, and ExpandGrid
 * lists the points that SweepGrid::At computes singly from an index. An experiment file fills the
 * same StudyDesign by another way. Refusals are compared by a part of their message, which
 * UsageMessage takes from the StudyError.
 */
#include "sweep_grid.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decimal_range.hpp"
#include "experiment_file.hpp"
#include "outcome_row.hpp"
#include "study_error.hpp"

namespace zantrel::studies {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Returns "accepted" when the call goes through, so that a missing refusal shows up as a plain
// text mismatch. Only StudyError is caught; another exception type leaves the helper and fails the
// test.
template <class Call>
std::string UsageMessage(Call call) {
  try {
    call();
  } catch (const StudyError& error) {
    return error.what();
  }
  return "accepted";
}

TEST(DecimalRangeTest, ValuesAreFormedInDecimal) {
  struct Case {
    const char *from, *step, *to;
    std::vector<std::string> values;
  };
  // Values are compared as text, so their spelling counts too: 2.50 to 2.5 is a single value,
  // written "2.5", and 1e-3 comes out as "0.001".
  const Case cases[] = {
      {"0",
       "0.005",
       "0.05",
       {"0", "0.005", "0.01", "0.015", "0.02", "0.025", "0.03", "0.035", "0.04", "0.045", "0.05"}},
      {"1", "0.25", "2", {"1", "1.25", "1.5", "1.75", "2"}},
      {"0", "0.3", "1", {"0", "0.3", "0.6", "0.9"}},  // 1 is not on the grid
      {"5", "-1", "3", {"5", "4", "3"}},
      {"2.50", "1", "2.5", {"2.5"}},
      // Read as settings are: an exponent, a leading point, -0.
      {"1e-3", ".001", "3E-3", {"0.001", "0.002", "0.003"}},
      {"-0", "1", "1", {"0", "1"}},
      {"100",
       "100",
       "1000",
       {"100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(DecimalRange(c.from, c.step, c.to, 1000), ElementsAreArray(c.values)) << c.from;
  }
}

TEST(DecimalRangeTest, RefusesZeroWrongSignMalformedAndHugeRanges) {
  struct Case {
    const char *from, *step, *to, *message;
  };
  // From 0 to 1 by 0.0001 is 10001 values, over the limit of 1000 passed below. In units of 1e-21,
  // 1e18 is 1e39, past 2^128 (about 3.4e38). At ten decimals 34028236692093846346337460744 is just
  // past 2^128: wrapped, it would leave 8231788544, or 8 steps of 1000000000, and pass as 9
  // values. A step of the wrong sign is reported before the count. The last range has equal ends,
  // yet 30 digits and 10 decimals need 40 digits.
  const Case cases[] = {
      {"0", "0", "1", "the step must not be 0"},
      {"1", "0.5", "0", "the step must be negative to go down from 1 to 0"},
      {"0", "-1", "3", "the step must be positive"},
      {"a", "1", "2", "decimal numbers of at most 30 digits, such as 0, 0.005, 2.5 or 1e-3"},
      {"+1", "1", "2", "decimal numbers of at most 30 digits"},
      {"1e-40", "1", "2", "decimal numbers of at most 30 digits"},
      {"0", "0.0001", "1", "more than 1000 values"},
      // Numbers that do not fit in 128 bits at the scale of the finest: the real reason, never a
      // wrapped sign or count.
      {"0", "0.000000000000000000001", "1000000000000000000", "has more than 1000 values"},
      {"0", "0.1000000000", "34028236692093846346337460744", "has more than 1000 values"},
      {"1000000000000000000", "-0.000000000000000000001", "0", "has more than 1000 values"},
      {"0", "-0.000000000000000000001", "1000000000000000000", "the step must be positive"},
      {"999999999999999999999999999999", "1", "-999999999999999999999999999999",
       "the step must be negative"},
      {"123456789012345678901234567890", "0.0000000001", "123456789012345678901234567890",
       "need more than 38 digits"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(UsageMessage([&] { DecimalRange(c.from, c.step, c.to, 1000); }),
                HasSubstr(c.message))
        << c.from << ":" << c.step << ":" << c.to;
  }
}

TEST(VariationTest, ListsRangesAndValuesWithPartsOfTheirOwn) {
  EXPECT_THAT(ParseVariation("benefit=1,1.5,2").Values, ElementsAre("1", "1.5", "2"));
  EXPECT_THAT(ParseVariation("discount=0.9:0.05:1").Values, ElementsAre("0.9", "0.95", "1"));
  EXPECT_THAT(ParseVariation("stop=steady+uniform-group,none").Values,
              ElementsAre("steady+uniform-group", "none"));
  // The colons inside a start belong to its parts and do not make a range; only the comma
  // separates values.
  EXPECT_THAT(ParseVariation("start=1:60+21:40,1:95+25:5").Values,
              ElementsAre("1:60+21:40", "1:95+25:5"));
  EXPECT_THAT(ParseVariation("scenario=C_Alt,5% C_Alts").Values, ElementsAre("C_Alt", "5% C_Alts"));
  // One colon makes an interval, whose Values are just its two ends; two colons, as in 0.9:0.05:1,
  // make a range that is listed out.
  const Variation interval = ParseVariation("agents=20:60");
  EXPECT_TRUE(interval.Interval);
  EXPECT_THAT(interval.Values, ElementsAre("20", "60"));
  // In turn: no equals sign, no name, no value, an empty value between commas, an unknown setting,
  // and too many colons. Only the refusal is checked, not its wording.
  for (const char* bad :
       {"benefit", "=1", "benefit=", "benefit=1,,2", "bonus=1", "agents=1:2:3:4"}) {
    EXPECT_NE(UsageMessage([&] { ParseVariation(bad); }), "accepted") << bad;
  }
}

TEST(GridTest, PointsComeInOptionOrderWithTheLastVaryingFastest) {
  StudyDesign design;
  design.Fixed = {{"rounds", "7"}, {"stop", "none"}};
  design.Varied = {ParseVariation("scenario=C_Alt,C/I_Alt"), ParseVariation("benefit=1,3")};
  const auto grid = ExpandGrid(design);
  ASSERT_EQ(grid.size(), 4u);
  // Point k takes scenario k / 2 and benefit k % 2 of their lists: k = 2 is the second scenario,
  // C/I_Alt (number 2), with the first benefit, 1.
  const int scenarios[] = {0, 0, 2, 2};
  const double benefits[] = {1, 3, 1, 3};
  for (std::size_t k = 0; k < grid.size(); ++k) {
    EXPECT_EQ(grid[k].Start.Scenario, scenarios[k]) << k;
    EXPECT_EQ(grid[k].Benefit, benefits[k]) << k;
    EXPECT_EQ(grid[k].RoundLimit, 7);
    EXPECT_EQ(grid[k].StopRules, 0u);
  }
}

TEST(GridTest, APointsSettingsAreComputedFromItsIndex) {
  // 100 x 250 points: each point made alone from its index, in the order ExpandGrid lists them.
  StudyDesign design;
  design.Fixed = {{"rounds", "3"}};
  const std::vector<std::string> mutations = DecimalRange("0", "0.004", "0.996", MaxGridPoints);
  design.Varied = {{"benefit", DecimalRange("0", "1", "99", MaxGridPoints)},
                   {"mutation", mutations}};
  EXPECT_EQ(GridPointCount(design), 25'000);
  const SweepGrid grid(design);
  ASSERT_EQ(grid.Count(), 25'000);
  const std::vector<ModelSettings> expanded = ExpandGrid(design);
  // The indexes lie on both sides of a wrap of the faster setting (249, 250) and at the start and
  // end of the last benefit (24750, 24999). For example, 14321 = 57 * 250 + 71, so the point has
  // benefit 57 and mutation 71 * 0.004 = 0.284.
  for (const std::int64_t k : {0, 1, 249, 250, 251, 14'321, 24'750, 24'999}) {
    const ModelSettings point = grid.At(k);
    EXPECT_EQ(StudyKey(point), StudyKey(expanded[static_cast<std::size_t>(k)])) << k;
    EXPECT_EQ(point.Benefit, static_cast<double>(k / 250)) << k;
    // Compared exactly: the mutation must be the double read from its decimal text, not a multiple
    // of a rounded step.
    EXPECT_EQ(point.Mutation, std::stod(mutations[static_cast<std::size_t>(k % 250)])) << k;
    EXPECT_EQ(point.RoundLimit, 3) << k;
  }
  // A grid of the most points is counted without making any.
  design.Varied = {{"benefit", DecimalRange("0", "0.0001", "99.9999", MaxGridPoints)}};
  // From 0 to 99.9999 by 0.0001 is exactly the limit, which is still accepted; the two mutations
  // added next double it to 2000000.
  EXPECT_EQ(GridPointCount(design), 1'000'000);
  design.Varied.push_back({"mutation", {"0", "0.5"}});
  EXPECT_THAT(UsageMessage([&] { GridPointCount(design); }), HasSubstr("more than 1000000 points"));
}

TEST(GridTest, ListedPointsAreKeptAsGiven) {
  ModelSettings second;
  second.Benefit = 4;
  // A grid made from finished settings has nothing to multiply out: index k is the k-th one given.
  const SweepGrid grid{ModelSettings{}, second};
  ASSERT_EQ(grid.Count(), 2);
  EXPECT_EQ(StudyKey(grid.At(0)), StudyKey(ModelSettings{}));
  EXPECT_EQ(grid.At(1).Benefit, 4);
}

TEST(GridTest, RefusesRepeatedConflictingAndInvalidPoints) {
  struct Case {
    std::vector<SettingAssignment> fixed;
    std::vector<const char*> varied;
    const char* message;
  };
  // A scenario and a start both settle the start, so varying the two counts as varying start
  // twice. Points are numbered from 0 in messages: agents=100 fits the 50 + 50 agents of the
  // start, and agents=50 is point 1. Fixed settings are checked even when nothing is varied. Near
  // 100 doubles lie about 1.4e-14 apart, so 99.999999999999999999 becomes 100.
  const Case cases[] = {
      {{}, {"benefit=1,2", "benefit=3"}, "benefit is varied twice"},
      {{}, {"scenario=0,1", "start=1:100"}, "start is varied twice"},
      {{{"benefit", "1"}}, {"benefit=2,3"}, "benefit is both set (benefit=1) and varied"},
      {{{"start", "1:50,21:50"}},
       {"agents=100,50"},
       "point 1 (agents=50): setting start=1:50,21:50 holds 100 agents but agents=50"},
      {{{"rounds", "0"}}, {}, "rounds must be a whole number from 1"},
      // The same value twice, by its exact number or its text.
      {{}, {"benefit=1,2,1.0"}, "--vary benefit: the value \"1\" is given again as \"1.0\""},
      {{}, {"mutation=0.01,1e-2"}, "the value \"0.01\" is given again as \"1e-2\""},
      {{}, {"benefit=0,-0"}, "the value \"0\" is given again as \"-0\""},
      {{}, {"stop=none,steady,none"}, "the value \"none\" is given twice"},
      {{}, {"rounds=5,05"}, "the value \"5\" is given again as \"05\""},
      // Different decimals that the model holds as one number: a double, or the discount's
      // extended value.
      {{},
       {"benefit=99.999999999999999999,100"},
       "--vary benefit: the value \"99.999999999999999999\" is given again as \"100\" (the "
       "model holds both as 100)"},
      {{}, {"mutation=0.01,0.0100000000000000000001"}, "(the model holds both as 0.01)"},
      {{}, {"error=0.05,0.0500000000000000000000001"}, "(the model holds both as 0.05)"},
      {{},
       {"discount=0.9,0.90000000000000000000000000001"},
       "the value \"0.9\" is given again as \"0.90000000000000000000000000001\" (the same "
       "number in the model's extended precision)"},
  };
  for (const Case& c : cases) {
    StudyDesign design;
    design.Fixed = c.fixed;
    // Parsed outside UsageMessage, so the expected refusal has to come from ExpandGrid; a
    // StudyError thrown while parsing would fail the test.
    for (const char* text : c.varied) design.Varied.push_back(ParseVariation(text));
    EXPECT_THAT(UsageMessage([&] { ExpandGrid(design); }), HasSubstr(c.message)) << c.message;
  }
}

// Values the model tells apart, however close, are two points.
TEST(GridTest, ValuesThatDifferInTheModelAreTwoPoints) {
  // The second benefit is the next double after 1. The discounts differ by 1e-19, which a double
  // would lose (its spacing near 0.9 is about 1.1e-16) but 64-bit extended precision keeps (about
  // 5.4e-20).
  for (const char* varied :
       {"benefit=1,1.0000000000000002", "discount=0.9,0.9000000000000000001", "error=0,1e-300"}) {
    SCOPED_TRACE(varied);
    StudyDesign design;
    design.Varied.push_back(ParseVariation(varied));
    EXPECT_EQ(ExpandGrid(design).size(), 2u);
  }
}

TEST(ExperimentFileTest, ReadsFixedAndVariedSettingsInOrder) {
  const Experiment experiment = ParseExperiment(R"(
scenario = "C/I_Alt"
rounds = 50
runs = 200
seed = 1
[set]
stop = "uniform-group"
mutation = 0.02
[[vary]]
name = "benefit"
from = 1
step = 0.25
to = 2
[[vary]]
name = "discount"
values = ["0.95", 0.9]
)",
                                                "exp.toml");
  // Runs and seed stay text and are held apart from the design, so they are not among the Fixed
  // settings below.
  EXPECT_EQ(experiment.Runs, "200");
  EXPECT_EQ(experiment.Seed, "1");
  // Keys at the top level and under [set] end up in the same list. Its order is left open, while
  // that of Varied is checked, as it decides the order of the points.
  EXPECT_THAT(experiment.Design.Fixed,
              testing::UnorderedElementsAre(SettingAssignment{"scenario", "C/I_Alt"},
                                            SettingAssignment{"rounds", "50"},
                                            SettingAssignment{"stop", "uniform-group"},
                                            SettingAssignment{"mutation", "0.02"}));
  ASSERT_EQ(experiment.Design.Varied.size(), 2u);
  EXPECT_EQ(experiment.Design.Varied[0].Name, "benefit");
  EXPECT_THAT(experiment.Design.Varied[0].Values, ElementsAre("1", "1.25", "1.5", "1.75", "2"));
  // Quoted and bare numbers may be mixed in one list, and the bare 0.9 keeps its short decimal
  // form.
  EXPECT_THAT(experiment.Design.Varied[1].Values, ElementsAre("0.95", "0.9"));
  EXPECT_EQ(ExpandGrid(experiment.Design).size(), 10u);
}

TEST(ExperimentFileTest, ErrorsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"runs = 10\nrounds = [", "exp.toml:2: not a valid TOML file"},
      {"runs = 10\ncolour = 3\n", "exp.toml:2: unknown key \"colour\""},
      {"[set]\nbonus = 1\n", "exp.toml:2: unknown setting \"bonus\" in [set]"},
      {"[[vary]]\nvalues = [1]\n", "exp.toml:1: a [[vary]] table needs name"},
      {"[[vary]]\nname = \"benefit\"\nvalues = [1]\nfrom = 1\n", "needs either values"},
      {"[[vary]]\nname = \"benefit\"\nfrom = 1\nstep = 0\nto = 2\n", "the step must not be 0"},
      {"[vary]\nbenefit = [1, 2]\n", "vary must be a list of tables"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(UsageMessage([&] { ParseExperiment(c.text, "exp.toml"); }), HasSubstr(c.message))
        << c.text;
  }
}

}  // namespace
}  // namespace zantrel::studies
