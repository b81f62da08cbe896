#pragma once

#include <cstdint>

namespace zantrel::studies {

// A share of runs with its 95 % confidence interval, each as a fraction from 0 to 1.
struct ShareInterval {
  double Share = 0;
  double Low = 0;
  double High = 0;
};

// The share `successes` of `trials` with its 95 % Wilson score interval:
//
//   centre = (p + z^2 / 2n) / (1 + z^2 / n)
//   half   = z / (1 + z^2 / n) * sqrt(p (1 - p) / n + z^2 / 4n^2)
//
// with p = successes / trials and z = 1.959963984540054, the 97.5 % point of the normal
// distribution. Unlike p +- z sqrt(p (1 - p) / n) it stays within 0..1 and does not shrink to
// nothing at 0 or all successes. All zeros for no trials.
ShareInterval WilsonInterval(std::uint64_t successes, std::uint64_t trials);
// The same at another level: z is the normal distribution's point of 1 - (1 - level) / 2
// (2.5758293035489 for 99 %).
ShareInterval WilsonInterval(std::uint64_t successes, std::uint64_t trials, double z);

}  // namespace zantrel::studies
