/*
 * Turns seed rules into text and back, and keeps a study's seeds within 64 bits. SeedSpan gives
 * the width of the seeds a study covers; FirstSeedThatFits draws a start that leaves room for that
 * width, while the two checks refuse a given start that does not. All compare by subtracting from
 * the largest seed, because adding to the seed could wrap round to a small number and pass.
 */
#include "first_seed.hpp"

#include <limits>

#include "study_error.hpp"

namespace zantrel::studies {

namespace {

constexpr std::uint64_t LargestSeed = std::numeric_limits<std::uint64_t>::max();

}  // namespace

SeedRule ParseSeedRule(std::string_view text, const std::string& option) {
  if (text == "common") return SeedRule::Common;
  if (text == "independent") return SeedRule::Independent;
  throw StudyError(option + " \"" + std::string(text) +
                   "\": use common (the same seeds at every point, compared run by run) or "
                   "independent (every point its own seeds)");
}

std::string SeedRuleName(SeedRule rule) {
  return rule == SeedRule::Independent ? "independent" : "common";
}

std::uint64_t SeedSpan(SeedRule rule, std::int64_t groups, std::int64_t runs) {
  // Only the last group's offset counts, as its runs end the span: 3 independent groups of 100
  // runs span 2 x 2^32 + 100 = 8589934692 seeds.
  const std::uint64_t ofGroups = rule == SeedRule::Independent && groups > 1
                                     ? static_cast<std::uint64_t>(groups - 1) * SeedGroupStride
                                     : 0;
  return ofGroups + static_cast<std::uint64_t>(runs);
}

std::uint64_t FirstSeedThatFits(std::uint64_t span, const std::function<std::uint64_t()>& draw) {
  // The span must be at least 1, since 0 would wrap in span - 1. A span of 1 allows every seed.
  const std::uint64_t lastStart = LargestSeed - (span - 1);
  // Drawing again rather than folding a large draw into range keeps the start uniform; a batch's
  // at most 2^31 runs need a second draw less than once in 2^33 batches, and a study of a
  // million independent points about once in 2^12.
  for (;;) {
    const std::uint64_t seed = draw();
    if (seed <= lastStart) return seed;
  }
}

void CheckSeedRange(std::uint64_t seed, std::int64_t runs, const std::string& seedName,
                    const std::string& runsName) {
  // Expects at least one run. With 10 runs the offset is 9, and the largest seed accepted is
  // 18446744073709551606.
  const auto lastOffset = static_cast<std::uint64_t>(runs - 1);
  if (seed > LargestSeed - lastOffset) {
    throw StudyError(seedName + " " + std::to_string(seed) + " with " + runsName + " " +
                     std::to_string(runs) + " goes past the largest seed " +
                     std::to_string(LargestSeed) + ": give a smaller " + seedName + " or fewer " +
                     runsName);
  }
}

void CheckSeedSpan(std::uint64_t seed, SeedRule rule, std::int64_t groups, std::int64_t runs,
                   const std::string& seedName, const std::string& runsName) {
  // Checked first so that a seed too large for the runs alone gets the simpler message. The check
  // below can then fail only for independent seeds over several groups, since otherwise the span
  // equals the runs.
  CheckSeedRange(seed, runs, seedName, runsName);
  const std::uint64_t span = SeedSpan(rule, groups, runs);
  if (seed > LargestSeed - (span - 1)) {
    throw StudyError(seedName + " " + std::to_string(seed) + " with seeds=independent over " +
                     std::to_string(groups) + " points of " + std::to_string(runs) +
                     " runs goes past the largest seed " + std::to_string(LargestSeed) +
                     " (a point's seeds begin 2^32 after the one before): give a " + seedName +
                     " of at most " + std::to_string(LargestSeed - (span - 1)));
  }
}

}  // namespace zantrel::studies
