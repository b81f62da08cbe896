#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zantrel::studies {

// How the points of a study take their seeds from its first seed S.
// - common: run i of every point has seed S + i, so that points differ only by their settings
//   and compare run by run (paired); the rule of batches, grids and sweeps unless told.
// - independent: run i of a point of seed group g has seed S + g x 2^32 + i, so that no point
//   shares a seed with another of another group (a point has fewer than 2^31 runs) and the
//   points' outcomes are independent, as statistics over points take them; the rule of invasion
//   studies and designs unless told. A point's group is the point itself, or for a Saltelli
//   design its base point, whose points stay paired so that their differences are.
// Point 0 has the same seeds under both.
enum class SeedRule { Common, Independent };
inline constexpr std::uint64_t SeedGroupStride = std::uint64_t{1} << 32;

// `common` or `independent`. Throws StudyError naming them and `option`.
SeedRule ParseSeedRule(std::string_view text, const std::string& option);
std::string SeedRuleName(SeedRule rule);

// The seed of run `run` of a point of seed group `group`.
constexpr std::uint64_t SeedOfRun(SeedRule rule, std::uint64_t first, std::int64_t group,
                                  std::int64_t run) {
  const auto offset = rule == SeedRule::Independent
                          ? static_cast<std::uint64_t>(group) * SeedGroupStride
                          : std::uint64_t{0};
  return first + offset + static_cast<std::uint64_t>(run);
}

// How many consecutive seeds from the first a study of `groups` seed groups of `runs` runs each
// spans, its last seed included: runs, or (groups - 1) x 2^32 + runs.
std::uint64_t SeedSpan(SeedRule rule, std::int64_t groups, std::int64_t runs);

// The first seed of `span` consecutive seeds S..S+span-1, drawn from `draw` until all of them
// fit in 64 bits. Every fitting start is equally likely. Where the draws come from (the system's
// entropy source, a test's sequence) is the caller's choice.
std::uint64_t FirstSeedThatFits(std::uint64_t span, const std::function<std::uint64_t()>& draw);

// Refuses a first seed whose `runs` consecutive seeds go past the largest 64-bit seed. The
// message names the seed and the runs as `seedName` and `runsName` (--seed, --runs). Throws
// StudyError.
void CheckSeedRange(std::uint64_t seed, std::int64_t runs, const std::string& seedName,
                    const std::string& runsName);
// The same for a study of `groups` seed groups under `rule`, whose span may go past it where its
// runs alone would not.
void CheckSeedSpan(std::uint64_t seed, SeedRule rule, std::int64_t groups, std::int64_t runs,
                   const std::string& seedName, const std::string& runsName);

}  // namespace zantrel::studies
