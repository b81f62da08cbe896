#pragma once

// The x87's extended format in integers, for the portable arithmetic (extended_portable.hpp):
// numbers as a 64-bit significand and an exponent, rounded to 64 bits and then to double as the
// x87 rounds them; their sums, products and quotients; the NaN that an operation gives.

#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

#include "extended_bits.hpp"
#include "wide_integer.hpp"

// The rare paths stay out of line, so that the common ones inline into the model's loops.
#if defined(__GNUC__)
#define ZANTREL_EXTENDED_NOINLINE [[gnu::noinline]]
#define ZANTREL_EXTENDED_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define ZANTREL_EXTENDED_NOINLINE __declspec(noinline)
#define ZANTREL_EXTENDED_INLINE __forceinline
#else
#define ZANTREL_EXTENDED_NOINLINE
#define ZANTREL_EXTENDED_INLINE inline
#endif

namespace zantrel::extended_portable {

static_assert(std::numeric_limits<double>::is_iec559, "IEEE 754 doubles");

namespace detail {

inline constexpr std::uint64_t SignBit = 1ULL << 63;
inline constexpr std::uint64_t ExponentBits = 0x7ff0000000000000ULL;
inline constexpr std::uint64_t FractionBits = 0x000fffffffffffffULL;
inline constexpr std::uint64_t DoubleQuietBit = 1ULL << 51;
inline constexpr std::uint64_t DefaultNaN = 0xfff8000000000000ULL;
inline constexpr std::uint64_t TopBit = 1ULL << 63;

constexpr std::uint64_t BitsOf(double x) {
  return BitCast<std::uint64_t>(x);
}
constexpr double DoubleOf(std::uint64_t bits) {
  return BitCast<double>(bits);
}

// Infinity or NaN.
constexpr bool IsSpecial(std::uint64_t bits) {
  return (bits & ExponentBits) == ExponentBits;
}
constexpr bool IsNaN(std::uint64_t bits) {
  return (bits << 1) > (ExponentBits << 1);
}
constexpr bool IsZero(std::uint64_t bits) {
  return (bits << 1) == 0;
}

// A finite nonzero number: Significand x 2^(Exponent - 63), the significand's top bit set.
struct Finite {
  std::uint64_t Significand;
  int Exponent;
  bool Negative;
};

// A finite nonzero double, subnormals normalised.
constexpr Finite Unpack(std::uint64_t bits) {
  const bool negative = (bits >> 63) != 0;
  const auto field = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & FractionBits;
  if (field != 0) [[likely]] {
    return {(fraction << 11) | TopBit, field - 1023, negative};
  }
  const int shift = std::countl_zero(fraction);
  return {fraction << shift, -1011 - shift, negative};
}

// A finite nonzero extended number, subnormals normalised.
constexpr Finite Unpack(const ExtendedBits& bits) {
  const bool negative = (bits.SignExponent & extended_layout::SignFlag) != 0;
  const int field = bits.SignExponent & extended_layout::ExponentField;
  if (field != 0) return {bits.Significand, field - extended_layout::Bias, negative};
  const int shift = std::countl_zero(bits.Significand);
  return {bits.Significand << shift, 1 - extended_layout::Bias - shift, negative};
}

// The double nearest to a number already rounded to 64 bits, outside the normal range:
// infinity past 1023 (as the extended range's own overflow would give far beyond), a subnormal
// multiple of 2^-1074 below -1022, zero far below (as the extended range's own underflow would).
constexpr double PackOutsideNormal(bool negative, std::uint64_t significand, int exponent) {
  const std::uint64_t sign = negative ? SignBit : 0;
  if (exponent > 1023) return DoubleOf(sign | ExponentBits);
  const int shift = 11 - 1022 - exponent;  // 12 and more
  if (shift > 64) return DoubleOf(sign);   // below 2^-1075
  std::uint64_t kept = (significand >> (shift - 1)) >> 1;
  const std::uint64_t below = significand << (64 - shift);
  kept += (below > TopBit || (below == TopBit && (kept & 1) != 0)) ? 1 : 0;
  return DoubleOf(sign | kept);  // a rounding up to 2^-1022 lands in the exponent field
}

// The double nearest to significand x 2^(exponent - 63), already rounded to 64 bits.
constexpr double Pack(bool negative, std::uint64_t significand, int exponent) {
  if (static_cast<unsigned>(exponent + 1022) > 2045u) [[unlikely]] {
    return PackOutsideNormal(negative, significand, exponent);
  }
  std::uint64_t kept = significand >> 11;
  const std::uint64_t below = significand << 53;
  kept += (below > TopBit) | ((below == TopBit) & kept);
  // The integer bit carries into the exponent field, and so does a rounding up to 2^53, which
  // at the top of the range gives infinity.
  const std::uint64_t bits = (static_cast<std::uint64_t>(exponent + 1022) << 52) + kept;
  return DoubleOf((negative ? SignBit : 0) | bits);
}

constexpr double Pack(const Finite& x) {
  return Pack(x.Negative, x.Significand, x.Exponent);
}

// Rounds exact x 2^(exponent - 127) to 64 bits, exact nonzero.
template <class W>
constexpr Finite Round(bool negative, W exact, int exponent) {
  const int zeros = CountLeadingZeros(exact);
  exact = exact << zeros;
  std::uint64_t significand = HighWord(exact);
  const std::uint64_t below = LowWord(exact);
  exponent -= zeros;
  if (below > TopBit || (below == TopBit && (significand & 1) != 0)) {
    if (++significand == 0) {
      significand = TopBit;
      ++exponent;
    }
  }
  return {significand, exponent, negative};
}

// The sum rounded to 64 bits; a zero significand when the two cancel.
template <class W>
constexpr Finite AddFinite(Finite x, Finite y) {
  if (y.Exponent > x.Exponent || (y.Exponent == x.Exponent && y.Significand > x.Significand)) {
    std::swap(x, y);
  }
  // y below a quarter of x's last place leaves x, whatever the signs: below a power of two the
  // places are halved, and y stays below half of one.
  const int distance = x.Exponent - y.Exponent;
  if (distance > 65) return x;
  // The larger at bits 62..125 of 128, the smaller aligned below it. Where the smaller reaches
  // below bit 0, what falls off is kept as a set bit 0: rounding to 64 bits looks no further
  // than bit 60 of a result that keeps its top at bit 124 or higher, so only whether anything
  // fell off counts, for sums and differences alike.
  const W larger = W(x.Significand) << 62;
  W smaller;
  if (distance <= 62) {
    smaller = W(y.Significand) << (62 - distance);
  } else {
    const bool lost = (y.Significand << (126 - distance)) != 0;
    smaller = W((y.Significand >> (distance - 62)) | (lost ? 1 : 0));
  }
  const W sum = x.Negative == y.Negative ? larger + smaller : larger - smaller;
  if (sum == W(0)) return {0, 0, false};
  return Round<W>(x.Negative, sum, x.Exponent + 2);
}

template <class W>
constexpr Finite MultiplyFinite(const Finite& x, const Finite& y) {
  return Round<W>(x.Negative != y.Negative, MultiplyWide<W>(x.Significand, y.Significand),
                  x.Exponent + y.Exponent + 1);
}

template <class W>
constexpr Finite DivideFinite(const Finite& x, const Finite& y) {
  const std::uint64_t a = x.Significand, b = y.Significand;
  int exponent = x.Exponent - y.Exponent;
  std::uint64_t significand = 0, remainder = 0;
  bool roundBit = false, sticky = false;
  if (a >= b) {
    // The quotient in [1, 2): its integer bit, then 64 fraction bits from (a - b) / b, the last
    // of them the rounding bit.
    const std::uint64_t fraction = DivideWide<W>(MakeWide<W>(a - b, 0), b, remainder);
    significand = TopBit | (fraction >> 1);
    roundBit = (fraction & 1) != 0;
    sticky = remainder != 0;
  } else {
    // The quotient in [1/2, 1): 64 bits, then the rounding bit from the remainder.
    significand = DivideWide<W>(MakeWide<W>(a, 0), b, remainder);
    --exponent;
    roundBit = remainder >= b - remainder;
    sticky = roundBit ? remainder != b - remainder : remainder != 0;
  }
  if (roundBit && (sticky || (significand & 1) != 0)) {
    if (++significand == 0) {
      significand = TopBit;
      ++exponent;
    }
  }
  return {significand, exponent, x.Negative != y.Negative};
}

// The NaN that an operation with NaN operands gives, as a double.
constexpr double PropagateNaN(std::uint64_t a, std::uint64_t b) {
  const bool aNaN = IsNaN(a), bNaN = IsNaN(b);
  a |= DoubleQuietBit;
  b |= DoubleQuietBit;
  if (aNaN && bNaN) {
    const std::uint64_t aMagnitude = a & ~SignBit, bMagnitude = b & ~SignBit;
    if (aMagnitude != bMagnitude) return DoubleOf(aMagnitude > bMagnitude ? a : b);
    return DoubleOf(a & b);  // negative only if both are
  }
  return DoubleOf(aNaN ? a : b);
}

}  // namespace detail

}  // namespace zantrel::extended_portable
