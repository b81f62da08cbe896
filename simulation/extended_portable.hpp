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

#include <bit>
#include <cfloat>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "extended_bits.hpp"
#include "extended_decimal.hpp"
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

// a + b with infinity or NaN among them.
constexpr double AddSpecial(std::uint64_t a, std::uint64_t b) {
  if (IsNaN(a) || IsNaN(b)) return PropagateNaN(a, b);
  if (IsSpecial(a) && IsSpecial(b)) return DoubleOf(a == b ? a : DefaultNaN);
  return DoubleOf(IsSpecial(a) ? a : b);
}

// a + b with a zero, a subnormal, an infinity or a NaN among them, |a| >= |b|.
template <class W>
constexpr double AddUnusual(std::uint64_t a, std::uint64_t b) {
  if (IsSpecial(a)) return AddSpecial(a, b);
  if (IsZero(b)) return IsZero(a) ? DoubleOf(a & b) : DoubleOf(a);  // -0 only for -0 + -0
  const Finite sum = AddFinite<W>(Unpack(a), Unpack(b));
  return sum.Significand == 0 ? 0.0 : Pack(sum);
}

// a + b of doubles in extended precision, rounded to double, for all but the case handled in
// AddBits below.
template <class W>
ZANTREL_EXTENDED_NOINLINE constexpr double AddFull(std::uint64_t a, std::uint64_t b) {
  if ((a << 1) < (b << 1)) std::swap(a, b);  // |a| >= |b|, NaN above infinity above the rest
  const auto aField = static_cast<int>((a >> 52) & 0x7ff);
  const auto bField = static_cast<int>((b >> 52) & 0x7ff);
  if (aField == 0x7ff || bField == 0) return AddUnusual<W>(a, b);
  const int distance = aField - bField;
  // |b| below a quarter of a's last place: a + b rounds to a in 64 bits or to a point that
  // rounds to a in double, whatever the signs (below a power of two the places are halved,
  // and the point halfway there rounds to the even a).
  if (distance > 54) return DoubleOf(a);

  // Two normal doubles: the significands with their leading bits at bit 62, b's shifted right
  // by the distance into a second word below; the sum's leading bit lands at 63 or lower.
  const std::uint64_t larger = ((a & FractionBits) | (1ULL << 52)) << 10;
  const std::uint64_t smaller = ((b & FractionBits) | (1ULL << 52)) << 10;
  std::uint64_t high = smaller >> distance;
  std::uint64_t low = (smaller << 1) << (63 - distance);
  int exponent = aField - 1022;  // of bit 63
  if (((a ^ b) >> 63) == 0) {
    high += larger;
  } else {
    high = larger - high - (low != 0 ? 1 : 0);
    low = 0 - low;
    if (high == 0) {
      if (low == 0) return 0.0;  // x - x is +0
      high = low;
      low = 0;
      exponent -= 64;
    }
  }
  const int zeros = std::countl_zero(high);
  high = (high << zeros) | ((low >> 1) >> (63 - zeros));
  low <<= zeros;
  exponent -= zeros;
  // To 64 bits; except from all ones, which round to double as 2^64 would.
  high += ((low > TopBit) | ((low == TopBit) & high)) & (high != ~0ULL ? 1 : 0);
  return Pack((a >> 63) != 0, high, exponent);
}

// a + b of doubles in extended precision, rounded to double. Where the exact sum has 64 bits
// at most, the rounding to 64 bits changes nothing and the one rounding left is the double
// addition's own: for finite doubles whose exponent fields differ by 10 or less (a subnormal's
// field, 0, stands for the exponent of 1), and for a zero a and a finite b, whose sum is exact.
// That covers most of the model's sums, and is small enough to inline in its loops.
//
// The test is on the bits without the sign, whose difference is within 9 steps of the exponent
// field where the fields differ by 9 or less (and only then, give or take a step, so that fields
// 10 apart are sometimes left to AddFull). A b below the fields of 2^1014 and up keeps a within
// 9 steps finite too. In the model's loops b is the same for many a, and the test of a is three
// operations; bitwise rather than logical operators make it one branch, as whether a is zero
// changes from call to call.
constexpr bool SumFits64Bits(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t Step = 1ULL << 53;
  const std::uint64_t aMagnitude = a << 1, bMagnitude = b << 1;
  const bool close = aMagnitude - bMagnitude + 9 * Step < 18 * Step;
  return (close | (aMagnitude == 0)) & (bMagnitude < 0x7f5 * Step);
}

template <class W>
constexpr double AddBits(std::uint64_t a, std::uint64_t b) {
  if (SumFits64Bits(a, b)) return DoubleOf(a) + DoubleOf(b);
  return AddFull<W>(a, b);
}

template <class W>
constexpr double SubtractBits(std::uint64_t a, std::uint64_t b) {
  if (SumFits64Bits(a, b)) return DoubleOf(a) - DoubleOf(b);
  return AddFull<W>(a, IsNaN(b) ? b : b ^ SignBit);  // a NaN keeps its sign, as on the x87
}

// The x87's product of two doubles before it is stored: a NaN or infinity (as double bits, which
// hold them without loss), a signed zero, or a finite nonzero number rounded to 64 bits.
struct Product {
  bool IsFinite;  // finite and nonzero: Value holds it
  std::uint64_t Bits;
  Finite Value;
};

template <class W>
constexpr Product MultiplyBits(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sign = (a ^ b) & SignBit;
  if (IsSpecial(a) || IsSpecial(b)) [[unlikely]] {
    if (IsNaN(a) || IsNaN(b)) return {false, BitsOf(PropagateNaN(a, b)), {}};
    if (IsZero(a) || IsZero(b)) return {false, DefaultNaN, {}};
    return {false, sign | ExponentBits, {}};
  }
  if (IsZero(a) || IsZero(b)) return {false, sign, {}};
  return {true, 0, MultiplyFinite<W>(Unpack(a), Unpack(b))};
}

// a x b of doubles. Where the exact product has 64 bits at most, the one rounding left is the
// double multiplication's own: for finite doubles whose significands (subnormal or zero ones
// count as if of 53 bits) have trailing zeros that add up to at least 42, 106 - 64.
constexpr bool ProductFits64Bits(std::uint64_t a, std::uint64_t b) {
  const bool finite = (a & ExponentBits) != ExponentBits && (b & ExponentBits) != ExponentBits;
  const int zeros = std::countr_zero(a | (1ULL << 52)) + std::countr_zero(b | (1ULL << 52));
  return finite && zeros >= 42;
}

template <class W>
ZANTREL_EXTENDED_NOINLINE constexpr double MultiplyFull(std::uint64_t a, std::uint64_t b) {
  const Product product = MultiplyBits<W>(a, b);
  return product.IsFinite ? Pack(product.Value) : DoubleOf(product.Bits);
}

// sum + weight x value for any operands.
template <class W>
ZANTREL_EXTENDED_NOINLINE constexpr double MultiplyAddFull(std::uint64_t sum, std::uint64_t weight,
                                                           std::uint64_t value) {
  const Product product = MultiplyBits<W>(weight, value);
  if (!product.IsFinite) {
    // A NaN, infinity or zero product behaves as that double would.
    return AddBits<W>(sum, product.Bits);
  }
  if (IsSpecial(sum)) return DoubleOf(IsNaN(sum) ? sum | DoubleQuietBit : sum);
  if (IsZero(sum)) return Pack(product.Value);
  const Finite total = AddFinite<W>(Unpack(sum), product.Value);
  return total.Significand == 0 ? 0.0 : Pack(total);
}

// sum + weight x value. Normal factors and a normal or zero sum, the model's case, take the
// short way: the product of the significands is 105 or 106 bits, so one shift of at most one
// place brings its leading bit to the top.
template <class W>
ZANTREL_EXTENDED_INLINE constexpr double MultiplyAddIntegers(std::uint64_t sum,
                                                             std::uint64_t weight,
                                                             std::uint64_t value) {
  const auto sumField = static_cast<unsigned>((sum >> 52) & 0x7ff);
  const auto weightField = static_cast<unsigned>((weight >> 52) & 0x7ff);
  const auto valueField = static_cast<unsigned>((value >> 52) & 0x7ff);
  const bool sumZero = (sum << 1) == 0;
  if (!(weightField - 1 < 0x7fe && valueField - 1 < 0x7fe && (sumField - 1 < 0x7fe || sumZero)))
      [[unlikely]] {
    return MultiplyAddFull<W>(sum, weight, value);
  }
  const W product = MultiplyWide<W>(((weight & FractionBits) | (1ULL << 52)) << 11,
                                    ((value & FractionBits) | (1ULL << 52)) << 11);
  std::uint64_t high = HighWord(product), low = LowWord(product);
  const int shift = static_cast<int>(~high >> 63);  // 1 when the leading bit is at 126
  high = (high << shift) | ((low >> (63 - shift)) >> 1);
  low <<= shift;
  int exponent = static_cast<int>(weightField + valueField) - 2045 - shift;
  high += (low > TopBit) | ((low == TopBit) & high & 1);  // to 64 bits
  if (high == 0) [[unlikely]] {                           // from all ones
    high = TopBit;
    ++exponent;
  }
  const bool negative = ((weight ^ value) >> 63) != 0;
  if (sumZero) return Pack(negative, high, exponent);
  const std::uint64_t summand = ((sum & FractionBits) | (1ULL << 52)) << 11;
  const int sumExponent = static_cast<int>(sumField) - 1023;
  if (((sum >> 63) != 0) != negative) [[unlikely]] {  // a difference: it may cancel
    const Finite total =
        AddFinite<W>({summand, sumExponent, !negative}, {high, exponent, negative});
    return total.Significand == 0 ? 0.0 : Pack(total);
  }
  // A sum of magnitudes, in two words: the larger, and the smaller shifted right by the
  // distance into a word below it; a carry out of the first moves everything one place down.
  // Which of the two is larger and whether the sum carries are as good as random from one call
  // to the next, so both are selected by masks and shifts rather than branched on.
  const bool sumLarger = sumExponent >= exponent;
  const std::uint64_t sumMask = 0 - static_cast<std::uint64_t>(sumLarger);
  const std::uint64_t larger = (summand & sumMask) | (high & ~sumMask);
  const std::uint64_t smaller = (high & sumMask) | (summand & ~sumMask);
  int top = sumLarger ? sumExponent : exponent;
  const int distance = sumLarger ? sumExponent - exponent : exponent - sumExponent;
  // The smaller below half the larger's last place leaves the larger.
  if (distance > 64) [[unlikely]] {
    return Pack(negative, larger, top);
  }
  const std::uint64_t aligned = distance < 64 ? smaller >> distance : 0;
  std::uint64_t below = distance < 64 ? (smaller << 1) << (63 - distance) : smaller;
  std::uint64_t significand = larger + aligned;
  const std::uint64_t carry = significand < larger ? 1 : 0;
  below = (below >> carry) | (below & carry) | ((significand << 63) & (0 - carry));
  significand = (significand >> carry) | (carry << 63);
  top += static_cast<int>(carry);
  // To 64 bits; except from all ones, which round to double as 2^64 would.
  significand +=
      ((below > TopBit) | ((below == TopBit) & significand)) & (significand != ~0ULL ? 1 : 0);
  return Pack(negative, significand, top);
}

// x with the lower 27 bits of its fraction cleared: 26 significant bits of a normal double.
constexpr double HighBits(double x) {
  return DoubleOf(BitsOf(x) & ~((1ULL << 27) - 1));
}

constexpr double Magnitude(double x) {
  return DoubleOf(BitsOf(x) & ~SignBit);
}

// sum + weight x value as the x87 gives it, from double arithmetic alone where that decides it:
// true with the result in `nearest`, false where the integer arithmetic must decide.
//
// The x87 rounds the product to 64 bits, then the sum to 64 bits, then that to double. For
// operands of one sign (or a zero sum) whose exponents lie in -400..399, the two roundings to 64
// bits move the result by at most 2^(e-62), e the exponent of the exact result X, so the x87's
// double is the double nearest X unless X lies that close to a point halfway between two doubles.
// Double arithmetic gives X as hi + lo, hi the double nearest X, to within far less than that:
// the product as w x v plus its error from the parts of 26 and 27 bits of each factor, the sum by
// the error-free two-sum. A hi whose distance to the halfway points, ulp(hi)/2 - |lo|, is above
// 2^(e-60) is the x87's result. That holds for all but about 1 in 128 results; the rest, and a hi
// that is a power of two (whose halfway points below lie closer), go to the integers.
ZANTREL_EXTENDED_INLINE constexpr bool MultiplyAddNearest(std::uint64_t sum, std::uint64_t weight,
                                                          std::uint64_t value, double& nearest) {
#if FLT_EVAL_METHOD == 0
  // Exponents -400..399: magnitudes from 2^-400 up to 2^400, which the bits without the sign
  // order as numbers do.
  constexpr std::uint64_t Lowest = 623ULL << 53, Span = 800ULL << 53;
  const bool sumZero = (sum << 1) == 0;
  const bool inRange = ((weight << 1) - Lowest < Span) & ((value << 1) - Lowest < Span) &
                       (((sum << 1) - Lowest < Span) | sumZero);
  const bool oneSign = (((sum ^ weight ^ value) >> 63) == 0) | sumZero;
  if (!(inRange & oneSign)) return false;
  const double w = DoubleOf(weight), v = DoubleOf(value), s = DoubleOf(sum);
  const double wHigh = HighBits(w), wLow = w - wHigh;
  const double vHigh = HighBits(v), vLow = v - vHigh;
  const double product = w * v;
  const double productError =
      ((wHigh * vHigh - product) + wHigh * vLow + wLow * vHigh) + wLow * vLow;
  const double total = s + product;
  const double productPart = total - s;
  const double totalError = (s - (total - productPart)) + (product - productPart);
  const double low = totalError + productError;
  const double high = total + low;
  const double rest = low - (high - total);
  // |rest| is at most ulp(hi)/2, so the distance is above 2^(e-60) where |rest| is below
  // 2^(e-53) - 2^(e-60), 2^(e-54) x 1.111111 in binary.
  const std::uint64_t exponent = BitsOf(high) & ExponentBits;
  const double limit = DoubleOf((exponent - (54ULL << 52)) | (0x3fULL << 46));
  const bool nearHalfway = !(Magnitude(rest) < limit);
  const bool powerOfTwo = (BitsOf(high) & FractionBits) == 0;
  const bool decided = !(nearHalfway | powerOfTwo);
  nearest = high;
  return decided;
#else
  static_cast<void>(sum), static_cast<void>(weight), static_cast<void>(value);
  static_cast<void>(nearest);
  return false;
#endif
}

template <class W>
ZANTREL_EXTENDED_INLINE constexpr double MultiplyAddBits(std::uint64_t sum, std::uint64_t weight,
                                                         std::uint64_t value) {
  double nearest = 0.0;
  if (MultiplyAddNearest(sum, weight, value, nearest)) [[likely]] {
    return nearest;
  }
  return MultiplyAddIntegers<W>(sum, weight, value);
}

}  // namespace detail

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
