#pragma once

// 128-bit unsigned integers for the portable extended-precision arithmetic and for the bounded
// random integers: the compiler's unsigned __int128 where it has one, otherwise a pair of 64-bit
// words whose products and quotients are formed from 32-bit halves. Both give the same numbers;
// defining ZANTREL_NO_INT128 selects the pair even where the builtin exists, so that the pair can
// be tested on the machines at hand.

#include <bit>
#include <compare>
#include <cstdint>
#include <type_traits>

namespace zantrel {

// An unsigned 128-bit integer as two 64-bit words, with the operators the portable arithmetic
// uses; arithmetic wraps modulo 2^128 like the builtin.
struct Uint128Halves {
  std::uint64_t High = 0;
  std::uint64_t Low = 0;

  constexpr Uint128Halves() = default;
  // Implicit, like the builtin's conversion from a 64-bit integer.
  constexpr Uint128Halves(std::uint64_t low) : Low(low) {}  // NOLINT(google-explicit-constructor)
  constexpr Uint128Halves(std::uint64_t high, std::uint64_t low) : High(high), Low(low) {}

  explicit constexpr operator std::uint64_t() const { return Low; }

  friend constexpr Uint128Halves operator+(Uint128Halves a, Uint128Halves b) {
    const std::uint64_t low = a.Low + b.Low;
    return {a.High + b.High + (low < a.Low ? 1u : 0u), low};
  }
  friend constexpr Uint128Halves operator-(Uint128Halves a, Uint128Halves b) {
    return {a.High - b.High - (a.Low < b.Low ? 1u : 0u), a.Low - b.Low};
  }
  friend constexpr Uint128Halves operator|(Uint128Halves a, Uint128Halves b) {
    return {a.High | b.High, a.Low | b.Low};
  }
  friend constexpr Uint128Halves operator&(Uint128Halves a, Uint128Halves b) {
    return {a.High & b.High, a.Low & b.Low};
  }
  // Shifts by 0..127 bits.
  friend constexpr Uint128Halves operator<<(Uint128Halves a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {a.Low << (n - 64), 0};
    return {(a.High << n) | (a.Low >> (64 - n)), a.Low << n};
  }
  friend constexpr Uint128Halves operator>>(Uint128Halves a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {0, a.High >> (n - 64)};
    return {a.High >> n, (a.Low >> n) | (a.High << (64 - n))};
  }
  friend constexpr bool operator==(const Uint128Halves&, const Uint128Halves&) = default;
  friend constexpr std::strong_ordering operator<=>(const Uint128Halves&,
                                                    const Uint128Halves&) = default;
};

constexpr std::uint64_t HighWord(Uint128Halves x) {
  return x.High;
}
constexpr std::uint64_t LowWord(Uint128Halves x) {
  return x.Low;
}

#if defined(__SIZEOF_INT128__)
#define ZANTREL_HAS_BUILTIN_UINT128 1
__extension__ using BuiltinUint128 = unsigned __int128;

constexpr std::uint64_t HighWord(BuiltinUint128 x) {
  return static_cast<std::uint64_t>(x >> 64);
}
constexpr std::uint64_t LowWord(BuiltinUint128 x) {
  return static_cast<std::uint64_t>(x);
}
#endif

#if defined(ZANTREL_HAS_BUILTIN_UINT128) && !defined(ZANTREL_NO_INT128)
using Uint128 = BuiltinUint128;
#else
using Uint128 = Uint128Halves;
#endif

template <class W>
constexpr W MakeWide(std::uint64_t high, std::uint64_t low) {
  if constexpr (std::is_same_v<W, Uint128Halves>) {
    return {high, low};
  } else {
    return (static_cast<W>(high) << 64) | low;
  }
}

// The full 128-bit product of two 64-bit integers.
template <class W>
constexpr W MultiplyWide(std::uint64_t a, std::uint64_t b) {
  if constexpr (std::is_same_v<W, Uint128Halves>) {
    constexpr std::uint64_t Mask = 0xffffffffULL;
    const std::uint64_t a0 = a & Mask, a1 = a >> 32;
    const std::uint64_t b0 = b & Mask, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & Mask) + (p10 & Mask);  // below 3 * 2^32
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & Mask)};
  } else {
    return static_cast<W>(a) * b;
  }
}

// WebAssembly has no 64 x 64 -> 128-bit multiply: the builtin's product is a library call that
// forms all four partial products. A factor below 2^32 needs two of them, inline.
#if defined(__wasm__)
inline constexpr bool NarrowProductByHalves = true;
#else
inline constexpr bool NarrowProductByHalves = false;
#endif

// The full product of a 64-bit and a 32-bit integer, the same bits as MultiplyWide's.
template <class W, bool ByHalves = NarrowProductByHalves>
constexpr W MultiplyNarrow(std::uint64_t a, std::uint32_t b) {
  if constexpr (ByHalves) {
    const std::uint64_t low = (a & 0xffffffffULL) * b;
    const std::uint64_t high = (a >> 32) * b;
    const std::uint64_t sum = low + (high << 32);
    return MakeWide<W>((high >> 32) + (sum < low ? 1u : 0u), sum);
  } else {
    return MultiplyWide<W>(a, b);
  }
}

template <class W>
constexpr int CountLeadingZeros(W x) {
  const std::uint64_t high = HighWord(x);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(LowWord(x));
}

// n / d for HighWord(n) < d, so that the quotient fits 64 bits; the remainder goes to
// `remainder`. The pair divides in two steps of 32-bit digits on a normalised divisor (Knuth's
// algorithm D for a two-digit divisor), each digit estimated from the divisor's top half and
// corrected at most twice.
template <class W>
constexpr std::uint64_t DivideWide(W n, std::uint64_t d, std::uint64_t& remainder) {
  if constexpr (std::is_same_v<W, Uint128Halves>) {
    constexpr std::uint64_t Base = 1ULL << 32;
    constexpr std::uint64_t Mask = Base - 1;
    const int shift = std::countl_zero(d);
    d <<= shift;
    const std::uint64_t high = shift == 0 ? n.High : (n.High << shift) | (n.Low >> (64 - shift));
    const std::uint64_t low = n.Low << shift;
    const std::uint64_t d1 = d >> 32, d0 = d & Mask;
    const std::uint64_t n1 = low >> 32, n0 = low & Mask;

    std::uint64_t q1 = high / d1;
    std::uint64_t rest = high - q1 * d1;
    while (q1 >= Base || q1 * d0 > ((rest << 32) | n1)) {
      --q1;
      rest += d1;
      if (rest >= Base) break;
    }
    const std::uint64_t middle = ((high << 32) | n1) - q1 * d;

    std::uint64_t q0 = middle / d1;
    rest = middle - q0 * d1;
    while (q0 >= Base || q0 * d0 > ((rest << 32) | n0)) {
      --q0;
      rest += d1;
      if (rest >= Base) break;
    }
    remainder = (((middle << 32) | n0) - q0 * d) >> shift;
    return (q1 << 32) | q0;
  } else {
    const auto quotient = static_cast<std::uint64_t>(n / d);
    remainder = LowWord(n) - quotient * d;
    return quotient;
  }
}

}  // namespace zantrel
