#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zantrel::studies {

// The fixation probabilities of a birth-death chain on the count k = 0..N of one of two
// strategies, A and B (B the one counted), from its chances plus[k - 1] = T+(k) and
// minus[k - 1] = T-(k) that a step raises or lowers the count at k = 1..N-1:
//
//   Forward  = rho(A -> B) = 1 / (1 + sum_{j=1}^{N-1} prod_{i=1}^{j} T-(i) / T+(i)),
//   Backward = rho(B -> A) = 1 / (1 + sum_{j=1}^{N-1} prod_{i=1}^{j} T+(N-i) / T-(N-i)),
//
// one B among N - 1 A taking over, and one A among N - 1 B. The products over a hundred ratios
// leave the range of a double, so each is kept as a fraction and a power of two: every step is
// a correctly rounded operation of IEEE arithmetic, the same on every platform. A count at which
// the chain cannot rise (T+ = 0) keeps B from taking over, one at which it cannot fall A.
struct ChainFixation {
  double Forward = 0.0;
  double Backward = 0.0;
};
ChainFixation FixationOfChain(std::span<const double> plus, std::span<const double> minus);

// The 2.5th and 97.5th nearest-rank percentiles of the values (sorted in place), at least one.
struct PercentileInterval {
  double Low = 0.0;
  double High = 0.0;
};
PercentileInterval NearestRankInterval(std::vector<double>& values);

}  // namespace zantrel::studies
