#pragma once

// The x87's addition, multiplication and multiply-add of doubles, in integers, with the short
// ways where the double arithmetic decides the result (see extended_portable.hpp).

#include <bit>
#include <cfloat>
#include <cstdint>

#include "extended_portable_rounding.hpp"

namespace zantrel::extended_portable::detail {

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

}  // namespace zantrel::extended_portable::detail
