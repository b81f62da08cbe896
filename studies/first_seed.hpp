#pragma once

#include <cstdint>
#include <functional>

namespace zantrel::studies {

// The first seed of `runs` consecutive seeds S..S+runs-1, drawn from `draw` until all of them fit
// in 64 bits. Every fitting start is equally likely. Where the draws come from (the system's
// entropy source, a test's sequence) is the caller's choice.
std::uint64_t FirstSeedThatFits(int runs, const std::function<std::uint64_t()>& draw);

}  // namespace zantrel::studies
