#include "first_seed.hpp"

#include <limits>

namespace zantrel::studies {

std::uint64_t FirstSeedThatFits(int runs, const std::function<std::uint64_t()>& draw) {
  const std::uint64_t lastStart =
      std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(runs - 1);
  // Drawing again rather than folding a large draw into range keeps the start uniform; with at
  // most 2^31 runs a second draw is needed less than once in 2^33 batches.
  for (;;) {
    const std::uint64_t seed = draw();
    if (seed <= lastStart) return seed;
  }
}

}  // namespace zantrel::studies
