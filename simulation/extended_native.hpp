#pragma once

// Extended-precision arithmetic on the x87's own 80-bit long double, for GCC and Clang on x86
// and x86-64: each operation is one x87 instruction and a store to double. Include only where
// ZANTREL_X87_LONG_DOUBLE is defined (extended.hpp decides).

#include <compare>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "extended_bits.hpp"
#include "extended_decimal.hpp"

namespace zantrel::extended_native {

// The x87 extended format and nothing else: a 64-bit significand, the exponent range of a
// 15-bit field, gradual underflow.
static_assert(std::numeric_limits<long double>::radix == 2);
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double needs the x87's 64-bit significand: build with the portable path");
static_assert(std::numeric_limits<long double>::max_exponent == 16384);
static_assert(std::numeric_limits<long double>::min_exponent == -16381);
static_assert(std::numeric_limits<long double>::has_denorm == std::denorm_present);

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

namespace detail {

// 2^exponent for -16445 <= exponent <= 16383, exactly: every partial product is a power of two
// within the format's range.
constexpr long double PowerOfTwo(int exponent) {
  long double result = 1.0L;
  long double factor = exponent < 0 ? 0.5L : 2.0L;
  for (unsigned n = static_cast<unsigned>(exponent < 0 ? -exponent : exponent); n != 0;) {
    if ((n & 1) != 0) result *= factor;
    n >>= 1;
    if (n != 0) factor *= factor;
  }
  return result;
}

constexpr long double FromBits(const ExtendedBits& bits) {
  const bool negative = (bits.SignExponent & extended_layout::SignFlag) != 0;
  const int field = bits.SignExponent & extended_layout::ExponentField;
  long double magnitude = 0.0L;
  if (field == extended_layout::ExponentField) {
    magnitude = bits.Significand == extended_layout::IntegerBit
                    ? std::numeric_limits<long double>::infinity()
                    : std::numeric_limits<long double>::quiet_NaN();
  } else {
    const int exponent = (field == 0 ? 1 : field) - extended_layout::Bias - 63;
    magnitude = static_cast<long double>(bits.Significand) * PowerOfTwo(exponent);
  }
  return negative ? -magnitude : magnitude;
}

constexpr ExtendedBits BitsOf(long double x) {
  if (!std::is_constant_evaluated()) {
    // The first ten bytes on the little-endian x86 are the significand and the sign and
    // exponent; the rest is padding.
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &x, sizeof x);
    ExtendedBits bits;
    std::memcpy(&bits.Significand, bytes, 8);
    std::memcpy(&bits.SignExponent, bytes + 8, 2);
    return bits;
  }
  // In a constant expression: take the value apart by exact scaling.
  const bool negative = __builtin_copysignl(1.0L, x) < 0;  // also for -0
  const auto sign = static_cast<std::uint16_t>(negative ? extended_layout::SignFlag : 0);
  long double magnitude = negative ? -x : x;
  if (magnitude != magnitude) {
    return {static_cast<std::uint16_t>(sign | extended_layout::ExponentField),
            extended_layout::IntegerBit | extended_layout::QuietBit};
  }
  if (magnitude == std::numeric_limits<long double>::infinity()) {
    return {static_cast<std::uint16_t>(sign | extended_layout::ExponentField),
            extended_layout::IntegerBit};
  }
  if (magnitude == 0.0L) return {sign, 0};
  int exponent = 0;  // magnitude x 2^exponent stays the value; bring magnitude into [1, 2)
  for (int step = 8192; step >= 1; step /= 2) {
    if (magnitude >= PowerOfTwo(step)) {
      magnitude *= PowerOfTwo(-step);
      exponent += step;
    }
  }
  while (magnitude < 1.0L) {
    int step = 8192;
    while (magnitude * PowerOfTwo(step) >= 2.0L) step /= 2;
    magnitude *= PowerOfTwo(step);
    exponent -= step;
  }
  auto significand = static_cast<std::uint64_t>(magnitude * PowerOfTwo(63));
  int field = exponent + extended_layout::Bias;
  if (field <= 0) {
    significand >>= 1 - field;
    field = 0;
  }
  return {static_cast<std::uint16_t>(sign | field), significand};
}

}  // namespace detail

// An extended-precision constant, such as the discount factor, read from text or taken from a
// double.
class Extended {
 public:
  constexpr Extended() = default;  // +0
  static constexpr Extended FromDouble(double x) { return Extended(static_cast<long double>(x)); }
  constexpr ExtendedBits Bits() const { return detail::BitsOf(value_); }
  constexpr double ToDouble() const { return static_cast<double>(value_); }

  // By value, with each other and with doubles: +0 equals -0 and a NaN is unordered.
  friend constexpr std::partial_ordering operator<=>(const Extended& a, const Extended& b) {
    return a.value_ <=> b.value_;
  }
  friend constexpr bool operator==(const Extended& a, const Extended& b) {
    return a.value_ == b.value_;
  }
  friend constexpr std::partial_ordering operator<=>(const Extended& a, double b) {
    return a.value_ <=> static_cast<long double>(b);
  }
  friend constexpr bool operator==(const Extended& a, double b) {
    return a.value_ == static_cast<long double>(b);
  }

 private:
  explicit constexpr Extended(long double value) : value_(value) {}
  friend constexpr double ExtendedScale(double w, const Extended& factor);
  friend constexpr std::optional<Extended> ParseExtended(std::string_view decimal);

  long double value_ = 0.0L;
};

inline std::ostream& operator<<(std::ostream& out, const Extended& x) {
  return out << x.Bits();
}

// w x factor, rounded to double.
constexpr double ExtendedScale(double w, const Extended& factor) {
  return static_cast<double>(static_cast<long double>(w) * factor.value_);
}

// The decimal read as strtold reads it on x86-64, whatever the locale.
constexpr std::optional<Extended> ParseExtended(std::string_view decimal) {
  const std::optional<ExtendedBits> bits = ParseExtendedBits(decimal);
  if (!bits) return std::nullopt;
  return Extended(detail::FromBits(*bits));
}

}  // namespace zantrel::extended_native
