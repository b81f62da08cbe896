// The fixation of a birth-death chain from its chances, on tables whose answers are known in
// closed form, with products that a plain double would overflow.
#include "fixation_chain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace zantrel::studies {
namespace {

// N - 1 counts of a chain whose T-(k) / T+(k) is 1 / r everywhere: the Moran process of a mutant
// of relative fitness r (birth-death), with T+ + T- = 1/2.
struct Ratio {
  std::vector<double> Plus, Minus;
};
Ratio ConstantRatio(int agents, double r) {
  Ratio chain;
  for (int k = 1; k < agents; ++k) {
    chain.Plus.push_back(0.5 * r / (1 + r));
    chain.Minus.push_back(0.5 / (1 + r));
  }
  return chain;
}

// rho(A -> B) = (1 - 1/r) / (1 - r^-N) and rho(B -> A) = (1 - r) / (1 - r^N), each in the
// form that neither overflows nor cancels for r > 1.
TEST(FixationOfChainTest, ConstantRatiosGiveTheMoranFormulaBothWays) {
  struct Case {
    int agents;
    double r;
    double forward, backward;
  };
  const Case cases[] = {
      {2, 1.0, 0.5, 0.5},
      {10, 1.0, 0.1, 0.1},
      {100, 1.0, 0.01, 0.01},
      {10, 2.0, 0.5 / (1 - std::ldexp(1, -10)), 1 / (std::ldexp(1, 10) - 1)},
      {20, 1.1, (1 - 1 / 1.1) / (1 - std::pow(1.1, -20)), 0.1 / (std::pow(1.1, 20) - 1)},
      // 2^1050 leaves the range of a double, its reciprocal does not (a subnormal).
      {1050, 2.0, 0.5, std::ldexp(1, -1050)},
      // Far past it: the backward chance is below the smallest double.
      {5000, 10.0, 0.9, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("N=" + std::to_string(c.agents) + " r=" + std::to_string(c.r));
    const Ratio chain = ConstantRatio(c.agents, c.r);
    const ChainFixation fixation = FixationOfChain(chain.Plus, chain.Minus);
    EXPECT_NEAR(fixation.Forward, c.forward, 1e-13 * c.forward);
    EXPECT_NEAR(fixation.Backward, c.backward, 1e-13 * c.backward);
    // The direction of the fitter is the other's mirror: 1/r the other way round.
    const Ratio mirrored = ConstantRatio(c.agents, 1 / c.r);
    const ChainFixation swapped = FixationOfChain(mirrored.Plus, mirrored.Minus);
    EXPECT_NEAR(swapped.Forward, c.backward, 1e-13 * c.backward);
    EXPECT_NEAR(swapped.Backward, c.forward, 1e-13 * c.forward);
  }
}

// A table worked by hand, N = 3: forward 1 / (1 + 1/2 + 1/2 x 4/3) = 6/13, backward
// 1 / (1 + 3/4 + 3/4 x 2) = 4/13; and where the chain cannot rise (T+ = 0) or fall (T- = 0).
TEST(FixationOfChainTest, HandWorkedTablesAndChainsThatCannotMove) {
  struct Case {
    std::vector<double> plus, minus;
    double forward, backward;
  };
  const Case cases[] = {
      {{0.2, 0.3}, {0.1, 0.4}, 6.0 / 13, 4.0 / 13},
      {{0.2, 0.0}, {0.1, 0.4}, 0.0, 1 / (1 + 0.0)},  // B can never take the last A's place
      {{0.2, 0.3}, {0.0, 0.4}, 1 / (1 + 0.0), 0.0},  // A can never take the last B's place
      {{0.0, 0.3}, {0.0, 0.0}, 0.0, 0.0},            // stuck at k = 1 and k = 2 alike
      {{0.25, 0.25, 0.25}, {0.25, 0.25, 0.25}, 0.25, 0.25},
  };
  for (const Case& c : cases) {
    const ChainFixation fixation = FixationOfChain(c.plus, c.minus);
    EXPECT_NEAR(fixation.Forward, c.forward, 1e-15);
    EXPECT_NEAR(fixation.Backward, c.backward, 1e-15);
  }
  // Backward over forward is prod T-/T+ (here 1/2 x 4/3 = 2/3): the chain's detailed balance.
  const ChainFixation both = FixationOfChain(cases[0].plus, cases[0].minus);
  EXPECT_NEAR(both.Backward / both.Forward, 2.0 / 3, 1e-15);
}

TEST(FixationOfChainTest, RefusesTablesThatAreNoChain) {
  const std::vector<double> one = {0.5}, two = {0.5, 0.5}, none;
  EXPECT_THROW(FixationOfChain(one, two), std::invalid_argument);
  EXPECT_THROW(FixationOfChain(none, none), std::invalid_argument);
  EXPECT_THROW(FixationOfChain(std::vector<double>{1.5}, one), std::invalid_argument);
  EXPECT_THROW(FixationOfChain(std::vector<double>{NAN}, one), std::invalid_argument);
}

}  // namespace
}  // namespace zantrel::studies
