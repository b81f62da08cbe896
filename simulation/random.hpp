#pragma once

#include <concepts>
#include <cstdint>

#include "wide_integer.hpp"

namespace zantrel {

// What the model asks of a random source: a uniform integer in 0..n-1 and a uniform real in
// [0, 1). Every request consumes one number, so the order of the requests is part of the model.
// Hot loops work on a copy of the source and copy it back, so a source must be copyable.
template <class R>
concept RandomSource = std::copyable<R> && requires(R& random, int n) {
  { random.UniformInt(n) } -> std::convertible_to<int>;
  { random.UniformReal() } -> std::convertible_to<double>;
};

// splitmix64: expands a 64-bit seed into the generator's state.
constexpr std::uint64_t SplitMix64(std::uint64_t& state) {
  state += 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// xoshiro256** with Lemire's unbiased bounded integers. Written out in full, without the
// standard distributions, so that a seed gives the same run with every compiler and library.

// Xoshiro256Draws is the state that the draws change and nothing else, so that a hot loop's copy
// of it fits in four registers.
class Xoshiro256Draws {
 public:
  explicit constexpr Xoshiro256Draws(std::uint64_t seed) {
    std::uint64_t sm = seed;
    for (auto& word : state_) word = SplitMix64(sm);
  }

  constexpr std::uint64_t Next() {
    const std::uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = RotateLeft(state_[3], 45);
    return result;
  }

  // Uniform integer in 0..n-1 for n >= 1. Inlined into the giving loops, which draw most of a
  // run's numbers: a call per draw costs WebAssembly a third of its run time.
  [[gnu::always_inline]] constexpr int UniformInt(int n) {
    // The 128-bit product x * n: its high word is the result, its low word decides whether x
    // must be drawn again.
    const auto range = static_cast<std::uint64_t>(n);
    Uint128 m = MultiplyNarrow<Uint128>(Next(), static_cast<std::uint32_t>(n));
    if (LowWord(m) < range) {
      const std::uint64_t threshold = (0 - range) % range;
      while (LowWord(m) < threshold)
        m = MultiplyNarrow<Uint128>(Next(), static_cast<std::uint32_t>(n));
    }
    return static_cast<int>(HighWord(m));
  }

  // Uniform real in [0, 1) with 53 random bits.
  constexpr double UniformReal() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  static constexpr std::uint64_t RotateLeft(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
  }

  std::uint64_t state_[4]{};
};

// The run's source: the draws, and the seed they were made from, which direct sampling keys the
// givers' own sources by.
class Xoshiro256 {
 public:
  explicit constexpr Xoshiro256(std::uint64_t seed) : draws_(seed), seed_(seed) {}

  constexpr std::uint64_t Seed() const { return seed_; }
  constexpr std::uint64_t Next() { return draws_.Next(); }
  constexpr int UniformInt(int n) { return draws_.UniformInt(n); }
  constexpr double UniformReal() { return draws_.UniformReal(); }

  // What the draws change, for hot loops that work on a copy (see DrawingPart).
  constexpr Xoshiro256Draws& DrawState() { return draws_; }

 private:
  Xoshiro256Draws draws_;
  std::uint64_t seed_;
};

// The part of a source that its draws read and change. A hot loop copies it into locals and
// back: a word that no draw reads, such as a seed, would only hold a register or a stack slot
// in the loop, and moving it was measured to slow the whole run by about one percent.
template <RandomSource Random>
constexpr auto& DrawingPart(Random& random) {
  if constexpr (requires { random.DrawState(); }) {
    return random.DrawState();
  } else {
    return random;
  }
}

// Passes requests on to another source and counts them.
template <RandomSource Inner>
class CountingRandom {
 public:
  explicit CountingRandom(Inner& inner) : inner_(&inner) {}
  int UniformInt(int n) {
    ++draws_;
    return inner_->UniformInt(n);
  }
  double UniformReal() {
    ++draws_;
    return inner_->UniformReal();
  }
  std::uint64_t Draws() const { return draws_; }

 private:
  Inner* inner_;
  std::uint64_t draws_ = 0;
};

// A seed from the clock: milliseconds since the epoch, so it carries the time of day to the
// millisecond and differs between days.
std::uint64_t SeedFromClock();

}  // namespace zantrel
