#include "first_seed.hpp"

#include <limits>

#include "study_error.hpp"

namespace zantrel::studies {

std::uint64_t FirstSeedThatFits(std::int64_t runs, const std::function<std::uint64_t()>& draw) {
  const std::uint64_t lastStart =
      std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(runs - 1);
  // Drawing again rather than folding a large draw into range keeps the start uniform; with at
  // most 2^31 runs a second draw is needed less than once in 2^33 batches.
  for (;;) {
    const std::uint64_t seed = draw();
    if (seed <= lastStart) return seed;
  }
}

void CheckSeedRange(std::uint64_t seed, std::int64_t runs, const std::string& seedName,
                    const std::string& runsName) {
  const auto lastOffset = static_cast<std::uint64_t>(runs - 1);
  if (seed > std::numeric_limits<std::uint64_t>::max() - lastOffset) {
    throw StudyError(seedName + " " + std::to_string(seed) + " with " + runsName + " " +
                     std::to_string(runs) + " goes past the largest seed " +
                     std::to_string(std::numeric_limits<std::uint64_t>::max()) +
                     ": give a smaller " + seedName + " or fewer " + runsName);
  }
}

}  // namespace zantrel::studies
