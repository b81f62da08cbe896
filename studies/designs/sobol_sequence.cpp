#include "sobol_sequence.hpp"

#include <array>

namespace zantrel::studies {

namespace {

using Directions = std::array<std::uint32_t, SobolBits>;

// The direction numbers v_1 .. v_32 of each dimension, scaled to 32 bits, by the recurrence of
// Bratley and Fox as Joe and Kuo state it.
constexpr std::array<Directions, SobolDimensions> MakeDirections() {
  std::array<Directions, SobolDimensions> all{};
  for (int bit = 0; bit < SobolBits; ++bit) all[0][bit] = std::uint32_t{1} << (SobolBits - 1 - bit);
  for (int d = 1; d < SobolDimensions; ++d) {
    const SobolPrimitive& p = SobolTable[d - 1];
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
