#pragma once

#include <cstdint>
#include <functional>

namespace zantrel::cli {

// A seed from the operating system's entropy source. Runs started at the same moment, on one
// machine or many, get unrelated seeds, which a clock cannot promise. Throws std::runtime_error
// when the source cannot be read.
std::uint64_t SeedFromSystem();

// The first seed of `runs` consecutive seeds S..S+runs-1, drawn from `draw` until all of them fit
// in 64 bits. Every fitting start is equally likely.
std::uint64_t FirstSeedThatFits(int runs, const std::function<std::uint64_t()>& draw);

}  // namespace zantrel::cli
