// What the README's worked example of who invades whom says of single mutants among 20 agents
// (30 iterations a round, update=moran with one event a round), again from seeds that none of
// its tables used: whether a mutant takes over far more often than the neutral 1/20, about as
// often, or never. Each case runs its pair from a first seed of its own, and a claim holds when
// the mutant's share of fixations has its 99.9 % Wilson interval (z = 3.2905) on the claimed side
// of the threshold: so a case fails by chance less than once in 2,000 where the claim is true.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "model_settings.hpp"
#include "run_outcome.hpp"
#include "share_interval.hpp"

namespace zantrel::studies {
namespace {

constexpr int Agents = 20;
constexpr double Neutral = 1.0 / Agents;
constexpr double Z999 = 3.2905267314919;

enum class Claim {
  Above,  // the whole interval above the threshold
  Below,  // the whole interval below it
  Never,  // no run fixes
};

struct Case {
  const char* error;
  int resident, mutant;
  Claim claim;
  double threshold;  // in multiples of the neutral 1/20
  std::uint64_t firstSeed;
  std::uint64_t runs = 150;
};

ModelSettings PairSettings(const Case& c) {
  const int low = c.resident < c.mutant ? c.resident : c.mutant;
  const int high = c.resident < c.mutant ? c.mutant : c.resident;
  const auto count = [&](int s) { return std::to_string(s == c.resident ? Agents - 1 : 1); };
  ModelSettings settings;
  SetSettings(settings, {{"start", std::to_string(low) + ":" + count(low) + "," +
                                       std::to_string(high) + ":" + count(high)},
                         {"iterations", "30"},
                         {"update", "moran"},
                         {"selection", "1"},
                         {"mutation", "0"},
                         {"stop", "uniform-strategy"},
                         {"error", c.error}});
  settings.RoundLimit = 2000;
  return settings;
}

// 150 runs a case, 400 where a claim of about neutral needs a narrower interval. Without errors:
// NonCoop (s1) takes over the unconditional giver s21 and is taken over by the strictest
// conditional givers s25 and s45, far above neutral, while s21 never takes over NonCoop (a lone
// giver among NonCoop earns nothing, and a parent is drawn in proportion to payoff). With an error
// of 0.1 in giving: s25 still takes over NonCoop above neutral, s45 no more than about neutral; s45
// takes over s21 as NonCoop does, and s25 takes over s45.
TEST(InvasionFindingsTest, TheWorkedExampleHoldsWithFreshSeeds) {
  for (const Case& c : {Case{"0", 21, 1, Claim::Above, 3.0, 90'000'001},
                        Case{"0", 1, 21, Claim::Never, 0.0, 90'100'001},
                        Case{"0", 1, 25, Claim::Above, 2.5, 90'200'001},
                        Case{"0", 1, 45, Claim::Above, 2.5, 90'300'001},
                        Case{"0.1", 1, 25, Claim::Above, 1.5, 90'400'001},
                        Case{"0.1", 1, 45, Claim::Below, 3.0, 90'500'001, 400},
                        Case{"0.1", 21, 45, Claim::Above, 2.5, 90'600'001},
                        Case{"0.1", 45, 25, Claim::Above, 1.5, 90'700'001}}) {
    const std::string name = "error " + std::string(c.error) + ": s" + std::to_string(c.mutant) +
                             " among s" + std::to_string(c.resident);
    SCOPED_TRACE(name);
    const ModelSettings settings = PairSettings(c);
    std::uint64_t fixed = 0, undecided = 0;
    for (std::uint64_t run = 0; run < c.runs; ++run) {
      const RunOutcome outcome = RunSeeded(settings, c.firstSeed + run, nullptr);
      if (outcome.StrategyCount[c.mutant] == Agents) {
        ++fixed;
      } else if (outcome.StrategyCount[c.resident] != Agents) {
        ++undecided;
      }
    }
    const ShareInterval rho = WilsonInterval(fixed, c.runs, Z999);
    std::printf("%-28s %3llu of %llu fixed, rho %.3f (99.9 %%: %.3f..%.3f), %.2f x neutral\n",
                name.c_str(), static_cast<unsigned long long>(fixed),
                static_cast<unsigned long long>(c.runs), rho.Share, rho.Low, rho.High,
                rho.Share / Neutral);
    EXPECT_EQ(undecided, 0u);
    switch (c.claim) {
      case Claim::Above:
        EXPECT_GT(rho.Low, c.threshold * Neutral);
        break;
      case Claim::Below:
        EXPECT_LT(rho.High, c.threshold * Neutral);
        break;
      case Claim::Never:
        EXPECT_EQ(fixed, 0u);
        break;
    }
  }
}

}  // namespace
}  // namespace zantrel::studies
