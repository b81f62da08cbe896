#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Whole runs pinned to the last bit: the FNV-1a hash and the size of the CSV of
// `run --agents --payoffs --scenario S --seed N --rounds R` with each of `settings` as a --set.
// The runner must print them all (signature_test.cpp); the plain reference model, written as a
// CSV of the same layout, must give those marked `byReference` too (tests/reference), so that
// they are the model's and not only what the engine once printed. The reference costs N^2 per
// iteration (seconds for 50 rounds of 100 agents): a 50-round run of each scenario and of each
// variant is replayed; the others match too but take too long for every run of the suite.
namespace zantrel::signature {

struct Case {
  int scenario;
  std::uint64_t seed;
  int rounds;
  std::string settings;  // "name=value" pairs separated by spaces, each a --set
  std::uint64_t signature;
  std::size_t size;
  bool byReference = false;
};

// FNV-1a, 64 bits.
inline std::uint64_t Signature(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3u;
  }
  return hash;
}

inline const Case DefaultRuns[] = {
    {0, 1u, 50, "", 0x3cf3bda9040e8208u, 114233, true},
    {0, 2u, 50, "", 0xf104d2c7563fb1c9u, 115080},
    {0, 20261215u, 50, "", 0x7449d4bd6edb2eeeu, 115019},
    {1, 1u, 50, "", 0x854cd03a9373dbf1u, 25585, true},
    {1, 2u, 50, "", 0x5010b2e008797935u, 27815},
    {1, 20261215u, 50, "", 0x80a0f52015894936u, 32244},
    {2, 1u, 50, "", 0x67c966e4f74bd879u, 48628, true},
    {2, 2u, 50, "", 0xb26da41a2c111b76u, 48611},
    {2, 20261215u, 50, "", 0x85391ad2e999cce1u, 48608},
    {3, 1u, 50, "", 0xbc9923c3dc389c32u, 46270, true},
    {3, 2u, 50, "", 0xabaad6fc69e1beecu, 46281},
    {3, 20261215u, 50, "", 0x49059a4e6c2ed0bfu, 46297},
    {0, 1u, 500, "", 0xd6acc91730165db3u, 1140678},  // all 500 rounds
};

// Execution errors and the update rules, alone and together, so that a change to what they draw
// or in which order shows.
inline const Case VariantRuns[] = {
    {2, 1u, 50, "error=0.05", 0x2187c8a69dcc1c0bu, 48728, true},
    {0, 2u, 50, "error=0.2", 0xd469393c23a38ecau, 113821, true},
    {2, 1u, 50, "update=imitation", 0x3fb7bf84ddb9160du, 35306, true},
    {3, 2u, 50, "update=moran", 0xed5c1a24dcf06de8u, 110979, true},
    {2, 3u, 50, "update=moran error=0.1", 0xd59d117e2a8d01bcu, 112871, true},
    {1, 1u, 50, "update=imitation error=1", 0xa0371d1a3e69bdefu, 5767, true},
    {0, 4u, 300, "update=imitation error=0.02", 0x37c0ae989f26792du, 160968},
    {2, 5u, 50, "update=moran-bd", 0xd5fc411aff0d8a5fu, 113433, true},
    {3, 6u, 50, "update=fermi beta=0.05", 0xc3715d7864dced0du, 21110, true},
    {2, 7u, 50, "update=fermi beta=3 selection=20 error=0.05", 0x936a7156b8920804u, 115057, true},
};

// The "name=value" pairs of a case's settings.
inline std::vector<std::string> SettingPairs(const Case& c) {
  std::vector<std::string> pairs;
  std::size_t from = 0;
  while (from < c.settings.size()) {
    const std::size_t space = std::min(c.settings.find(' ', from), c.settings.size());
    pairs.push_back(c.settings.substr(from, space - from));
    from = space + 1;
  }
  return pairs;
}

inline std::string Describe(const Case& c) {
  return "scenario " + std::to_string(c.scenario) + ", seed " + std::to_string(c.seed) +
         ", rounds " + std::to_string(c.rounds) + (c.settings.empty() ? "" : ", " + c.settings);
}

inline void PrintTo(const Case& c, std::ostream* out) {
  *out << Describe(c);
}

}  // namespace zantrel::signature
