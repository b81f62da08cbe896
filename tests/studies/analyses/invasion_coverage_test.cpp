// Do the invasion table's 95 % intervals cover what they estimate about 95 % of the time? Many
// replications of a small invasion study whose answers are known exactly: with benefit=0 the
// unconditional variants s1, s6 and s11 keep 10.0, 7.5 and 5.0 an iteration whatever the others
// do, and under the pairwise comparison with one event a round a single mutant among N fixes
// with the birth-death chain's rho = 1 / (1 + sum_{k=1}^{N-1} e^(-k beta (m - r))); the
// small-mutation limit's stationary distribution follows from those rhos exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "invasion_design.hpp"
#include "invasion_table.hpp"
#include "small_mutation_limit.hpp"
#include "study_session.hpp"

namespace zantrel::studies {
namespace {

constexpr int Agents = 9;
constexpr double Beta = 0.1;
const std::vector<int> Strategies = {1, 6, 11};

double Kept(int strategy) {
  return 10.0 - 2.5 * ((strategy - 1) / 5);
}

double ExactFixation(int resident, int mutant) {
  double sum = 1.0;
  for (int k = 1; k < Agents; ++k) sum += std::exp(-k * Beta * (Kept(mutant) - Kept(resident)));
  return 1.0 / sum;
}

// The counts of covering intervals among n that "about 95 %" takes in: a count below Low is
// too few for a coverage of 93 %, and one above High too many for 97 %, each with chance at most
// `tail`; the one-sided binomial tests against 0.93 and 0.97 at level `tail`.
struct Region {
  int Low, High;
};
std::vector<double> BinomialPmf(int n, double p) {
  std::vector<double> pmf(static_cast<std::size_t>(n) + 1);
  for (int k = 0; k <= n; ++k) {
    pmf[static_cast<std::size_t>(k)] =
        std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) +
                 k * std::log(p) + (n - k) * std::log1p(-p));
  }
  return pmf;
}
Region AboutNinetyFivePercent(int n, double tail) {
  Region region{0, n};
  const std::vector<double> low = BinomialPmf(n, 0.93);
  for (double below = 0.0; below + low[static_cast<std::size_t>(region.Low)] <= tail;) {
    below += low[static_cast<std::size_t>(region.Low++)];
  }
  const std::vector<double> high = BinomialPmf(n, 0.97);
  for (double above = 0.0; above + high[static_cast<std::size_t>(region.High)] <= tail;) {
    above += high[static_cast<std::size_t>(region.High--)];
  }
  return region;
}

// 200 replications of the study of s1, s6 and s11 (six ordered pairs of 50 runs each, seeds
// independent between pairs), replication m from first seed 1 + m x 10^9. In each, every pair's
// 95 % Wilson interval either covers its exact rho or not (1,200 independent intervals), and
// the bootstrap interval of one strategy's stationary share (s1, s6, s11 in turn; the three of
// one replication hang together) its exact share (200). The statistic: how many cover; the
// test: neither count is too few for a coverage of 93 % nor too many for 97 %, each by a
// one-sided binomial test at level 0.0005 (AboutNinetyFivePercent): 1,086..1,182 and 173..200.
// With beta 0.1 the pairs fix with chances from 0.007 to 0.40, so that a rare one fixes in none
// of its 50 runs about two times in three: a bootstrap at the bare estimates, which takes such a
// pair for certain, covered 164 of the 200 shares here.
TEST(InvasionCoverageTest, NinetyFivePercentIntervalsCoverTheExactAnswersNinetyFivePercent) {
  constexpr int Replications = 200;
  constexpr int Runs = 50;
  StudyDefinition study;
  study.Sweep = true;
  StudyDesign fixed;
  // Direct sampling gives each giver its eight others without a draw among nine agents, where
  // thinning's opening draw would repeat draws until it has them: the same payoffs, cheaper.
  fixed.Fixed = {{"agents", std::to_string(Agents)},
                 {"iterations", "1"},
                 {"benefit", "0"},
                 {"update", "fermi"},
                 {"beta", "0.1"},
                 {"sampling", "direct"},
                 {"rounds", "100000"}};
  study.Design = InvasionDesign(fixed, {Strategies, 1});
  study.Runs = Runs;
  study.Seeds = SeedRule::Independent;

  std::vector<std::vector<double>> rho(3, std::vector<double>(3, 0.0));
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t m = 0; m < 3; ++m) {
      if (m != r) rho[r][m] = ExactFixation(Strategies[r], Strategies[m]);
    }
  }
  const std::vector<double> shares = StationaryDistribution(rho).value();

  int rhoCovered = 0, rhoIntervals = 0, shareCovered = 0, shareIntervals = 0;
  for (int m = 0; m < Replications; ++m) {
    StudySession session(study);
    session.SetSeed(1 + static_cast<std::uint64_t>(m) * 1'000'000'000);
    session.Run(StudySession::Threads(1), {});
    const auto table = InvasionTableIfAny(session.Summaries());
    ASSERT_TRUE(table && table->Complete && table->Unique && table->Intervals);
    for (const InvasionRow& row : table->Rows) {
      ASSERT_EQ(row.Undecided, 0u);
      const double exact = ExactFixation(row.Resident, row.Mutant);
      rhoCovered += row.Fixation.Low <= exact && exact <= row.Fixation.High;
      ++rhoIntervals;
    }
    const auto s = static_cast<std::size_t>(m % 3);
    const StationaryShare& share = table->Stationary[s];
    shareCovered += share.Low <= shares[s] && shares[s] <= share.High;
    ++shareIntervals;
  }
  const Region rhoRegion = AboutNinetyFivePercent(rhoIntervals, 0.0005);
  const Region shareRegion = AboutNinetyFivePercent(shareIntervals, 0.0005);
  std::printf("rho: %d of %d intervals cover (%d..%d); stationary shares: %d of %d (%d..%d)\n",
              rhoCovered, rhoIntervals, rhoRegion.Low, rhoRegion.High, shareCovered, shareIntervals,
              shareRegion.Low, shareRegion.High);
  EXPECT_GE(rhoCovered, rhoRegion.Low);
  EXPECT_LE(rhoCovered, rhoRegion.High);
  EXPECT_GE(shareCovered, shareRegion.Low);
  EXPECT_LE(shareCovered, shareRegion.High);
}

}  // namespace
}  // namespace zantrel::studies
