#pragma once

namespace zantrel {

// The model forms sums, differences, quotients and products in 80-bit extended precision and
// rounds each result to double where it is stored. Doing the operation in double directly could
// round differently, so every stored result goes through one of these.
constexpr double ExtendedAdd(double a, double b) {
  return static_cast<double>(static_cast<long double>(a) + static_cast<long double>(b));
}
constexpr double ExtendedSubtract(double a, double b) {
  return static_cast<double>(static_cast<long double>(a) - static_cast<long double>(b));
}
constexpr double ExtendedDivide(double a, double b) {
  return static_cast<double>(static_cast<long double>(a) / static_cast<long double>(b));
}
// sum + weight x value, with the product kept in extended precision and rounded once.
constexpr double ExtendedMultiplyAdd(double sum, double weight, double value) {
  return static_cast<double>(static_cast<long double>(sum) +
                             static_cast<long double>(weight) * static_cast<long double>(value));
}

}  // namespace zantrel
