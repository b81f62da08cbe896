/*
 * Turns a flat run of model outcomes into variance shares per setting, each with a bootstrap
 * interval. EstimateSobolIndices checks the length, has Indices compute the plain estimate over
 * every base point once, then repeats it over base points picked by Drawn and reads the interval
 * ends off the sorted results with Percentile. A resample picks whole base points, so the outcomes
 * belonging to one point stay together. The picks depend only on the seed and a running counter.
 */
#include "sobol_indices.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "study_error.hpp"

namespace zantrel::studies {

namespace {

// The SplitMix64 step. Each operation can be undone, so different inputs give different outputs;
// the unsigned arithmetic wraps modulo 2^64 by design.
std::uint64_t Mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A base point drawn uniformly from 0..count-1 by the counter `draw`: the same on every platform,
// which a standard distribution is not.
std::size_t Drawn(std::uint64_t seed, std::uint64_t draw, std::size_t count) {
  // The top half of the 128-bit product scales the bits to 0..count-1: with count 10, bits of 2^63
  // give 5. A 64-bit product would overflow.
  __extension__ using Wide = unsigned __int128;
  // The seed is mixed before the counter joins it; otherwise seeds 0 and 1 would feed in the same
  // numbers in swapped order.
  const std::uint64_t bits = Mix(Mix(seed) ^ draw);
  return static_cast<std::size_t>((static_cast<Wide>(bits) * count) >> 64);
}

struct Point {
  double First, Total;
};

// The indices from the base points `bases` (with repeats, for a resample); NaN without variance.
std::vector<Point> Indices(const std::vector<double>& values, std::size_t k,
                           const std::vector<std::size_t>& bases, double* variance = nullptr) {
  // With k = 3 a block is 5 long: base point 2 has A at 10, its A_B values at 11 to 13 and B at
  // 14.
  const std::size_t block = k + 2;
  const auto n = static_cast<double>(bases.size());
  double sum = 0;
  for (const std::size_t b : bases) sum += values[b * block] + values[b * block + k + 1];
  const double mean = sum / (2 * n);
  double squares = 0;
  for (const std::size_t b : bases) {
    const double a = values[b * block] - mean;
    const double c = values[b * block + k + 1] - mean;
    squares += a * a + c * c;
  }
  const double v = squares / (2 * n);
  if (variance) *variance = v;
  std::vector<Point> indices(k);
  for (std::size_t i = 0; i < k; ++i) {
    double first = 0, total = 0;
    for (const std::size_t b : bases) {
      const double a = values[b * block];
      const double ab = values[b * block + 1 + i];
      const double bv = values[b * block + k + 1];
      first += bv * (ab - a);
      total += (a - ab) * (a - ab);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Nothing is clamped to 0..1: for k = 1 and values 0, 1, 1, 1, 0, 0, v is 0.25, the sums are 1
    // and 2, and both indices come out as 2. A NaN variance fails the test as well and gives NaN.
    indices[i] = v > 0 ? Point{first / n / v, total / (2 * n) / v} : Point{nan, nan};
  }
  return indices;
}

// The nearest-rank percentile `p` of sorted values.
double Percentile(const std::vector<double>& sorted, double p) {
  // Ten values give ranks 1 and 10 for 0.025 and 0.975. The values must not be empty, as the clamp
  // needs an upper bound of at least 1.
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

SobolIndices EstimateSobolIndices(const std::vector<double>& values, std::size_t settings,
                                  int resamples, std::uint64_t seed) {
  const std::size_t block = settings + 2;
  if (settings == 0 || values.size() % block != 0 || values.size() / block < 2) {
    throw StudyError("sensitivity indices of " + std::to_string(settings) + " settings need N x " +
                     std::to_string(block) + " values for N >= 2, not " +
                     std::to_string(values.size()));
  }
  const std::size_t n = values.size() / block;
  std::vector<std::size_t> bases(n);
  for (std::size_t b = 0; b < n; ++b) bases[b] = b;
  SobolIndices result;
  const std::vector<Point> estimate = Indices(values, settings, bases, &result.Variance);
  result.Settings.resize(settings);
  for (std::size_t i = 0; i < settings; ++i) {
    result.Settings[i].First.Value = estimate[i].First;
    result.Settings[i].Total.Value = estimate[i].Total;
  }
  // Written as a negation so that a NaN variance returns here too; the interval ends then keep
  // their NaN defaults.
  if (!(result.Variance > 0) || resamples < 1) return result;

  std::vector<std::vector<double>> firsts(settings), totals(settings);
  // One counter runs through all resamples: resample r takes draws r * n to r * n + n - 1, so
  // asking for more resamples leaves the earlier ones unchanged.
  std::uint64_t draw = 0;
  for (int r = 0; r < resamples; ++r) {
    for (std::size_t b = 0; b < n; ++b) bases[b] = Drawn(seed, draw++, n);
    const std::vector<Point> resampled = Indices(values, settings, bases);
    for (std::size_t i = 0; i < settings; ++i) {
      // A resample whose A and B points are all alike has no variance: it says nothing.
      if (std::isnan(resampled[i].First)) continue;
      firsts[i].push_back(resampled[i].First);
      totals[i].push_back(resampled[i].Total);
    }
  }
  for (std::size_t i = 0; i < settings; ++i) {
    // When no resample had variance, the interval stays NaN.
    if (firsts[i].empty()) continue;
    std::sort(firsts[i].begin(), firsts[i].end());
    std::sort(totals[i].begin(), totals[i].end());
    result.Settings[i].First.Low = Percentile(firsts[i], 0.025);
    result.Settings[i].First.High = Percentile(firsts[i], 0.975);
    result.Settings[i].Total.Low = Percentile(totals[i], 0.025);
    result.Settings[i].Total.High = Percentile(totals[i], 0.975);
  }
  return result;
}

}  // namespace zantrel::studies
