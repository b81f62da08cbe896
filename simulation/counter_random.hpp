#pragma once

#include <array>
#include <cstdint>

namespace zantrel {

// Philox-4x32-10 (Salmon, Moraes, Dror and Shaw, "Parallel random numbers: as easy as 1, 2, 3",
// 2011): a counter-based generator. Each 128-bit counter under a 64-bit key gives four 32-bit
// words, and any counter can be computed without the ones before it, so that the draws of one
// giver do not depend on the draws of any other, however the givers are spread over threads.
// Written out in full: the same words on every platform and compiler.
using PhiloxCounter = std::array<std::uint32_t, 4>;
using PhiloxKey = std::array<std::uint32_t, 2>;

constexpr PhiloxCounter Philox4x32(PhiloxCounter counter, PhiloxKey key) {
  constexpr std::uint32_t Multiplier0 = 0xD2511F53u;
  constexpr std::uint32_t Multiplier1 = 0xCD9E8D57u;
  constexpr std::uint32_t Weyl0 = 0x9E3779B9u;  // the key's increments between rounds
  constexpr std::uint32_t Weyl1 = 0xBB67AE85u;
  for (int round = 0; round < 10; ++round) {
    if (round > 0) {
      key[0] += Weyl0;
      key[1] += Weyl1;
    }
    const std::uint64_t product0 = std::uint64_t{Multiplier0} * counter[0];
    const std::uint64_t product1 = std::uint64_t{Multiplier1} * counter[2];
    const auto high0 = static_cast<std::uint32_t>(product0 >> 32);
    const auto low0 = static_cast<std::uint32_t>(product0);
    const auto high1 = static_cast<std::uint32_t>(product1 >> 32);
    const auto low1 = static_cast<std::uint32_t>(product1);
    counter = {high1 ^ counter[1] ^ key[0], low1, high0 ^ counter[3] ^ key[1], low0};
  }
  return counter;
}

// The draws of one giver in one iteration: Philox-4x32-10 under the key (low and high half of the
// run's seed) at the counters (block, giver, iteration, round) for block = 0, 1, 2, ..., whose
// words are taken in order, four a block. Integers and reals are made of these words as the
// sequential source makes them of its 64-bit outputs: Lemire's unbiased method on 32 bits, and 53
// bits of two words for a real.
class GiverRandom {
 public:
  constexpr GiverRandom(std::uint64_t seed, int round, int iteration, int giver)
      : GiverRandom(seed, round, iteration, static_cast<std::uint32_t>(giver)) {}

  // The draws of one observer forming its views after an iteration: the counters of the agent's
  // giving with the top bit of the agent's word set. Agent indices stay far below it, so the two
  // never share a counter.
  static constexpr GiverRandom ForObserver(std::uint64_t seed, int round, int iteration,
                                           int observer) {
    return GiverRandom(seed, round, iteration,
                       ObserverStream | static_cast<std::uint32_t>(observer));
  }
  static constexpr std::uint32_t ObserverStream = 0x80000000u;

  constexpr std::uint32_t NextWord() {
    if (used_ == 4) {
      words_ = Philox4x32(counter_, key_);
      ++counter_[0];
      used_ = 0;
    }
    return words_[used_++];
  }

  // Uniform integer in 0..n-1 for 1 <= n < 2^32: the high word of word x n, drawn again while the
  // low word falls below 2^32 mod n.
  constexpr int UniformInt(int n) {
    const auto range = static_cast<std::uint32_t>(n);
    std::uint64_t m = std::uint64_t{NextWord()} * range;
    if (static_cast<std::uint32_t>(m) < range) {
      const std::uint32_t threshold = (0u - range) % range;
      while (static_cast<std::uint32_t>(m) < threshold) m = std::uint64_t{NextWord()} * range;
    }
    return static_cast<int>(m >> 32);
  }

  // Uniform real in [0, 1): the first word is the high half of a 64-bit number, the second its
  // low half, and the top 53 bits of it scaled by 2^-53.
  constexpr double UniformReal() {
    const std::uint64_t high = NextWord();
    const std::uint64_t bits = (high << 32) | NextWord();
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
  }

 private:
  constexpr GiverRandom(std::uint64_t seed, int round, int iteration, std::uint32_t agentWord)
      : key_{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)},
        counter_{0u, agentWord, static_cast<std::uint32_t>(iteration),
                 static_cast<std::uint32_t>(round)} {}

  PhiloxKey key_;
  PhiloxCounter counter_;
  PhiloxCounter words_{};
  int used_ = 4;  // words of the current block taken; 4: the next word opens a block
};

}  // namespace zantrel
