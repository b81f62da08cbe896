#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "exponential.hpp"
#include "extended.hpp"
#include "round_end.hpp"
#include "scripted_random.hpp"
#include "update_rules/update_rules.hpp"

namespace zantrel {
namespace {

// Ten agents; agent a holds id a + 5 and has the payoff `payoffOf(a)`; the given update rule and
// three events or replacements, no optional stop rule.
struct SmallRoundEnd {
  Population population;
  RunState state;

  SmallRoundEnd(const char* update, double (*payoffOf)(int), const char* beta = "1")
      : state(SettingsFor(update, beta)) {
    population.DefaultValues(state.Settings);
    for (int a = 1; a <= 10; ++a) {
      population.AgentStrategy[a] = a + 5;
      state.Payoff[a] = payoffOf(a);
    }
    population.Recount();
    state.Round = 1;
  }

  static ModelSettings SettingsFor(const char* update, const char* beta) {
    ModelSettings settings;
    SetSettings(settings, {{"start", "6:10"},
                           {"selection", "3"},
                           {"stop", "none"},
                           {"update", update},
                           {"beta", beta}});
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

TEST(MoranBirthDeathTest, AParentByPayoffAmongAllReplacesAUniformOther) {
  SmallRoundEnd f("moran-bd", [](int a) { return a - 1.0; });  // 0 up to 9, adding up to 45
  ScriptedRandom random;
  // A target of 22.5: the running sums 0, 1, 3, 6, 10, 15, 21, 28 first exceed it at agent 8,
  // whose id replaces agent 1's (0 + 1, below the parent).
  random.Real(0.5).Int(9, 0);
  // A target of 0 is first exceeded at agent 2; 8 + 1 shifted past it is agent 10.
  random.Real(0.0).Int(9, 8);
  // No running sum exceeds a target of the whole sum: the last agent, 10, now holding agent 2's
  // id, replaces agent 3.
  random.Real(1.0).Int(9, 2);
  EndRound(f.population, f.state, random);
  EXPECT_TRUE(random.Exhausted());
  EXPECT_EQ(f.Strategies(), (std::vector<int>{13, 7, 7, 9, 10, 11, 12, 13, 14, 7}));
}

TEST(MoranBirthDeathTest, WhenNobodyEarnedTheParentIsUniformAmongAll) {
  SmallRoundEnd f("moran-bd", [](int) { return 0.0; });
  ScriptedRandom random;
  random.Int(10, 3).Int(9, 3);  // agent 4 is the parent, 3 + 1 shifted past it is agent 5
  random.Int(10, 9).Int(9, 0);  // agent 10 replaces agent 1
  random.Int(10, 0).Int(9, 8);  // agent 1, now holding agent 10's id, replaces agent 10
  EndRound(f.population, f.state, random);
  EXPECT_TRUE(random.Exhausted());
  EXPECT_EQ(f.Strategies(), (std::vector<int>{15, 7, 8, 9, 9, 11, 12, 13, 14, 15}));
}

TEST(FermiTest, EachEventComparesTwoUniformAgentsByTheirPayoffs) {
  SmallRoundEnd f(
      "fermi", [](int a) { return a - 1.0; }, "0.5");
  const double towardsEight = FermiChance(0.5, 2.0, 7.0);  // 1 / (1 + e^-2.5), 0.924
  const double towardsOne = FermiChance(0.5, 9.0, 0.0);    // 1 / (1 + e^4.5), 0.011
  ScriptedRandom random;
  // Agent 3 looks at 6 + 1 shifted past it, agent 8, and takes its id with x below the chance.
  random.Int(10, 2).Int(9, 6).Real(0.9);
  // Agent 1 looks at agent 3, which now holds agent 8's id; x exactly at the chance: no copy.
  random.Int(10, 0).Int(9, 1).Real(FermiChance(0.5, 0.0, 2.0));
  // Agent 10 looks at agent 1 and copies it only with x below 0.011.
  random.Int(10, 9).Int(9, 0).Real(towardsOne * 0.99);
  EndRound(f.population, f.state, random);
  EXPECT_TRUE(random.Exhausted());
  EXPECT_EQ(f.Strategies(), (std::vector<int>{6, 7, 13, 9, 10, 11, 12, 13, 14, 6}));
  EXPECT_NEAR(towardsEight, 1.0 / (1.0 + std::exp(-2.5)), 1e-15);
  EXPECT_NEAR(towardsOne, 1.0 / (1.0 + std::exp(4.5)), 1e-15);
}

TEST(FermiTest, TheChanceIsAHalfWithoutSelectionAndSaturatesWithoutOverflow) {
  struct Case {
    double beta;
    double payoffA;
    double payoffB;
    double chance;
  };
  const Case cases[] = {
      {0.0, 0.0, 1e300, 0.5},                            // neutral drift whatever the payoffs
      {1.0, 4.0, 4.0, 0.5},    {1000.0, 1.0, 0.0, 0.0},  // e^1000 is infinite
      {1000.0, 0.0, 1.0, 1.0},                           // e^-1000 is 0
      {1.0, 0.0, 37.0, 1.0},                             // 1 + e^-37 rounds to 1
      {1e6, 0.0, 1e-300, 0.5},                           // beta x difference rounds to 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FermiChance(c.beta, c.payoffA, c.payoffB), c.chance) << c.beta << " " << c.payoffB;
  }
}

// The model's own exponential is the C library's to within 2 units in the last place, and its
// edges are exact.
TEST(ModelExponentialTest, AgreesWithTheLibraryAndHasExactEdges) {
  EXPECT_EQ(ModelExponential(0.0), 1.0);
  EXPECT_EQ(ModelExponential(-708.5), 0.0);
  EXPECT_EQ(ModelExponential(710.0), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(ModelExponential(std::nan(""))));
  EXPECT_LT(ModelExponential(709.78), std::numeric_limits<double>::infinity());
  double worst = 0.0;
  for (double y = -708.0; y <= 709.78; y += 0.0137) {
    const double expected = std::exp(y);
    const double ulp = std::nextafter(expected, INFINITY) - expected;
    worst = std::max(worst, std::abs(ModelExponential(y) - expected) / ulp);
  }
  for (double y = -1.0; y <= 1.0; y += 1.0 / 4096) {
    const double expected = std::exp(y);
    const double ulp = std::nextafter(expected, INFINITY) - expected;
    worst = std::max(worst, std::abs(ModelExponential(y) - expected) / ulp);
  }
  EXPECT_LE(worst, 2.0);
}

// The chances of the next event of each rule, for constant payoffs m (mutants) and r
// (residents), are the textbook ones: for i mutants among N,
//   death-birth   T+ = (N-i)/N x i m / (i m + (N-i-1) r),  T- = i/N x (N-i) r / ((i-1) m + (N-i) r)
//   birth-death   T+ = i m / (i m + (N-i) r) x (N-i)/(N-1),  T- = (N-i) r / (...) x i/(N-1)
//   fermi         T+ = i (N-i) / (N (N-1)) / (1 + e^-beta(m-r)),  T- likewise with r - m
//   truncation    one replacement of the best by the worst: T+ = 1 when m > r, T- when m < r
// and imitation, which moves many agents in a round, has none.
TEST(StepChancesTest, MatchTheTextbookChancesForConstantPayoffs) {
  constexpr int N = 10;
  struct Case {
    const char* rule;
    double mutant;
    double resident;
  };
  const Case cases[] = {
      {"moran", 10.0, 5.0},   {"moran", 2.5, 7.5},       {"moran", 0.0, 5.0},
      {"moran-bd", 7.5, 5.0}, {"moran-bd", 0.0, 0.0},    {"fermi", 10.0, 7.5},
      {"fermi", 5.0, 10.0},   {"truncation", 10.0, 5.0}, {"truncation", 5.0, 10.0}};
  for (const Case& c : cases) {
    ModelSettings settings;
    SetSettings(settings, {{"update", c.rule}, {"beta", "0.3"}});
    for (int i = 1; i < N; ++i) {
      SCOPED_TRACE(std::string(c.rule) + " m=" + std::to_string(c.mutant) +
                   " r=" + std::to_string(c.resident) + " i=" + std::to_string(i));
      // The mutants at every other place first, so that their order does not matter.
      std::vector<std::int32_t> strategy(N + 1, 1);
      std::vector<double> payoff(N + 1, c.resident);
      for (int k = 0; k < i; ++k) {
        const int a = (2 * k) % N + 1 + (2 * k >= N);
        strategy[a] = 21;
        payoff[a] = c.mutant;
      }
      const auto chances =
          UpdateRules::Chances(settings.Update, TwoStrategyRound{strategy, payoff, 21}, settings);
      ASSERT_TRUE(chances.has_value());
      const double m = c.mutant, r = c.resident, n = N;
      double gain = 0.0, loss = 0.0;
      const std::string rule = c.rule;
      if (rule == "moran") {
        const double forOthers = i * m + (n - i - 1) * r;
        const double againstOthers = (i - 1) * m + (n - i) * r;
        gain = (n - i) / n * (forOthers > 0 ? i * m / forOthers : i / (n - 1));
        loss = i / n * (againstOthers > 0 ? (n - i) * r / againstOthers : (n - i) / (n - 1));
      } else if (rule == "moran-bd") {
        const double all = i * m + (n - i) * r;
        gain = (all > 0 ? i * m / all : i / n) * (n - i) / (n - 1);
        loss = (all > 0 ? (n - i) * r / all : (n - i) / n) * i / (n - 1);
      } else if (rule == "fermi") {
        const double pairs = i * (n - i) / (n * (n - 1));
        gain = pairs / (1 + std::exp(-0.3 * (m - r)));
        loss = pairs / (1 + std::exp(-0.3 * (r - m)));
      } else {
        gain = m > r ? 1.0 : 0.0;
        loss = m < r ? 1.0 : 0.0;
      }
      EXPECT_NEAR(chances->Gain, gain, 1e-14);
      EXPECT_NEAR(chances->Loss, loss, 1e-14);
    }
  }
  ModelSettings imitation;
  SetSettings(imitation, {{"update", "imitation"}});
  const std::vector<std::int32_t> strategy(N + 1, 1);
  const std::vector<double> payoff(N + 1, 1.0);
  EXPECT_FALSE(
      UpdateRules::Chances(imitation.Update, TwoStrategyRound{strategy, payoff, 21}, imitation)
          .has_value());
}

// Every rule of the table is found by its name, shows it back and is the one that runs.
TEST(UpdateRuleTableTest, NamesFindTheirRulesInTableOrder) {
  const std::vector<std::string_view> names(UpdateRuleNames().begin(), UpdateRuleNames().end());
  EXPECT_EQ(names, (std::vector<std::string_view>{"truncation", "imitation", "moran", "moran-bd",
                                                  "fermi"}));
  EXPECT_EQ(UpdateRuleDescriptions().size(), names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    ASSERT_TRUE(FindUpdateRule(names[k]).has_value());
    EXPECT_EQ(FindUpdateRule(names[k])->Index, k);
  }
  EXPECT_FALSE(FindUpdateRule("Moran").has_value());
  EXPECT_EQ(ModelSettings().Update, FindUpdateRule("truncation"));
}

}  // namespace
}  // namespace zantrel
