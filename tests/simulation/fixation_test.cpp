#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "run.hpp"

// The Moran processes and the pairwise comparison against the exact fixation probability of a
// birth-death chain. With benefit=0 an agent's payoff is what it keeps, and the unconditional
// variants keep 10.0 (NonCoop, s1), 7.5 (s6), 5.0 (s11) or 2.5 (s16) an iteration whatever the
// others do: a constant fitness per strategy. With selection=1 a round is one event, so that the
// mutant count is a birth-death chain with the textbook transition chances T+(i) and T-(i), and
// one mutant among N fixes with
//
//   rho = 1 / (1 + sum_{k=1}^{N-1} prod_{i=1}^{k} T-(i) / T+(i)).

namespace zantrel {
namespace {

struct FixationCase {
  const char* rule;
  const char* beta;
  int resident;
  int mutant;
};

void PrintTo(const FixationCase& c, std::ostream* out) {
  *out << c.rule << " beta=" << c.beta << ", s" << c.mutant << " among s" << c.resident;
}

constexpr int Agents = 10;
constexpr int Runs = 4000;

// What an unconditional variant keeps of its 10.0 an iteration.
double Kept(int strategy) {
  return 10.0 - 2.5 * ((strategy - 1) / 5);
}

// T-(i) / T+(i) for i mutants of fitness m among N - i residents of fitness r, from the
// textbook chances of each process.
double BackwardOverForward(const FixationCase& c, int i) {
  const double m = Kept(c.mutant);
  const double r = Kept(c.resident);
  const double n = Agents;
  const std::string rule = c.rule;
  if (rule == "moran") {
    // Death-birth: a uniform agent dies, a parent among the others by fitness.
    const double forward = (n - i) / n * (i * m) / (i * m + (n - i - 1) * r);
    const double backward = i / n * ((n - i) * r) / ((i - 1) * m + (n - i) * r);
    return backward / forward;
  }
  if (rule == "moran-bd") return r / m;  // a parent by fitness among all, a uniform other dies
  // Pairwise comparison: both directions pair a mutant with a resident alike.
  return std::exp(-std::stod(c.beta) * (m - r));
}

double ExactFixation(const FixationCase& c) {
  double sum = 1.0;
  double product = 1.0;
  for (int k = 1; k < Agents; ++k) {
    product *= BackwardOverForward(c, k);
    sum += product;
  }
  return 1.0 / sum;
}

struct Interval {
  double Low;
  double High;
};

// The Wilson score interval of k successes in n trials at normal quantile z.
Interval Wilson(int k, int n, double z) {
  const double p = static_cast<double>(k) / n;
  const double z2 = z * z;
  const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
  const double half = z / (1 + z2 / n) * std::sqrt(p * (1 - p) / n + z2 / (4.0 * n * n));
  return {centre - half, centre + half};
}

class FixationMatchesTheChain : public testing::TestWithParam<FixationCase> {};

// Runs 1..4000 (fixed seeds) of one mutant among nine residents, each to the fixation of one
// strategy. The exact rho must lie within the 99.9 % Wilson interval (z = 3.2905) of the share
// of runs the mutant took over: a case that is right fails with chance 0.001, while swapping
// death-birth for birth-death, or getting the sign of beta wrong, moves rho by ten or more
// standard errors.
TEST_P(FixationMatchesTheChain, WithinTheIntervalOfTheSimulatedShare) {
  const FixationCase& c = GetParam();
  ModelSettings settings;
  SetSettings(settings, {{"start", std::to_string(std::min(c.resident, c.mutant)) + ":" +
                                       (c.resident < c.mutant ? "9," : "1,") +
                                       std::to_string(std::max(c.resident, c.mutant)) + ":" +
                                       (c.resident < c.mutant ? "1" : "9")},
                         {"benefit", "0"},
                         {"iterations", "1"},
                         {"selection", "1"},
                         {"update", c.rule},
                         {"beta", c.beta},
                         {"stop", "uniform-strategy"}});
  settings.RoundLimit = 100000;
  int fixed = 0;
  Population population;
  for (int seed = 1; seed <= Runs; ++seed) {
    Xoshiro256 random(static_cast<std::uint64_t>(seed));
    zantrel::Run run(population, random);
    run.Execute(settings);
    ASSERT_TRUE(run.State().StopRules & StopUniformStrategy) << "seed " << seed << " undecided";
    fixed += population.StrategyCount[c.mutant] == Agents;
  }
  const double exact = ExactFixation(c);
  const Interval interval = Wilson(fixed, Runs, 3.2905);
  EXPECT_LE(interval.Low, exact) << fixed << " of " << Runs;
  EXPECT_GE(interval.High, exact) << fixed << " of " << Runs;
  std::printf("%-9s beta %-4s s%d among s%d: exact %.4f, simulated %.4f (%.4f..%.4f)\n", c.rule,
              c.beta, c.mutant, c.resident, exact, static_cast<double>(fixed) / Runs, interval.Low,
              interval.High);
}

const FixationCase Cases[] = {
    {"moran", "1", 11, 1},     // fitness ratio 2
    {"moran", "1", 6, 11},     // 2/3: a disadvantaged mutant
    {"moran-bd", "1", 11, 1},  // 2
    {"moran-bd", "1", 11, 6},  // 1.5
    {"fermi", "0", 1, 11},     // neutral drift: 1/N whatever the payoffs
    {"fermi", "0.2", 11, 1},   // beta x difference 1
    {"fermi", "0.5", 6, 1},    // 1.25
    {"fermi", "0.1", 1, 11},   // -0.5
};

INSTANTIATE_TEST_SUITE_P(Rules, FixationMatchesTheChain, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<FixationCase>& info) {
                           std::string name = std::string(info.param.rule) + "_beta" +
                                              info.param.beta + "_s" +
                                              std::to_string(info.param.mutant) + "_among_s" +
                                              std::to_string(info.param.resident);
                           for (char& ch : name) {
                             if (ch == '-' || ch == '.') ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace zantrel
