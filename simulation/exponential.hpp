#pragma once

#include <array>
#include <cmath>
#include <limits>

#include "extended.hpp"

namespace zantrel {

// e^y with the same bits on every platform. The C libraries' exp differ in their last bits, so
// the model forms its own from the four operations in extended precision (each result rounded to
// double at once), a floor and an exact scaling by a power of two:
//
//   k = floor(y x 1/ln 2 + 0.5);  r = (y - k x ln2high) - k x ln2low
//   e^r = 1 + r (1/1! + r (1/2! + ... + r (1/13!))), Horner's rule from 1/13!, c_n = 1 / n!
//   e^y = e^r x 2^k
//
// ln 2 is split in two so that k x ln2high is exact; |r| stays below about 0.347, where the
// series to r^13 leaves less than 2^-57 of e^r out. Within 2 units in the last place of e^y
// (tested against the C library's). Below -708 the result is 0: no use of it in the model
// notices a term below 2^-1021 next to 1, and the scaling then never makes a subnormal, which a
// library could round its own way. Above the largest double's logarithm it is infinity.
inline constexpr int ExponentialTerms = 13;
inline constexpr auto ExponentialCoefficients = [] {
  std::array<double, ExponentialTerms + 1> coefficients{};
  double factorial = 1.0;  // exact: 13! is below 2^53
  for (int n = 0; n <= ExponentialTerms; ++n) {
    if (n > 0) factorial *= n;
    coefficients[n] = ExtendedDivide(1.0, factorial);
  }
  return coefficients;
}();

inline double ModelExponential(double y) {
  constexpr double InverseLn2 = 0x1.71547652b82fep0;
  constexpr double Ln2High = 0x1.62e42fee00000p-1;  // 32 significant bits
  constexpr double Ln2Low = 0x1.a39ef35793c76p-33;
  constexpr double Lowest = -708.0;
  constexpr double Highest = 0x1.62e42fefa39efp9;  // ln of the largest double, rounded down
  if (y != y) return y;
  if (y < Lowest) return 0.0;
  if (y > Highest) return std::numeric_limits<double>::infinity();
  const double k = std::floor(ExtendedAdd(ExtendedMultiply(y, InverseLn2), 0.5));
  const double r = ExtendedSubtract(ExtendedSubtract(y, ExtendedMultiply(k, Ln2High)),
                                    ExtendedMultiply(k, Ln2Low));
  double sum = ExponentialCoefficients[ExponentialTerms];
  for (int n = ExponentialTerms - 1; n >= 0; --n) {
    sum = ExtendedAdd(ExtendedMultiply(sum, r), ExponentialCoefficients[n]);
  }
  return std::ldexp(sum, static_cast<int>(k));
}

}  // namespace zantrel
