#pragma once

// The table the Sobol generator is built from, apart so that its tests can check every row.

#include <array>
#include <cstdint>

namespace zantrel::studies {

// The dimensions of the Sobol sequence: the first, the van der Corput sequence in base 2, and one
// for each row of the table below.
inline constexpr int SobolDimensions = 21;

// One row of Joe and Kuo's table: the degree s of the primitive polynomial, its inner
// coefficients a as bits, and the initial direction numbers m_1 .. m_s.
struct SobolPrimitive {
  int Degree;
  unsigned Coefficients;
  std::array<std::uint32_t, 7> Initial;
};

// Dimensions 2 to 21 of new-joe-kuo-6.21201.
inline constexpr std::array<SobolPrimitive, SobolDimensions - 1> SobolTable = {{
    {1, 0, {1}},
    {2, 1, {1, 3}},
    {3, 1, {1, 3, 1}},
    {3, 2, {1, 1, 1}},
    {4, 1, {1, 1, 3, 3}},
    {4, 4, {1, 3, 5, 13}},
    {5, 2, {1, 1, 5, 5, 17}},
    {5, 4, {1, 1, 5, 5, 5}},
    {5, 7, {1, 1, 7, 11, 19}},
    {5, 11, {1, 1, 5, 1, 1}},
    {5, 13, {1, 1, 1, 3, 11}},
    {5, 14, {1, 3, 5, 5, 31}},
    {6, 1, {1, 3, 3, 9, 7, 49}},
    {6, 13, {1, 1, 1, 15, 21, 21}},
    {6, 16, {1, 3, 1, 13, 27, 49}},
    {6, 19, {1, 1, 1, 15, 7, 5}},
    {6, 22, {1, 3, 1, 15, 13, 25}},
    {6, 25, {1, 1, 5, 5, 19, 61}},
    {7, 1, {1, 3, 7, 11, 23, 15, 103}},
    {7, 4, {1, 3, 7, 13, 13, 15, 69}},
}};

}  // namespace zantrel::studies
