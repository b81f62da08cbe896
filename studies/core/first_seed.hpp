#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zantrel::studies {

// The first seed of `runs` consecutive seeds S..S+runs-1, drawn from `draw` until all of them fit
// in 64 bits. Every fitting start is equally likely. Where the draws come from (the system's
// entropy source, a test's sequence) is the caller's choice.
std::uint64_t FirstSeedThatFits(std::int64_t runs, const std::function<std::uint64_t()>& draw);

// Refuses a first seed whose `runs` consecutive seeds go past the largest 64-bit seed. The
// message names the seed and the runs as `seedName` and `runsName` (--seed, --runs). Throws
// StudyError.
void CheckSeedRange(std::uint64_t seed, std::int64_t runs, const std::string& seedName,
                    const std::string& runsName);

}  // namespace zantrel::studies
