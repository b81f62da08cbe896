#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zantrel::studies {

// How a sweep chooses its points: the grid of the listed values, or a design that samples the
// intervals of the varied settings.
enum class DesignKind {
  Grid,            // every combination of the values given
  LatinHypercube,  // "lhs:N": N points, each interval cut into N strata, one point in each
  Sobol,           // "sobol:N": the first N points of the Sobol sequence
  Saltelli,        // "saltelli:N": N base points, N x (k + 2) in all, for sensitivity indices
};

struct SamplingDesign {
  DesignKind Kind = DesignKind::Grid;
  std::int64_t Size = 0;              // N
  std::optional<std::uint64_t> Seed;  // what draws a design's points; required for one
};

// `lhs:N`, `sobol:N` or `saltelli:N`, N a whole number from 1 (2 for saltelli, whose intervals
// need two base points). Throws StudyError naming the forms.
SamplingDesign ParseSamplingDesign(std::string_view text);
// The design as ParseSamplingDesign reads it ("grid" for the grid).
std::string SamplingDesignText(const SamplingDesign& design);

// The settings a design can vary over an interval: the numeric ones, and the round limit.
bool IsIntervalName(std::string_view name);
// Those of them that take whole numbers: they are drawn over the integers of their interval.
bool IsWholeName(std::string_view name);
// What those names are, for messages.
std::string IntervalNames();

// Checks FROM:TO as the interval of a design over the setting `name`, one of IsIntervalName: two
// values the setting takes on its own (whole numbers for a whole-number setting), FROM < TO.
// Throws StudyError saying what is wrong, for the caller to name the interval.
void CheckInterval(std::string_view name, std::string_view from, std::string_view to);

// The value of setting `name` at `unit` (in [0, 1)) of its interval, as a decimal text that the
// settings read back to exactly the value used: FROM + (TO - FROM) x unit as the shortest text
// of that double; for a whole-number setting the integer FROM + floor(unit x (TO - FROM + 1)).
std::string IntervalValue(std::string_view name, std::string_view from, std::string_view to,
                          double unit);

// How many points the design has over `settings` varied settings. Throws StudyError when that
// is more than `limit`, or a Saltelli design needs more dimensions than the sequence has.
std::int64_t SampledPointCount(const SamplingDesign& design, std::size_t settings,
                               std::int64_t limit);

// Coordinate `setting` (in [0, 1)) of point `point` of the design over `settings` settings,
// computed from the point's index alone. The Sobol points are digitally shifted by the seed
// (a random xor of each coordinate's bits, which keeps the sequence's strata); the Latin
// hypercube permutes each setting's strata by a keyed bijection of the point index, and
// places the point in its stratum by a hash: counter-based, nothing kept.
double UnitCoordinate(const SamplingDesign& design, std::size_t settings, std::int64_t point,
                      std::size_t setting);

// Where point `point` of a Saltelli design over `settings` settings stands: base point Base of
// matrix Matrix, 0 for A, 1..k for A with column Matrix - 1 taken from B, k + 1 for B. The
// points of one base come together: A, A_B^1, ..., A_B^k, B.
struct SaltelliPlace {
  std::int64_t Base = 0;
  std::size_t Matrix = 0;
};
SaltelliPlace SaltelliPlaceOf(std::int64_t point, std::size_t settings);

// The Latin hypercube's permutation of 0..count-1 under `key`, at `index`: a bijection, so each
// stratum is taken once.
std::uint64_t KeyedPermutation(std::uint64_t index, std::uint64_t count, std::uint64_t key);

}  // namespace zantrel::studies
