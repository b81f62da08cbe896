/*
 * Turns a sampling design such as lhs:256 into setting values. The text is parsed into a kind and
 * a size, each interval is checked, the number of points is bounded, and then every point and
 * setting pair gets a coordinate in [0, 1) that IntervalValue maps onto the interval. A coordinate
 * depends only on the design, its seed, the number of settings, the point and the setting. No
 * state is kept between calls, so points can be formed in any order and still come out the same.
 */
#include "design_points.hpp"

#include <array>
#include <cmath>

#include "model_settings.hpp"
#include "number_text.hpp"
#include "sobol_sequence.hpp"
#include "study_error.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {

namespace {

// IntervalValue gives each integer of an interval an equal share for these names, and interpolates
// for the continuous ones below.
constexpr std::array<std::string_view, 4> WholeNames = {"agents", "iterations", "selection",
                                                        "rounds"};
constexpr std::array<std::string_view, 7> ContinuousNames = {
    "discount", "benefit", "mutation", "error", "beta", "observation", "assessment_error"};

// SplitMix64's finalizer: every bit of the output depends on every bit of the input.
std::uint64_t Mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A number in [0, 1) from the top 53 bits.
double UnitOf(std::uint64_t bits) {
  // Dropping 11 bits leaves 53, which a double holds exactly, so the largest result is 1 - 2^-53
  // and nothing rounds up to 1.
  return static_cast<double>(bits >> 11) * 0x1p-53;
}

// Keys of independent streams, one per setting and use.
std::uint64_t StreamKey(std::uint64_t seed, std::uint64_t stream) {
  // Seed and stream are mixed before the XOR because raw small numbers would often cancel to the
  // same key for different pairs.
  return Mix(Mix(seed) ^ Mix(stream + 0x5bd1e995ULL));
}

// Cuts [0, 1) into count equal strata and gives each point its own by a keyed permutation, so
// every setting visits each stratum once. The even stream orders the strata and the odd one places
// the point inside: with count 4, stratum 2 and within 0.5 the result is 2.5 / 4 = 0.625.
double LatinCoordinate(std::uint64_t seed, std::int64_t count, std::int64_t point,
                       std::size_t setting) {
  const std::uint64_t key = StreamKey(seed, 2 * setting);
  const std::uint64_t stratum =
      KeyedPermutation(static_cast<std::uint64_t>(point), static_cast<std::uint64_t>(count), key);
  const double within =
      UnitOf(Mix(StreamKey(seed, 2 * setting + 1) ^ static_cast<std::uint64_t>(point)));
  const double unit = (static_cast<double>(stratum) + within) / static_cast<double>(count);
  // In the last stratum the sum can round up to count, which would give exactly 1 and leave the
  // half-open range.
  return unit < 1.0 ? unit : std::nextafter(1.0, 0.0);
}

// XORs all points of a dimension with one seed-dependent 32-bit shift, which randomizes the
// sequence but keeps its even spread. A 32-bit integer times 2^-32 is exact in a double and stays
// below 1.
double ShiftedSobol(std::uint64_t seed, std::int64_t index, int dimension) {
  const auto shift = static_cast<std::uint32_t>(StreamKey(seed, 1000 + dimension) >> 32);
  return static_cast<double>(SobolBitsOf(static_cast<std::uint64_t>(index), dimension) ^ shift) *
         0x1p-32;
}

bool IsIn(std::string_view name, const auto& names) {
  for (const std::string_view known : names) {
    if (known == name) return true;
  }
  return false;
}

}  // namespace

SamplingDesign ParseSamplingDesign(std::string_view text) {
  const auto colon = text.find(':');
  const std::string_view kind = text.substr(0, colon);
  const std::string size =
      colon == std::string_view::npos ? "" : std::string(text.substr(colon + 1));
  SamplingDesign design;
  if (kind == "lhs") {
    design.Kind = DesignKind::LatinHypercube;
  } else if (kind == "sobol") {
    design.Kind = DesignKind::Sobol;
  } else if (kind == "saltelli") {
    design.Kind = DesignKind::Saltelli;
  } else {
    throw StudyError("--design " + Quoted(text) +
                     ": use lhs:N (a Latin hypercube), sobol:N (Sobol points) or saltelli:N (N "
                     "base points for sensitivity indices)");
  }
  std::int64_t count = 0;
  const std::int64_t least = design.Kind == DesignKind::Saltelli ? 2 : 1;
  if (!ParseWhole(size, count) || count < least) {
    throw StudyError("--design " + Quoted(text) + ": N must be a whole number from " +
                     std::to_string(least) + ", as in " + std::string(kind) + ":256");
  }
  // Seed is left as it was constructed; UnitCoordinate reads an absent one as 0.
  design.Size = count;
  return design;
}

std::string SamplingDesignText(const SamplingDesign& design) {
  switch (design.Kind) {
    case DesignKind::Grid:
      return "grid";
    case DesignKind::LatinHypercube:
      return "lhs:" + std::to_string(design.Size);
    case DesignKind::Sobol:
      return "sobol:" + std::to_string(design.Size);
    case DesignKind::Saltelli:
      return "saltelli:" + std::to_string(design.Size);
  }
  return {};
}

bool IsIntervalName(std::string_view name) {
  return IsIn(name, WholeNames) || IsIn(name, ContinuousNames);
}

bool IsWholeName(std::string_view name) {
  return IsIn(name, WholeNames);
}

std::string IntervalNames() {
  std::string names;
  for (const std::string_view name : ContinuousNames) names += std::string(name) + ", ";
  for (const std::string_view name : WholeNames) names += std::string(name) + ", ";
  // Drops the final comma and space.
  names.resize(names.size() - 2);
  return names;
}

void CheckInterval(std::string_view name, std::string_view from, std::string_view to) {
  // Each end is a value the setting takes on its own, so that no point of the interval, however
  // many are drawn, is one the setting refuses.
  for (const std::string_view end : {from, to}) {
    try {
      // The round count is checked by ParsePositive rather than through ModelSettings, which
      // handles the other names.
      if (name == "rounds") {
        ParsePositive(std::string(end), "rounds");
      } else {
        ModelSettings settings;
        SetSetting(settings, name, end);
      }
    } catch (const SettingError& error) {
      throw StudyError(error.what());
    }
  }
  if (IsWholeName(name)) {
    std::int64_t low = 0, high = 0;
    if (!ParseWhole(from, low) || !ParseWhole(to, high)) {
      throw StudyError(std::string(name) + " takes whole numbers: give FROM:TO as two of them");
    }
    if (low >= high) throw StudyError("FROM must be below TO");
    return;
  }
  const auto low = ParseDecimal(from);
  const auto high = ParseDecimal(to);
  if (!low || !high || !std::isfinite(*low) || !std::isfinite(*high)) {
    throw StudyError("FROM and TO must be decimal numbers");
  }
  if (!(*low < *high)) throw StudyError("FROM must be below TO");
}

// Expects an interval that CheckInterval accepted: the parse results are used here without another
// check.
std::string IntervalValue(std::string_view name, std::string_view from, std::string_view to,
                          double unit) {
  if (IsWholeName(name)) {
    std::int64_t low = 0, high = 0;
    ParseWhole(from, low);
    ParseWhole(to, high);
    const auto span = static_cast<double>(high - low + 1);
    // For 10 to 13 the span is 4, so unit 0.6 gives floor(2.4) = 2 and the value 12. The minimum
    // keeps the result at or below high when a very wide span rounds up as a double.
    const auto offset = std::min(static_cast<std::int64_t>(std::floor(unit * span)), high - low);
    return std::to_string(low + offset);
  }
  const double low = *ParseDecimal(from);
  const double high = *ParseDecimal(to);
  return DecimalText(low + (high - low) * unit);
}

std::int64_t SampledPointCount(const SamplingDesign& design, std::size_t settings,
                               std::int64_t limit) {
  const auto k = static_cast<std::int64_t>(settings);
  if (design.Kind == DesignKind::Sobol && k > SobolDimensions) {
    throw StudyError("--design sobol: at most " + std::to_string(SobolDimensions) +
                     " settings can be varied");
  }
  // Each setting needs two Sobol dimensions here, one for matrix A and one for matrix B.
  if (design.Kind == DesignKind::Saltelli && 2 * k > SobolDimensions) {
    throw StudyError("--design saltelli: at most " + std::to_string(SobolDimensions / 2) +
                     " settings can be varied");
  }
  // A Saltelli base point expands into A, B and one mixed row per setting, so 256 base points with
  // 3 settings make 256 x 5 = 1280 points.
  const std::int64_t each = design.Kind == DesignKind::Saltelli ? k + 2 : 1;
  // Dividing the limit instead of multiplying the size keeps a huge N from overflowing before it
  // is refused.
  if (design.Size > limit / each) {
    throw StudyError("--design " + SamplingDesignText(design) + " has more than " +
                     std::to_string(limit) + " points" +
                     (each > 1 ? " (N x (k + 2) with k = " + std::to_string(k) + ")" : "") +
                     ": give a smaller N");
  }
  return design.Size * each;
}

double UnitCoordinate(const SamplingDesign& design, std::size_t settings, std::int64_t point,
                      std::size_t setting) {
  const std::uint64_t seed = design.Seed.value_or(0);
  switch (design.Kind) {
    case DesignKind::LatinHypercube:
      return LatinCoordinate(seed, design.Size, point, setting);
    case DesignKind::Sobol:
      return ShiftedSobol(seed, point, static_cast<int>(setting));
    case DesignKind::Saltelli: {
      const SaltelliPlace place = SaltelliPlaceOf(point, settings);
      // Matrix 0 is A, matrix settings + 1 is B, and matrix m between them is A with setting m - 1
      // taken from B. With 3 settings, point 7 has base 1 and matrix 2, so setting 1 reads
      // dimension 4 while settings 0 and 2 read their own dimensions.
      const bool fromB = place.Matrix == settings + 1 || place.Matrix == setting + 1;
      return ShiftedSobol(seed, place.Base, static_cast<int>(fromB ? settings + setting : setting));
    }
    case DesignKind::Grid:
      break;
  }
  return 0.0;
}

SaltelliPlace SaltelliPlaceOf(std::int64_t point, std::size_t settings) {
  const auto block = static_cast<std::int64_t>(settings) + 2;
  return {point / block, static_cast<std::size_t>(point % block)};
}

// Needs index below count. Walking a bijection from such an index must come back below count, at
// the latest at the index itself, and two indices never share a result. For count 10 the network
// works on 4 bits, and values 10 to 15 are sent round again.
std::uint64_t KeyedPermutation(std::uint64_t index, std::uint64_t count, std::uint64_t key) {
  // A Feistel network on the smallest even number of bits that holds count - 1, walked until it
  // lands below count: a bijection of 0..2^bits-1, so of 0..count-1, and as 2^bits < 4 x count
  // it takes under four steps on average.
  int bits = 2;
  while (bits < 64 && (std::uint64_t{1} << bits) < count) bits += 2;
  const int half = bits / 2;
  const std::uint64_t mask = (std::uint64_t{1} << half) - 1;
  std::uint64_t value = index;
  do {
    std::uint64_t left = value >> half;
    std::uint64_t right = value & mask;
    for (std::uint64_t round = 0; round < 6; ++round) {
      // Each round can be undone whatever Mix returns, as right is carried over unchanged, and
      // that keeps the whole a bijection. The round number sits in the top byte, clear of right's
      // at most 32 bits, so the rounds differ.
      const std::uint64_t next = left ^ (Mix(key ^ Mix(right + (round << 56))) & mask);
      left = right;
      right = next;
    }
    value = (left << half) | right;
  } while (value >= count);
  return value;
}

}  // namespace zantrel::studies
