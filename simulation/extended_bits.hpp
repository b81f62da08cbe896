#pragma once

#include <bit>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <version>

namespace zantrel {

// std::bit_cast where the standard library has it; the compiler's own built-in, which it stands
// for, where it does not yet (libc++ 13, as in WebAssembly builds).
template <class To, class From>
constexpr To BitCast(const From& from) {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);
#endif
}

// For functions that hold a std::vector: constexpr where the standard library's vector is
// (C++20), plain inline where it is not yet (libc++ 13, as in WebAssembly builds).
#if defined(__cpp_lib_constexpr_vector)
#define ZANTREL_CONSTEXPR_VECTOR constexpr
#else
#define ZANTREL_CONSTEXPR_VECTOR inline
#endif

// An extended-precision number in the x87 layout: the sign and a 15-bit biased exponent, and a
// 64-bit significand with its integer bit explicit. Exponent field e in 1..32766: significand x
// 2^(e - 16383 - 63), integer bit set; e = 0: significand x 2^-16445 (zero and the subnormals);
// e = 32767: infinity (significand 2^63) or NaN. Both implementations of the extended arithmetic
// produce these fields, so that tests can compare values bit for bit.
struct ExtendedBits {
  std::uint16_t SignExponent = 0;
  std::uint64_t Significand = 0;

  friend constexpr bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};

namespace extended_layout {

inline constexpr int Bias = 16383;
inline constexpr std::uint16_t SignFlag = 0x8000;
inline constexpr std::uint16_t ExponentField = 0x7fff;
inline constexpr std::uint64_t IntegerBit = 1ULL << 63;
inline constexpr std::uint64_t QuietBit = 1ULL << 62;

// The exact extended value of a double. A signalling NaN comes back quiet, as the x87 loads it.
constexpr ExtendedBits FromDouble(double x) {
  const auto bits = BitCast<std::uint64_t>(x);
  const auto sign = static_cast<std::uint16_t>(bits >> 63 << 15);
  const auto field = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & 0x000fffffffffffffULL;
  if (field == 0x7ff) {
    const std::uint64_t nan = fraction != 0 ? QuietBit : 0;
    return {static_cast<std::uint16_t>(sign | ExponentField), IntegerBit | nan | (fraction << 11)};
  }
  if (field != 0) {
    return {static_cast<std::uint16_t>(sign | (field - 1023 + Bias)),
            IntegerBit | (fraction << 11)};
  }
  if (fraction == 0) return {sign, 0};
  const int shift = std::countl_zero(fraction);  // 12..63: 2^-1074 is 2^-16445 shifted 15371 up
  return {static_cast<std::uint16_t>(sign | (-1011 - shift + Bias)), fraction << shift};
}

}  // namespace extended_layout

// "0xf333333333333333p-64" (significand x 2^exponent, exactly), "-0", "inf", "nan(0x...)".
std::string ToString(const ExtendedBits& bits);
std::ostream& operator<<(std::ostream& out, const ExtendedBits& bits);

}  // namespace zantrel
