#pragma once

// Operands for checking the extended arithmetic: a stream of random triples from families that
// aim at the hard cases, and fixed tables of the model's own numbers and of special values.
// Everything follows from a seed, so that two builds, or two machines, see the same operands.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "random.hpp"

namespace zantrel::extended_cases {

// a and b for the binary operations; c is the sum of c + a x b.
struct Operands {
  double A;
  double B;
  double C;
};

inline double FromBits(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}
inline std::uint64_t ToBits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// A signalling NaN loses its payload's sign of life in ways that depend on operand order: the
// x87 quiets it on loading, so which of two NaNs wins can follow the instruction order the
// compiler picked. Results from such operands are compared as "NaN" only.
inline bool IsSignallingNaN(double x) {
  const std::uint64_t bits = ToBits(x);
  return std::isnan(x) && (bits & (1ULL << 51)) == 0;
}

// Every draw is a statement of its own or an element of a braced list, which C++ evaluates in
// order: two draws in one call's arguments or one expression's operands would be made in an
// order the compiler picks, and the stream would differ between platforms.
class OperandStream {
 public:
  static constexpr int FamilyCount = 12;

  explicit OperandStream(std::uint64_t seed) : random_(seed) {}

  Operands Next() {
    const int family = family_;
    family_ = (family_ + 1) % FamilyCount;
    switch (family) {
      case 0:  // any bit pattern: every magnitude, subnormals, infinities, NaNs
        return {FromBits(random_.Next()), FromBits(random_.Next()), FromBits(random_.Next())};
      case 1:  // the magnitudes of the model's gifts, sums, weights and payoffs
        return {ModelMagnitude(), ModelMagnitude(), ModelMagnitude()};
      case 2: {  // neighbouring exponents: alignment, cancellation, bits falling off
        const double a = WithExponent(Uniform(-1000, 1000));
        const double b = WithExponent(std::ilogb(a) - Uniform(0, 140));
        return {a, b, WithExponent(std::ilogb(a) + Uniform(-70, 70))};
      }
      case 3:  // few significant bits: exact results, and products with exactly 65 bits,
               // which sit on a tie of the 64-bit rounding
        return ShortProduct();
      case 4:  // sums whose bit 2^-64 below the leading bit is the last one set
        return SumTie();
      case 5:  // sums within 2^-64 of a point halfway between two doubles
        return NearMidpoint();
      case 6:  // subnormal operands and results
        return Subnormal();
      case 7:  // near the ends of the double range: overflow and underflow
        return {WithExponent(Uniform(960, 1023)), WithExponent(Uniform(-60, 60)),
                WithExponent(Uniform(960, 1023))};
      case 8:  // c + a x b where c nearly cancels the product
        return Cancelling();
      case 9:  // products whose 64-bit rounding lands halfway between two doubles
        return ProductNearMidpoint();
      case 10:  // c + a x b with c up to 70 binades either side of the product
        return SumAroundProduct();
      default:  // quotients of the model's gift amounts and small counts, and nearby
        return {Chance(2) ? Pick(GiftAmounts()) : ModelMagnitude(),
                static_cast<double>(Uniform(1, 10000)), ModelMagnitude()};
    }
  }

  // A random decimal of up to 45 significant digits and any exponent the format meets: text for
  // reading extended constants.
  std::string Decimal() {
    std::string text;
    const int digits = Uniform(1, 45);
    const int point = Uniform(0, digits);
    for (int k = 0; k < digits; ++k) {
      if (k == point && k > 0) text += '.';
      text += static_cast<char>('0' + Uniform(k == 0 ? 1 : 0, 9));
    }
    const int range = Chance(2) ? 30 : 4960;
    text += "e" + std::to_string(Uniform(-range, range));
    return text;
  }

  std::uint64_t Bits() { return random_.Next(); }
  int Uniform(int low, int high) { return low + random_.UniformInt(high - low + 1); }

 private:
  static const std::vector<double>& GiftAmounts() {
    static const std::vector<double> amounts = {2.5, 5.0, 7.5, 10.0, 0.3125, 0.625, 0.9375, 1.25};
    return amounts;
  }

  bool Chance(int oneIn) { return random_.UniformInt(oneIn) == 0; }
  double Pick(const std::vector<double>& values) {
    return values[static_cast<std::size_t>(random_.UniformInt(static_cast<int>(values.size())))];
  }
  double Sign() { return Chance(2) ? -1.0 : 1.0; }

  // A random significand in [1, 2) times 2^exponent, with a random sign; subnormal or zero
  // below the normal range and infinite above it.
  double WithExponent(int exponent) {
    const double significand = 1.0 + static_cast<double>(random_.Next() >> 12) * 0x1p-52;
    return Sign() * std::ldexp(significand, exponent);
  }
  double ModelMagnitude() {
    const double significand = 1.0 + static_cast<double>(random_.Next() >> 12) * 0x1p-52;
    const double x = std::ldexp(significand, Uniform(-30, 15));
    return Chance(8) ? -x : x;
  }
  // An odd number of exactly `bits` bits, as a double times 2^shift.
  double OddOfBits(int bits, int shift) {
    const std::uint64_t low = random_.Next() >> (64 - bits + 1);  // bits - 1 random bits
    const std::uint64_t odd = (1ULL << (bits - 1)) | low | 1;
    return Sign() * std::ldexp(static_cast<double>(odd), shift);
  }

  Operands ShortProduct() {
    const int aBits = Uniform(13, 53);
    const int bBits = Uniform(65, 66) - aBits;
    return {OddOfBits(aBits, Uniform(-80, 40)), OddOfBits(bBits, Uniform(-80, 40)),
            ModelMagnitude()};
  }

  Operands SumTie() {
    const double a = Chance(2) ? ModelMagnitude() : WithExponent(Uniform(-1000, 1000));
    // (r x 2^11 + 1) x 2^(e - 64 + s): the last bit 64 places below a's leading bit (s = 0),
    // or one place to either side, the others within a's 53 bits and the 11 below them.
    const auto r = static_cast<double>(random_.Next() >> 54);
    const double sign = Sign();
    const double b = sign * std::ldexp(r * 2048.0 + 1.0, std::ilogb(a) - 64 + Uniform(-1, 1));
    return {a, b, ModelMagnitude()};
  }

  Operands NearMidpoint() {
    const double a = Chance(2) ? ModelMagnitude() : WithExponent(Uniform(-1000, 1000));
    // Half an ulp of a, less or more by 2^-k of it.
    const double offset = std::ldexp(1.0, -Uniform(1, 52));
    const double offsetSign = Sign();
    const double sign = Sign();
    const double b =
        sign * std::ldexp(1.0 + offset * offsetSign, std::ilogb(a) - 53 + Uniform(-1, 0));
    return {a, b, ModelMagnitude()};
  }

  Operands Subnormal() {
    const double sign = Sign();
    const double tiny = sign * FromBits(random_.Next() >> 12);  // exponent field 0
    if (Chance(3)) return {tiny, WithExponent(Uniform(-1074, 10)), tiny};
    // Exponents that put a product or a quotient just around the subnormal range.
    const int target = Uniform(-1140, -1010);
    const int a = Uniform(-1000, 0);
    return Chance(2) ? Operands{WithExponent(a), WithExponent(target - a), tiny}
                     : Operands{WithExponent(a), WithExponent(a - target), tiny};
  }

  // a x b of 105 bits whose low 52 bits, those below the double's last, are 0 followed by
  // ones and then a random tail with its top bits set: within 2^-64 of the midpoint. b solves
  // a x b = tail (mod 2^52), with the inverse of the odd a modulo 2^64 by Newton's iteration.
  Operands ProductNearMidpoint() {
    const std::uint64_t a = (random_.Next() >> 11) | (1ULL << 52) | 1;
    std::uint64_t inverse = a;
    for (int k = 0; k < 5; ++k) inverse *= 2 - a * inverse;
    const std::uint64_t tail = ((1ULL << 51) - 1) ^ ((random_.Next() >> 26) << 1);  // odd
    const std::uint64_t b = ((tail * inverse) & ((1ULL << 52) - 1)) | (1ULL << 52);
    const double aSign = Sign();
    const double aScaled = aSign * std::ldexp(static_cast<double>(a), Uniform(-60, 0));
    const double bSign = Sign();
    const double bScaled = bSign * std::ldexp(static_cast<double>(b), Uniform(-60, 0));
    return {aScaled, bScaled, ModelMagnitude()};
  }

  Operands SumAroundProduct() {
    const double a = ModelMagnitude(), b = ModelMagnitude();
    const int offset = Uniform(-70, 70);
    return {a, b, WithExponent(std::ilogb(a * b) + offset)};
  }

  Operands Cancelling() {
    const double a = ModelMagnitude(), b = ModelMagnitude();
    const double product = a * b;
    const std::uint64_t nudge = static_cast<std::uint64_t>(Uniform(0, 4));
    const double c = -FromBits(ToBits(product) + (Chance(2) ? nudge : 0 - nudge));
    return {a, b, c};
  }

  Xoshiro256 random_;
  int family_ = 0;
};

// The model's numbers: the standing thresholds, the gift amounts and every multiple of a unit
// gift up to 100 of them, and a few totals and payoffs.
inline std::vector<double> ModelNumbers() {
  std::vector<double> numbers = {0.0,     2.4,     4.9,     7.4,  9.9,  2.49999,
                                 4.99999, 7.49999, 9.99999, 2.5,  5.0,  7.5,
                                 10.0,    20.0,    19.5,    0.95, 12.5, 199.9999584939331};
  for (const double unit : {0.3125, 0.625, 0.9375, 1.25}) {
    for (int k = 1; k <= 100; ++k) numbers.push_back(k * unit);
  }
  return numbers;
}

// Zeros, the smallest and largest subnormals and normals, infinities and quiet NaNs with
// payloads, in both signs.
inline std::vector<double> SpecialNumbers() {
  std::vector<double> numbers;
  const std::uint64_t magnitudes[] = {0,
                                      1,
                                      0x000fffffffffffffULL,
                                      0x0010000000000000ULL,
                                      0x3ff0000000000000ULL,
                                      0x3ff0000000000001ULL,
                                      0x7fefffffffffffffULL,
                                      0x7ff0000000000000ULL,
                                      0x7ff8000000000000ULL,
                                      0x7ff8000000000123ULL,
                                      0x7ffc000000000456ULL,
                                      0x0008000000000000ULL,
                                      0x3ca0000000000000ULL};
  for (const std::uint64_t m : magnitudes) {
    numbers.push_back(FromBits(m));
    numbers.push_back(FromBits(m | (1ULL << 63)));
  }
  return numbers;
}

// Decimal settings to read: ordinary ones, ones at the ends of the format, and long ones.
inline std::vector<std::string> DecimalSettings() {
  return {"0.95",
          "0.8",
          "1",
          "0",
          "0.123456789012345678901234",
          "0.5",
          "2",
          "7.25",
          "1e-4940",
          "3.6e-4951",
          "1.8225e-4951",
          "1e-4951",
          "3.3621031431120935063e-4932",
          "1.18973149535723176502e+4932",
          "1.18973149535723176508e+4932",
          "1e4933",
          "00000.000000000000000000000000000000000000000000000009500000000000000e52",
          "9999999999999999999999999999999999999999999999999999.99999999999999999"};
}

// The size of a differential run: `fallback` operand triples, or the number in the environment
// variable ZANTREL_EXTENDED_OPERANDS when it is set.
inline std::uint64_t OperandCount(std::uint64_t fallback) {
  const char* text = std::getenv("ZANTREL_EXTENDED_OPERANDS");
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 10);
}

}  // namespace zantrel::extended_cases
