#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zantrel::studies {

// The chain of the small-mutation limit over S strategies: a population of one strategy r
// meets one mutant of each other strategy m with chance 1 / (S - 1), which takes over with the
// fixation probability rho(r -> m); so T(r -> m) = rho(r -> m) / (S - 1) and T(r -> r) the rest.
// `rho[r][m]` for r != m (the diagonal is not read), each from 0 to 1.
//
// Its stationary distribution, where a population spends its time when mutations are rare; none
// when it is not unique: when the strategies that no mutant leaves fall into more than one closed
// class (say two strategies that no mutant took over in any run), where it spends its time
// depends on where it starts.
std::optional<std::vector<double>> StationaryDistribution(
    const std::vector<std::vector<double>>& rho);

// The estimated fixation probabilities of a study: fixed of runs for each ordered pair.
struct FixationCounts {
  std::vector<std::vector<std::uint64_t>> Fixed;  // [r][m]
  std::vector<std::vector<std::uint64_t>> Runs;   // [r][m]; 0 where the pair has no runs
};

// Intervals of the stationary shares by a parametric bootstrap: each resample draws every
// pair's fixations anew from the binomial of its runs at (fixed + 1/2) / (runs + 1), its
// estimated share with half a fixation and half a loss added, and the interval
// of a share is its 2.5th and 97.5th nearest-rank percentile over the resamples whose chain has
// a unique distribution. The draws come from `seed`, so the intervals are the same on every
// platform.
struct StationaryBootstrap {
  std::vector<double> Low, High;  // by strategy
  int Resamples = 0;
  int Usable = 0;  // resamples with a unique distribution, over which the intervals are taken
};
StationaryBootstrap BootstrapStationary(const FixationCounts& counts, int resamples,
                                        std::uint64_t seed);

// The same intervals over any resampled chains: `resample(b, rho)` puts resample b's rho[r][m]
// into rho (S x S, the diagonal not read), for b = 0, 1, ... in order.
StationaryBootstrap BootstrapStationaryOf(
    std::size_t strategies, int resamples,
    const std::function<void(int, std::vector<std::vector<double>>&)>& resample);

}  // namespace zantrel::studies
