/*
 * Computes a share with its Wilson bounds, the form without z passing on the 95 % point.
 */
#include "share_interval.hpp"

#include <algorithm>
#include <cmath>

namespace zantrel::studies {

ShareInterval WilsonInterval(std::uint64_t successes, std::uint64_t trials) {
  return WilsonInterval(successes, trials, 1.959963984540054);
}

// `successes` must not exceed `trials`, or the term under the root could turn negative.
ShareInterval WilsonInterval(std::uint64_t successes, std::uint64_t trials, double z) {
  if (trials == 0) return {};
  const auto n = static_cast<double>(trials);
  const double share = static_cast<double>(successes) / n;
  const double zz = z * z;
  const double scale = 1.0 + zz / n;
  const double centre = (share + zz / (2.0 * n)) / scale;
  // For 5 of 10 at 95 %, the centre is 0.5 and half about 0.263, giving roughly 0.237 to 0.763.
  const double half = z / scale * std::sqrt(share * (1.0 - share) / n + zz / (4.0 * n * n));
  // At 0 and at every run the bound is exactly 0 or 1, which rounding could miss.
  const double low = successes == 0 ? 0.0 : std::max(0.0, centre - half);
  const double high = successes == trials ? 1.0 : std::min(1.0, centre + half);
  return {share, low, high};
}

}  // namespace zantrel::studies
