#pragma once

#include <cstdint>

#include "sobol_table.hpp"

namespace zantrel::studies {

// The Sobol sequence in the dimensions that Joe and Kuo's table new-joe-kuo-6.21201 gives (their
// 2008 direction numbers; the first dimension is the van der Corput sequence in base 2), in the
// Gray-code order in which their generator and the published first points list it. Point i is
// computed from i alone, so that any point of a long sequence costs the same; SobolDimensions
// (sobol_table.hpp) of them.
// Points 0 .. 2^32 - 1 are distinct.
inline constexpr int SobolBits = 32;

// Coordinate `dimension` (0 <= dimension < SobolDimensions) of point `index` as an integer of
// SobolBits bits: the coordinate is this / 2^32.
std::uint32_t SobolBitsOf(std::uint64_t index, int dimension);

// The same as a number in [0, 1).
double SobolCoordinate(std::uint64_t index, int dimension);

}  // namespace zantrel::studies
