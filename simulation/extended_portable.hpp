#pragma once

// Extended-precision arithmetic in integers, for platforms whose long double is not the x87
// format. Each operation gives what the x87 gives in its extended-precision mode: the exact
// result rounded to a 64-bit significand (nearest, ties to even), then that rounded to double
// (nearest, ties to even, with double subnormals and overflow to infinity) where it is stored.
// The two roundings are done one after the other, exactly as the x87 does them, because rounding
// the exact result to double at once differs in the rare cases that the first rounding lands on
// a point halfway between two doubles.
//
// Floating point is used where it decides the result: the platform's own double addition (and
// subtraction) where the exact result has at most 64 bits, so that the extended rounding changes
// nothing, and double products and sums that bound a multiply-add closely enough to round it
// (MultiplyAddNearest below). Both need IEEE 754 doubles rounding to nearest with every
// operation rounded to double, as every platform has them unless told otherwise (flush-to-zero
// modes, -ffast-math, the x87's own FLT_EVAL_METHOD 2).
//
// NaN results follow the x87 too: a NaN operand comes back quiet, of two NaNs the one with the
// larger significand (on a tie the positive one, if either is), and an invalid operation gives
// the x87's default NaN, negative with no payload.

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "extended_bits.hpp"
#include "extended_decimal.hpp"
#include "extended_portable_operations.hpp"

namespace zantrel::extended_portable {

// The operations on doubles, on the 128-bit integer type W: the model uses Uint128 below; tests
// compare the two types.
template <class W>
struct Arithmetic {
  static constexpr double Add(double a, double b) {
    return detail::AddBits<W>(detail::BitsOf(a), detail::BitsOf(b));
  }

  static constexpr double Subtract(double a, double b) {
    return detail::SubtractBits<W>(detail::BitsOf(a), detail::BitsOf(b));
  }

  static constexpr double Multiply(double a, double b) {
    const std::uint64_t aBits = detail::BitsOf(a), bBits = detail::BitsOf(b);
    if (detail::ProductFits64Bits(aBits, bBits)) return a * b;
    return detail::MultiplyFull<W>(aBits, bBits);
  }

  static constexpr double Divide(double a, double b) {
    using namespace detail;
    const std::uint64_t aBits = BitsOf(a), bBits = BitsOf(b);
    const std::uint64_t sign = (aBits ^ bBits) & SignBit;
    if (IsSpecial(aBits) || IsSpecial(bBits)) [[unlikely]] {
      if (IsNaN(aBits) || IsNaN(bBits)) return PropagateNaN(aBits, bBits);
      if (IsSpecial(aBits) && IsSpecial(bBits)) return DoubleOf(DefaultNaN);
      return DoubleOf(IsSpecial(aBits) ? sign | ExponentBits : sign);
    }
    if (IsZero(bBits)) return DoubleOf(IsZero(aBits) ? DefaultNaN : sign | ExponentBits);
    if (IsZero(aBits)) return DoubleOf(sign);
    return Pack(DivideFinite<W>(Unpack(aBits), Unpack(bBits)));
  }

  // sum + weight x value with the product rounded to 64 bits, not to double, before the sum.
  ZANTREL_EXTENDED_INLINE static constexpr double MultiplyAdd(double sum, double weight,
                                                              double value) {
    return detail::MultiplyAddBits<W>(detail::BitsOf(sum), detail::BitsOf(weight),
                                      detail::BitsOf(value));
  }

  // w x factor, factor any extended number.
  static constexpr double Scale(double w, const ExtendedBits& factor) {
    using namespace detail;
    const std::uint64_t wBits = BitsOf(w);
    const bool factorNegative = (factor.SignExponent & extended_layout::SignFlag) != 0;
    const int factorField = factor.SignExponent & extended_layout::ExponentField;
    const std::uint64_t sign = (wBits & SignBit) ^ (factorNegative ? SignBit : 0);
    const bool factorZero = factorField == 0 && factor.Significand == 0;
    if (factorField == extended_layout::ExponentField || factorZero || IsSpecial(wBits) ||
        IsZero(wBits)) [[unlikely]] {
      const bool factorNaN =
          factorField == extended_layout::ExponentField && factor.Significand != TopBit;
      if (factorNaN) {
        // Keep the NaN with the larger significand, comparing w's as the x87 holds it.
        const std::uint64_t significand = factor.Significand | extended_layout::QuietBit;
        const std::uint64_t asDouble =
            (factorNegative ? SignBit : 0) | ExponentBits | ((significand >> 11) & FractionBits);
        if (!IsNaN(wBits)) return DoubleOf(asDouble);
        const std::uint64_t wSignificand = ((wBits | DoubleQuietBit) << 11) | TopBit;
        if (wSignificand > significand) return DoubleOf(wBits | DoubleQuietBit);
        if (wSignificand < significand) return DoubleOf(asDouble);
        return DoubleOf(asDouble & (wBits | ~SignBit));  // negative only if both are
      }
      if (IsNaN(wBits)) return DoubleOf(wBits | DoubleQuietBit);
      const bool factorInfinite = factorField == extended_layout::ExponentField;
      if ((factorInfinite && IsZero(wBits)) || (factorZero && IsSpecial(wBits))) {
        return DoubleOf(DefaultNaN);
      }
      return DoubleOf(factorInfinite || IsSpecial(wBits) ? sign | ExponentBits : sign);
    }
    return Pack(MultiplyFinite<W>(Unpack(wBits), Unpack(factor)));
  }

  // The double nearest to an extended number.
  static constexpr double ToDouble(const ExtendedBits& x) {
    using namespace detail;
    const bool negative = (x.SignExponent & extended_layout::SignFlag) != 0;
    const int field = x.SignExponent & extended_layout::ExponentField;
    if (field == extended_layout::ExponentField) {
      const std::uint64_t nan =
          x.Significand != TopBit ? DoubleQuietBit | ((x.Significand >> 11) & FractionBits) : 0;
      return DoubleOf((negative ? SignBit : 0) | ExponentBits | nan);
    }
    if (field == 0 && x.Significand == 0) return DoubleOf(negative ? SignBit : 0);
    return Pack(Unpack(x));
  }
};

// An extended-precision constant, such as the discount factor, read from text or taken from a
// double.
class Extended {
 public:
  constexpr Extended() = default;  // +0
  static constexpr Extended FromDouble(double x) {
    return Extended(extended_layout::FromDouble(x));
  }
  constexpr ExtendedBits Bits() const { return bits_; }
  constexpr double ToDouble() const { return Arithmetic<Uint128>::ToDouble(bits_); }

  // By value, with each other and with doubles: +0 equals -0 and a NaN is unordered.
  friend constexpr std::partial_ordering operator<=>(const Extended& a, const Extended& b) {
    return Compare(a.bits_, b.bits_);
  }
  friend constexpr bool operator==(const Extended& a, const Extended& b) {
    return Compare(a.bits_, b.bits_) == 0;
  }
  friend constexpr std::partial_ordering operator<=>(const Extended& a, double b) {
    return Compare(a.bits_, extended_layout::FromDouble(b));
  }
  friend constexpr bool operator==(const Extended& a, double b) {
    return Compare(a.bits_, extended_layout::FromDouble(b)) == 0;
  }

 private:
  explicit constexpr Extended(const ExtendedBits& bits) : bits_(bits) {}
  friend constexpr std::optional<Extended> ParseExtended(std::string_view decimal);

  static constexpr std::partial_ordering Compare(const ExtendedBits& a, const ExtendedBits& b) {
    using namespace extended_layout;
    const auto isNaN = [](const ExtendedBits& x) {
      return (x.SignExponent & ExponentField) == ExponentField && x.Significand != IntegerBit;
    };
    if (isNaN(a) || isNaN(b)) return std::partial_ordering::unordered;
    // Zeros of either sign are equal; otherwise the sign, then the exponent field and the
    // significand, which order magnitudes (a subnormal's field is 0, below every normal's).
    const bool aNegative = (a.SignExponent & SignFlag) != 0 && a.Significand != 0;
    const bool bNegative = (b.SignExponent & SignFlag) != 0 && b.Significand != 0;
    if (aNegative != bNegative) {
      return aNegative ? std::partial_ordering::less : std::partial_ordering::greater;
    }
    const int aField = a.SignExponent & ExponentField, bField = b.SignExponent & ExponentField;
    const std::partial_ordering magnitude =
        aField != bField ? aField <=> bField : a.Significand <=> b.Significand;
    return aNegative ? 0 <=> magnitude : magnitude;
  }

  ExtendedBits bits_{};
};

inline std::ostream& operator<<(std::ostream& out, const Extended& x) {
  return out << x.Bits();
}

constexpr double ExtendedAdd(double a, double b) {
  return Arithmetic<Uint128>::Add(a, b);
}
constexpr double ExtendedSubtract(double a, double b) {
  return Arithmetic<Uint128>::Subtract(a, b);
}
constexpr double ExtendedMultiply(double a, double b) {
  return Arithmetic<Uint128>::Multiply(a, b);
}
constexpr double ExtendedDivide(double a, double b) {
  return Arithmetic<Uint128>::Divide(a, b);
}
ZANTREL_EXTENDED_INLINE constexpr double ExtendedMultiplyAdd(double sum, double weight,
                                                             double value) {
  return Arithmetic<Uint128>::MultiplyAdd(sum, weight, value);
}
constexpr double ExtendedScale(double w, const Extended& factor) {
  return Arithmetic<Uint128>::Scale(w, factor.Bits());
}
constexpr std::optional<Extended> ParseExtended(std::string_view decimal) {
  const std::optional<ExtendedBits> bits = ParseExtendedBits(decimal);
  if (!bits) return std::nullopt;
  return Extended(*bits);
}

}  // namespace zantrel::extended_portable
