/*
 * Checks how settings given as pairs of name and text become a ModelSettings, and how they are
 * turned back into text. Values go in through SetSettings or SetSetting, and are then read from
 * the fields, from SettingText or from NonDefaultSettings. Text that is not accepted raises a
 * SettingError, whose message the tests compare through the Refusal helper. Some values depend on
 * others: the start fixes the number of agents, which bounds the selection, and it also decides
 * the default mutation rate. Each test builds its own ModelSettings, so no state passes between
 * tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model_settings.hpp"

namespace zantrel {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Applies the assignments to a fresh ModelSettings and returns the message of the SettingError
// they raise. If nothing is thrown it returns "accepted", which contains none of the expected
// texts, so a value wrongly taken shows up as a mismatch. An exception of another type is not
// caught here and fails the calling test.
std::string Refusal(const std::vector<SettingAssignment>& assignments) {
  ModelSettings settings;
  try {
    SetSettings(settings, assignments);
  } catch (const SettingError& error) {
    return error.what();
  }
  return "accepted";
}

// Sets twelve settings in one call, with values that mostly differ from the defaults, and reads
// them back from the fields and as text. Agents and the start are left out on purpose of the check
// that unnamed settings keep their defaults.
TEST(ModelSettingsTest, EachSettingReadsItsTextAndKeepsTheRest) {
  ModelSettings settings;
  SetSettings(settings, {{"iterations", "1"},
                         {"discount", "0.8"},
                         {"benefit", "3.7"},
                         {"selection", "50"},
                         {"mutation", "1"},
                         {"stop", "uniform-gift,steady"},
                         {"error", "0.05"},
                         {"update", "fermi"},
                         {"beta", "0.25"},
                         {"sampling", "direct"},
                         {"observation", "0.25"},
                         {"assessment_error", "0.1"}});
  // Not assigned above, so this is the default size; it is also what allows selection=50, since
  // the limit for 100 agents is 50.
  EXPECT_EQ(settings.Agents, 100);
  EXPECT_EQ(settings.Iterations, 1);
  // The extended value nearest to 0.8, 0xcccccccccccccccd x 2^-64, not the double's.
  EXPECT_EQ(settings.Discount.Bits(), (ExtendedBits{0x3ffe, 0xcccccccccccccccd}));
  // Guards against reading the text through a double first. A double holds 53 significant bits, so
  // 0.8 would widen to the significand 0xccccccccccccd000 instead of the 0xcccccccccccccccd
  // expected above.
  EXPECT_NE(settings.Discount, Extended::FromDouble(0.8));
  EXPECT_EQ(settings.Benefit, 3.7);
  EXPECT_EQ(settings.Selection, 50);
  EXPECT_EQ(settings.MutationRate(), 1.0);
  // The rules are kept as a bit mask, so the order in the text, uniform-gift before steady, does
  // not matter.
  EXPECT_EQ(settings.StopRules, unsigned{StopSteady | StopUniformGift});
  EXPECT_EQ(settings.Start.Scenario, DefaultScenarioIndex);
  EXPECT_EQ(settings.Error, 0.05);
  EXPECT_EQ(settings.Update, FindUpdateRule("fermi"));
  EXPECT_EQ(settings.Beta, 0.25);
  EXPECT_EQ(SettingText(settings, "error"), "0.05");
  EXPECT_EQ(SettingText(settings, "update"), "fermi");
  EXPECT_EQ(SettingText(settings, "beta"), "0.25");
  EXPECT_EQ(settings.Draws, FindSampling("direct"));
  EXPECT_EQ(SettingText(settings, "sampling"), "direct");
  EXPECT_EQ(settings.Observation, 0.25);
  EXPECT_EQ(settings.AssessmentError, 0.1);
  EXPECT_EQ(SettingText(settings, "observation"), "0.25");
  EXPECT_EQ(SettingText(settings, "assessment_error"), "0.1");
  // Private reputations go with an observation below 1 or an assessment_error above 0; here both
  // hold, with 0.25 and 0.1.
  EXPECT_TRUE(settings.PrivateReputations());
}

TEST(ModelSettingsTest, ErrorAndUpdateDefaultToTheModelAsDesigned) {
  const ModelSettings settings;
  EXPECT_EQ(settings.Error, 0.0);
  // The value-initialised UpdateRule is the default, so whichever rule stands for it must be the
  // one shown as "truncation" below.
  EXPECT_EQ(settings.Update, UpdateRule{});
  EXPECT_EQ(SettingText(settings, "error"), "0");
  EXPECT_EQ(SettingText(settings, "update"), "truncation");
  EXPECT_EQ(settings.Draws, FindSampling("thinning"));
  EXPECT_EQ(SettingText(settings, "sampling"), "thinning");
  // Takes the names from UpdateRuleNames, so a rule added there is covered without a change here:
  // each name must be readable and be shown again unchanged.
  for (const std::string_view rule : UpdateRuleNames()) {
    ModelSettings read;
    SetSetting(read, "update", rule);
    EXPECT_EQ(SettingText(read, "update"), rule);
  }
}

// No case assigns a mutation, so MutationRate() has to derive it from the start.
TEST(ModelSettingsTest, MutationDefaultsFollowTheStart) {
  struct Case {
    std::string start;
    double mutation;
  };
  // Text without a colon picks a scenario, by name or by index: "1" is scenario 1, while
  // "1:95,21:5" lists 95 agents of strategy 1 and 5 of strategy 21. Explicit starts get 0.0, and
  // scenarios get either rate.
  const Case cases[] = {
      {"C_Alt", 0.015}, {"1", 0.0}, {"C/I_Alt", 0.015}, {"5% I_Alt", 0.0}, {"1:95,21:5", 0.0}};
  for (const Case& c : cases) {
    ModelSettings settings;
    SetSettings(settings, {{"start", c.start}});
    EXPECT_EQ(settings.MutationRate(), c.mutation) << c.start;
  }
}

TEST(ModelSettingsTest, AnExplicitStartFillsBlocksAndSetsTheSizeAndIdsInPlay) {
  struct Case {
    std::string start;
    int agents;
    int active;
  };
  // The size is the sum of the counts, 5 + 4 = 9 in the first case. The ids in play follow the
  // highest id listed: 25 when it is 25, but 45 as soon as id 26 appears. Blocks may be joined by
  // a comma or a plus sign.
  const Case cases[] = {{"1:5,25:4", 9, 25}, {"1:60+26:40", 100, 45}, {"45:13", 13, 45}};
  for (const Case& c : cases) {
    ModelSettings settings;
    // Selection is bounded by the population, and 4 is the highest value nine agents allow, so
    // this one value suits all three cases.
    SetSettings(settings, {{"start", c.start}, {"selection", "4"}});
    EXPECT_EQ(settings.Agents, c.agents) << c.start;
    EXPECT_EQ(settings.ActiveStrategies(), c.active) << c.start;
  }
  ModelSettings settings;
  SetSettings(settings, {{"start", "2:3,7:1,30:6"}});
  // The separator is the caller's choice: blocks read with commas are written here with plus
  // signs, and both forms can be read back.
  EXPECT_EQ(settings.Start.Text('+'), "2:3+7:1+30:6");
}

TEST(ModelSettingsTest, RefusalsNameTheSettingAndItsRange) {
  struct Case {
    std::vector<SettingAssignment> assignments;
    std::string expected;
  };
  // Bounds that involve several settings are judged on the whole list, not pair by pair. The start
  // of 10001 agents comes before sampling=direct in its list, yet the refusal is about private
  // reputations and not about the limit of thinning. Likewise selection=5 is refused because
  // 1:5,25:4 makes only nine agents.
  const Case cases[] = {
      {{{"agents", "8"}}, "agents=8: a whole number from 9 to 10000"},
      {{{"agents", "+10"}}, "agents=+10: a whole number"},
      {{{"iterations", "0"}}, "iterations=0: a whole number from 1 to 100000"},
      {{{"discount", "1.01"}}, "discount=1.01: a decimal number d with 0 <= d <= 1"},
      {{{"discount", "-0.5"}}, "discount=-0.5"},
      {{{"discount", "0x1p-1"}}, "discount=0x1p-1"},
      {{{"benefit", "100.5"}}, "benefit=100.5: a decimal number b with 0 <= b <= 100"},
      {{{"benefit", "nan"}}, "benefit=nan"},
      {{{"mutation", "-0.1"}}, "mutation=-0.1: a decimal number m with 0 <= m <= 1"},
      {{{"error", "1.5"}}, "error=1.5: a decimal number e with 0 <= e <= 1"},
      {{{"error", "-0.01"}}, "error=-0.01: a decimal number e with 0 <= e <= 1"},
      {{{"error", "5%"}}, "error=5%"},
      {{{"update", "Moran"}}, "update=Moran: use truncation, imitation, moran, moran-bd or fermi"},
      {{{"update", "pairwise"}}, "update=pairwise: use truncation, imitation, moran"},
      {{{"beta", "-1"}}, "beta=-1: a decimal number beta with 0 <= beta <= 1000000"},
      {{{"beta", "1000000.5"}}, "beta=1000000.5: a decimal number beta with 0 <= beta <= 1000000"},
      {{{"beta", "1e-400"}}, "beta=1e-400: a nonzero value so small becomes 0 in double"},
      {{{"beta", "inf"}}, "beta=inf"},
      {{{"sampling", "Direct"}}, "sampling=Direct: use thinning or direct"},
      {{{"observation", "1.5"}}, "observation=1.5: a decimal number q with 0 <= q <= 1"},
      {{{"assessment_error", "-0.1"}},
       "assessment_error=-0.1: a decimal number e with 0 <= e <= 1"},
      // Views are N x N: private reputations take at most 10,000 agents under either sampling.
      {{{"start", "1:10001"}, {"sampling", "direct"}, {"observation", "0.5"}},
       "agents=10001: private reputations (observation below 1 or assessment_error above 0) "
       "keep every agent's view of every other, N x N, and take at most 10000 agents"},
      {{{"start", "1:20000"}, {"sampling", "direct"}, {"assessment_error", "0.01"}},
       "take at most 10000 agents"},
      {{{"agents", "1000001"}, {"sampling", "direct"}}, "to 1000000 with sampling=direct"},
      {{{"start", "1:10001"}}, "agents=10001: sampling=thinning takes at most 10000 agents"},
      {{{"start", "1:10001"}}, "set sampling=direct for up to 1000000"},
      {{{"start", "1:600000,41:400001"}, {"sampling", "direct"}}, "more than 1000000 agents"},
      {{{"selection", "51"}}, "selection=51: a whole number from 1 to 50"},
      {{{"start", "1:5,25:4"}, {"selection", "5"}}, "selection=5: a whole number from 1 to 4"},
      {{{"stop", "steady,steady"}}, "stop=steady,steady: use any of steady"},
      {{{"stop", "round-limit"}}, "the round limit always applies"},
      {{{"start", "2:50,1:50"}}, "ids 1..45 in ascending order"},
      {{{"start", "1:50,46:50"}}, "start=1:50,46:50"},
      {{{"start", "1:0,2:100"}}, "counts of at least 1"},
      {{{"start", "C/I"}}, "\"C_Alt\", \"5% C_Alts\", \"C/I_Alt\", \"5% I_Alt\""},
      {{{"agents", "50"}}, "a scenario starts 100 agents, not agents=50"},
      {{{"start", "1:60,21:40"}, {"agents", "99"}}, "holds 100 agents but agents=99"},
      {{{"benefit", "1"}, {"benefit", "2"}}, "benefit is given twice"},
      {{{"bonus", "1"}}, "unknown setting \"bonus\": use one of agents, iterations"},
      {{{"benefit", ""}}, "benefit has an empty value"},
      // A value is taken by its exact decimal: one just past a bound is out of range although
      // the nearest double is the bound, and one that would become 0 is not taken for 0.
      {{{"discount", "1.00000000000000000001"}}, "a decimal number d with 0 <= d <= 1"},
      {{{"mutation", "1.00000000000000000001"}}, "a decimal number m with 0 <= m <= 1"},
      {{{"benefit", "100.000000000000000000001"}}, "a decimal number b with 0 <= b <= 100"},
      {{{"mutation", "-1e-400"}}, "mutation=-1e-400: a decimal number m with 0 <= m <= 1"},
      {{{"benefit", "1e-400"}}, "benefit=1e-400: a nonzero value so small becomes 0 in double"},
      {{{"mutation", "1e-400"}}, "becomes 0 in double precision"},
      {{{"discount", "1e-99999"}},
       "discount=1e-99999: a nonzero value so small becomes 0 in "
       "extended precision"},
      {{{"discount", "1e-99999999999999999999"}}, "becomes 0 in extended precision"},
      {{{"discount", "0." + std::string(6000, '1')}}, "of at most 6000 characters"},
  };
  for (const Case& c : cases) {
    // Matches a part of the message, so a case can give just the words it is about, and two cases
    // can check different parts of one message. On failure only the value of the first assignment
    // is printed.
    EXPECT_THAT(Refusal(c.assignments), HasSubstr(c.expected)) << c.assignments[0].second;
  }
}

// The range each setting is shown with is the one its refusals give, word for word.
TEST(ModelSettingsTest, EachSettingsRangeIsTheOneItsRefusalGives) {
  // Each value must be refused when given alone, with every other setting at its default.
  const std::pair<std::string_view, std::string_view> badValues[] = {
      {"agents", "8"},         {"iterations", "0"},
      {"discount", "2"},       {"benefit", "101"},
      {"selection", "500001"}, {"mutation", "-1"},
      {"stop", "sometime"},    {"start", "1:5,1:5"},
      {"error", "1.5"},        {"update", "random"},
      {"beta", "-2"},          {"sampling", "sparse"},
      {"observation", "2"},    {"assessment_error", "-1"}};
  // A setting added to SettingNames without a bad value here stops the test at this point, so the
  // table has to grow with the list.
  ASSERT_EQ(std::size(badValues), SettingNames.size());
  for (const auto& [name, value] : badValues) {
    const std::string refusal = Refusal({{std::string(name), std::string(value)}});
    // Compares the full message, unlike the partial match in the test above: for agents=8 it must
    // be "setting agents=8: " followed by exactly what SettingRange("agents") returns.
    EXPECT_EQ(refusal, "setting " + std::string(name) + "=" + std::string(value) + ": " +
                           SettingRange(name));
  }
  // An unknown name throws instead of yielding an empty range, with the same wording SetSettings
  // uses for it.
  EXPECT_THAT([] { SettingRange("bonus"); },
              ThrowsMessage<SettingError>(HasSubstr("unknown setting \"bonus\"")));
}

// Whatever form a value is typed in, the text it is shown with reads back as the value used:
// -0 is 0 for every setting, and the smallest values held are kept.
TEST(ModelSettingsTest, ValuesAreShownAsTextsThatReadBackToThem) {
  struct Case {
    const char* name;
    const char* typed;
    const char* shown;
  };
  // The shown form differs by setting: benefit 1e-5 becomes "1e-05", while the discount is written
  // out in plain digits. 4.9e-324 is read as the smallest positive double, for which "5e-324" is
  // text enough to read back. 0.99999999999999999999 lies within the range, so it is accepted and
  // rounds to 1.
  const Case cases[] = {
      {"discount", "-0", "0"},       {"benefit", "-0", "0"},
      {"mutation", "-0.0e5", "0"},   {"mutation", "0.99999999999999999999", "1"},
      {"benefit", "1e-5", "1e-05"},  {"mutation", "4.9e-324", "5e-324"},
      {"benefit", "100.000", "100"}, {"discount", "1e-20", "0.00000000000000000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.typed);
    ModelSettings settings;
    SetSettings(settings, {{c.name, c.typed}});
    const std::string shown = SettingText(settings, c.name);
    EXPECT_EQ(shown, c.shown);
    ModelSettings again;
    // Reading the shown text into a second object closes the loop: typed, held, shown and held
    // again must give equal settings.
    SetSettings(again, {{c.name, shown}});
    EXPECT_TRUE(again == settings);
    // Needed besides the comparison above, because -0.0 == 0.0 is true and a kept minus sign would
    // go unnoticed there.
    EXPECT_FALSE(std::signbit(settings.Benefit));
    EXPECT_FALSE(std::signbit(settings.MutationRate()));
  }
  ModelSettings smallest;
  // 1e-4900 is far below the smallest double but still within the extended range, so it must stay
  // above zero.
  SetSettings(smallest, {{"discount", "1e-4900"}});
  EXPECT_GT(smallest.Discount, 0);
  // The plain decimal is "0." followed by 4899 zeros and a 1: 2 + 4899 + 1 = 4902 characters.
  EXPECT_EQ(smallest.DiscountText.size(), 4902u);
}

TEST(ModelSettingsTest, TheDiscountIsShownAsAPlainDecimal) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  // Exponents are resolved by moving the point, so 5E-3 becomes 0.005 and 0.1e1 becomes 1. Surplus
  // zeros at either end are dropped, and a missing zero before the point is added.
  const Case cases[] = {{"0.80", "0.8"},   {"8e-1", "0.8"}, {".5", "0.5"},  {"1", "1"},
                        {"1.000", "1"},    {"0", "0"},      {"0.000", "0"}, {"00.95", "0.95"},
                        {"5E-3", "0.005"}, {"0.1e1", "1"},  {"1e0", "1"}};
  for (const Case& c : cases) {
    ModelSettings settings;
    SetSettings(settings, {{"discount", c.typed}});
    EXPECT_EQ(SettingText(settings, "discount"), c.shown) << c.typed;
  }
}

TEST(ModelSettingsTest, NonDefaultSettingsAreNamedAndEqualValuesCompareEqual) {
  ModelSettings settings;
  EXPECT_TRUE(NonDefaultSettings(settings).empty());
  SetSettings(settings,
              {{"start", "C_Alt"}, {"mutation", "0.015"}, {"discount", "0.80"}, {"stop", "none"}});
  // The start and the mutation are not named although both were assigned: C_Alt is the default
  // start, and 0.015 is the rate that start implies anyway. Being named depends on the value, not
  // on having been set.
  const std::vector<SettingAssignment> expected = {{"discount", "0.8"}, {"stop", "none"}};
  EXPECT_EQ(NonDefaultSettings(settings), expected);

  ModelSettings same;
  // The same settings typed differently, with index 0 for C_Alt, 0.8 for 0.80 and no mutation,
  // must compare equal.
  SetSettings(same, {{"start", "0"}, {"discount", "0.8"}, {"stop", "none"}});
  EXPECT_EQ(settings, same);
  same.Benefit = 2.5;
  EXPECT_NE(settings, same);

  ModelSettings variant;
  SetSettings(variant, {{"assessment_error", "0.05"},
                        {"sampling", "direct"},
                        {"beta", "2.50"},
                        {"update", "imitation"},
                        {"error", "0.10"},
                        {"observation", "0.5"},
                        {"benefit", "3"}});
  // The result has a fixed order of its own, since the assignments above were given in another
  // one, and its values are in their shown form: 0.10 comes back as 0.1 and 2.50 as 2.5.
  const std::vector<SettingAssignment> named = {
      {"benefit", "3"},       {"error", "0.1"},       {"update", "imitation"},     {"beta", "2.5"},
      {"sampling", "direct"}, {"observation", "0.5"}, {"assessment_error", "0.05"}};
  EXPECT_EQ(NonDefaultSettings(variant), named);
  // Each check below changes one field of a fresh copy, so the inequality can come only from that
  // field. A field left out of the comparison would make its check fail.
  ModelSettings other = variant;
  other.Update = *FindUpdateRule("moran");
  EXPECT_NE(variant, other);
  other = variant;
  other.Error = 0.2;
  EXPECT_NE(variant, other);
  other = variant;
  other.Draws = *FindSampling("thinning");
  EXPECT_NE(variant, other);
  other = variant;
  other.Beta = 1.0;
  EXPECT_NE(variant, other);
  other = variant;
  other.Observation = 0.6;
  EXPECT_NE(variant, other);
  other = variant;
  other.AssessmentError = 0.0;
  EXPECT_NE(variant, other);
  // Set back to their defaults, they are named no more.
  SetSettings(variant, {{"update", "truncation"},
                        {"error", "0"},
                        {"sampling", "thinning"},
                        {"beta", "1"},
                        {"observation", "1.0"},
                        {"assessment_error", "0"}});
  // SetSettings changed just the settings it was given, so the benefit of 3 from the earlier call
  // remains as the one entry.
  EXPECT_EQ(NonDefaultSettings(variant), (std::vector<SettingAssignment>{{"benefit", "3"}}));
}

}  // namespace
}  // namespace zantrel
