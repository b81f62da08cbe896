#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "random.hpp"

namespace zantrel {

// The yardstick of a round's giving: as many bounded draws as it makes, over the ranges thinning
// uses (N - 1 down to 9, then again), with nothing else around them.
inline void TimeBareDraws(benchmark::State& state, int agents, std::uint64_t draws,
                          std::uint64_t seed) {
  for (auto _ : state) {
    Xoshiro256 random(seed);
    int n = agents - 1;
    std::uint64_t sum = 0;
    for (std::uint64_t k = 0; k < draws; ++k) {
      sum += static_cast<std::uint64_t>(random.UniformInt(n));
      n = (n == 9) ? agents - 1 : n - 1;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["draws"] = static_cast<double>(draws);
}

}  // namespace zantrel
