#pragma once

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace zantrel {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the model's arithmetic needs the x87 extended format (a 64-bit significand)");

// The model forms sums, differences, quotients and products in 80-bit extended precision and
// rounds each result to double where it is stored. Doing the operation in double directly could
// round differently, so every stored result goes through one of these.
constexpr double ExtendedAdd(double a, double b) {
  return static_cast<double>(static_cast<long double>(a) + static_cast<long double>(b));
}
constexpr double ExtendedSubtract(double a, double b) {
  return static_cast<double>(static_cast<long double>(a) - static_cast<long double>(b));
}
constexpr double ExtendedMultiply(double a, double b) {
  return static_cast<double>(static_cast<long double>(a) * static_cast<long double>(b));
}
constexpr double ExtendedDivide(double a, double b) {
  return static_cast<double>(static_cast<long double>(a) / static_cast<long double>(b));
}
// sum + weight x value, with the product kept in extended precision and rounded once.
constexpr double ExtendedMultiplyAdd(double sum, double weight, double value) {
  return static_cast<double>(static_cast<long double>(sum) +
                             static_cast<long double>(weight) * static_cast<long double>(value));
}

// An extended-precision constant, such as the discount factor.
using Extended = long double;

// The extended value nearest to a plain decimal number ("0.95", "1", "2.5e-1"); nothing for any
// other text.
inline std::optional<Extended> ParseExtended(std::string_view text) {
  bool digits = false;
  std::size_t i = 0;
  const auto digitRun = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  digits = digitRun();
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits = digitRun() || digits;
  }
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digitRun()) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  const std::string copy(text);
  return std::strtold(copy.c_str(), nullptr);
}

// w x factor, rounded to double: the weight of the next iteration.
constexpr double ExtendedScale(double w, Extended factor) {
  return static_cast<double>(static_cast<long double>(w) * factor);
}

}  // namespace zantrel
