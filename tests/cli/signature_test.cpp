// Whole runs pinned to the last bit: the CSV of `run --agents --payoffs` (every agent's strategy
// and payoff after every round) for a few seeds of each scenario, hashed. Any change to a result,
// such as adding the column sums in another order or updating payoffs in plain double, changes
// the hash of every run it touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "cli_process.hpp"

namespace zantrel::cli {
namespace {

using testing::RunCli;
using testing::ScratchDir;

// FNV-1a, 64 bits.
std::uint64_t Signature(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3u;
  }
  return hash;
}

TEST(SignatureTest, DefaultRunsAreBitForBitThoseOfTheModel) {
  struct Case {
    int scenario;
    std::uint64_t seed;
    int rounds;
    std::uint64_t signature;
    std::size_t size;
  };
  const Case cases[] = {
      {0, 1u, 50, 0x3cf3bda9040e8208u, 114233},
      {0, 2u, 50, 0xf104d2c7563fb1c9u, 115080},
      {0, 20261215u, 50, 0x7449d4bd6edb2eeeu, 115019},
      {1, 1u, 50, 0x854cd03a9373dbf1u, 25585},
      {1, 2u, 50, 0x5010b2e008797935u, 27815},
      {1, 20261215u, 50, 0x80a0f52015894936u, 32244},
      {2, 1u, 50, 0x67c966e4f74bd879u, 48628},
      {2, 2u, 50, 0xb26da41a2c111b76u, 48611},
      {2, 20261215u, 50, 0x85391ad2e999cce1u, 48608},
      {3, 1u, 50, 0xbc9923c3dc389c32u, 46270},
      {3, 2u, 50, 0xabaad6fc69e1beecu, 46281},
      {3, 20261215u, 50, 0x49059a4e6c2ed0bfu, 46297},
      {0, 1u, 500, 0xd6acc91730165db3u, 1140678},  // all 500 rounds
  };
  const ScratchDir dir;
  for (const Case& c : cases) {
    const auto result =
        RunCli(dir, "run --agents --payoffs --scenario " + std::to_string(c.scenario) + " --seed " +
                        std::to_string(c.seed) + " --rounds " + std::to_string(c.rounds));
    SCOPED_TRACE("scenario " + std::to_string(c.scenario) + ", seed " + std::to_string(c.seed) +
                 ", rounds " + std::to_string(c.rounds));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.size(), c.size);
    EXPECT_EQ(Signature(result.out), c.signature);
  }
}

// The variants pinned the same way: execution errors, imitation and Moran updates, alone and
// together, so that a change to what they draw or in which order shows.
TEST(SignatureTest, RunsOfTheVariantsAreBitForBitThoseOfTheModel) {
  struct Case {
    int scenario;
    std::uint64_t seed;
    int rounds;
    std::string settings;  // each a --set
    std::uint64_t signature;
    std::size_t size;
  };
  const Case cases[] = {
      {2, 1u, 50, "error=0.05", 0x2187c8a69dcc1c0bu, 48728},
      {0, 2u, 50, "error=0.2", 0xd469393c23a38ecau, 113821},
      {2, 1u, 50, "update=imitation", 0x3fb7bf84ddb9160du, 35306},
      {3, 2u, 50, "update=moran", 0xed5c1a24dcf06de8u, 110979},
      {2, 3u, 50, "update=moran error=0.1", 0xd59d117e2a8d01bcu, 112871},
      {1, 1u, 50, "update=imitation error=1", 0xa0371d1a3e69bdefu, 5767},
      {0, 4u, 300, "update=imitation error=0.02", 0x37c0ae989f26792du, 160968},
  };
  const ScratchDir dir;
  for (const Case& c : cases) {
    std::string sets;
    std::size_t from = 0;
    while (from < c.settings.size()) {
      const std::size_t space = std::min(c.settings.find(' ', from), c.settings.size());
      sets += " --set " + c.settings.substr(from, space - from);
      from = space + 1;
    }
    const auto result =
        RunCli(dir, "run --agents --payoffs --scenario " + std::to_string(c.scenario) + " --seed " +
                        std::to_string(c.seed) + " --rounds " + std::to_string(c.rounds) + sets);
    SCOPED_TRACE("scenario " + std::to_string(c.scenario) + ", seed " + std::to_string(c.seed) +
                 ", rounds " + std::to_string(c.rounds) + ", " + c.settings);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.size(), c.size);
    EXPECT_EQ(Signature(result.out), c.signature);
  }
}

}  // namespace
}  // namespace zantrel::cli
