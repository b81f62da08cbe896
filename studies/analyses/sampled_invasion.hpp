#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "invasion_design.hpp"
#include "invasion_table.hpp"
#include "summary_table.hpp"

namespace zantrel::studies {

// Who invades whom from sampled rounds. A pair a < b is sampled at every count k = 1..N-1 of b;
// the means of a mix's rounds' chances are T+(k) and T-(k) of the birth-death chain, and
// rho(a -> b) and rho(b -> a) follow from them (FixationOfChain). Each interval is the
// nearest-rank 2.5th and 97.5th percentile over resamples that draw, for every mix, as many of
// its rounds as it has, with replacement; the stationary shares are taken over the same
// resamples. A mix's rounds are taken in the order of their seeds, and each resample of a mix
// draws from a counter-based source of its own, keyed by the seed below, the resample, k and
// the pair: the same rows give the same intervals whatever the order they come in, on every
// platform.
inline constexpr int SampledResamples = 1000;
inline constexpr std::uint64_t SampledBootstrapSeed = 1;

// The mixes of the points, in their order, when they are a study of sampled rounds: each one's
// settings a mix of InvasionMixOf, no mix twice, all of the same agents and all other settings
// alike, and at least one point with sampled rounds.
std::optional<std::vector<InvasionMix>> SampledMixesOf(const std::vector<PointSummary>& points);

// A warning when counts of mutants hold a single sampled round each (`single` of `mixes`): a
// bootstrap over one round cannot see how rounds spread, so the intervals of their pairs come
// out too narrow, of one point where every count has one. None when no count has one.
std::vector<std::string> SingleRoundWarnings(std::uint64_t single, std::uint64_t mixes);
std::vector<std::string> SingleRoundWarningsOf(const std::vector<PointSummary>& points);

// The table of these points and their mixes: a row for each direction of every pair, the
// lower id's resident first; the small-mutation limit once every pair has every mix.
InvasionTableData SampledInvasionTableOf(const std::vector<PointSummary>& points,
                                         const std::vector<InvasionMix>& mixes);

}  // namespace zantrel::studies
