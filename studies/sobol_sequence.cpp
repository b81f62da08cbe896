#include "sobol_sequence.hpp"

#include <array>

namespace zantrel::studies {

namespace {

// One row of Joe and Kuo's table: the degree s of the primitive polynomial, its inner
// coefficients a as bits, and the initial direction numbers m_1 .. m_s.
struct Primitive {
  int Degree;
  unsigned Coefficients;
  std::array<std::uint32_t, 7> Initial;
};

// Dimensions 2 to 21 of new-joe-kuo-6.21201.
constexpr std::array<Primitive, SobolDimensions - 1> Table = {{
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

using Directions = std::array<std::uint32_t, SobolBits>;

// The direction numbers v_1 .. v_32 of each dimension, scaled to 32 bits, by the recurrence of
// Bratley and Fox as Joe and Kuo state it.
constexpr std::array<Directions, SobolDimensions> MakeDirections() {
  std::array<Directions, SobolDimensions> all{};
  for (int bit = 0; bit < SobolBits; ++bit) all[0][bit] = std::uint32_t{1} << (SobolBits - 1 - bit);
  for (int d = 1; d < SobolDimensions; ++d) {
    const Primitive& p = Table[d - 1];
    Directions& v = all[d];
    for (int bit = 0; bit < SobolBits; ++bit) {
      if (bit < p.Degree) {
        v[bit] = p.Initial[bit] << (SobolBits - 1 - bit);
        continue;
      }
      std::uint32_t next = v[bit - p.Degree] ^ (v[bit - p.Degree] >> p.Degree);
      for (int k = 1; k < p.Degree; ++k) {
        if ((p.Coefficients >> (p.Degree - 1 - k)) & 1U) next ^= v[bit - k];
      }
      v[bit] = next;
    }
  }
  return all;
}

constexpr auto AllDirections = MakeDirections();

}  // namespace

std::uint32_t SobolBitsOf(std::uint64_t index, int dimension) {
  // Gray-code order: point i is the sum (xor) of the direction numbers of the bits of i ^ (i/2),
  // the point the generator reaches by changing one bit per step.
  std::uint64_t gray = index ^ (index >> 1);
  const Directions& v = AllDirections[static_cast<std::size_t>(dimension)];
  std::uint32_t x = 0;
  for (int bit = 0; gray != 0 && bit < SobolBits; ++bit, gray >>= 1) {
    if (gray & 1U) x ^= v[static_cast<std::size_t>(bit)];
  }
  return x;
}

double SobolCoordinate(std::uint64_t index, int dimension) {
  return static_cast<double>(SobolBitsOf(index, dimension)) * 0x1p-32;
}

}  // namespace zantrel::studies
