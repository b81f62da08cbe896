// The Sobol generator's typed-in table, row by row: a wrong digit in it gives points that look
// random enough and are no longer the published sequence, so each row is checked for what it
// must be, and every pair of dimensions for the strata that the table's numbers were chosen for.
#include "sobol_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "sobol_sequence.hpp"

namespace zantrel::studies {
namespace {

// The polynomial x^s + a_1 x^(s-1) + ... + a_(s-1) x + 1 over GF(2) as bits, a_1 the highest
// of the inner coefficients as the generator reads them.
std::uint32_t PolynomialOf(const SobolPrimitive& row) {
  return (std::uint32_t{1} << row.Degree) | (row.Coefficients << 1) | 1U;
}

// The order of x modulo the polynomial: the least k > 0 with x^k = 1 (0 if none up to 2^s).
std::uint32_t OrderOfX(std::uint32_t polynomial, int degree) {
  std::uint32_t power = 1;
  for (std::uint32_t k = 1; k <= (std::uint32_t{1} << degree); ++k) {
    power <<= 1;
    if (power >> degree) power ^= polynomial;
    if (power == 1) return k;
  }
  return 0;
}

TEST(SobolTableTest, EveryRowIsAPrimitivePolynomialWithValidInitialNumbers) {
  for (std::size_t row = 0; row < SobolTable.size(); ++row) {
    const SobolPrimitive& p = SobolTable[row];
    SCOPED_TRACE("dimension " + std::to_string(row + 2));
    ASSERT_GE(p.Degree, 1);
    ASSERT_LE(p.Degree, static_cast<int>(p.Initial.size()));
    EXPECT_LT(p.Coefficients, 1U << (p.Degree - 1));
    // Primitive: x generates the whole multiplicative group of GF(2^s).
    EXPECT_EQ(OrderOfX(PolynomialOf(p), p.Degree), (1U << p.Degree) - 1);
    // m_i odd and below 2^i; none past the degree.
    for (int i = 1; i <= static_cast<int>(p.Initial.size()); ++i) {
      const std::uint32_t m = p.Initial[static_cast<std::size_t>(i - 1)];
      if (i <= p.Degree) {
        EXPECT_EQ(m % 2, 1U) << "m_" << i;
        EXPECT_LT(m, 1U << i) << "m_" << i;
      } else {
        EXPECT_EQ(m, 0U) << "m_" << i;
      }
    }
    // Each polynomial once, in the table's order: by degree, then by a.
    if (row > 0) {
      const SobolPrimitive& before = SobolTable[row - 1];
      EXPECT_LT(std::tie(before.Degree, before.Coefficients), std::tie(p.Degree, p.Coefficients));
    }
  }
}

// The least t for which the first 2^m points of two dimensions form a (t, m, 2)-net: every dyadic
// box of area 2^(t-m) holds 2^t of them.
int NetQuality(int first, int second, int m) {
  const std::uint64_t count = std::uint64_t{1} << m;
  for (int t = 0; t < m; ++t) {
    bool net = true;
    for (int wide = 0; net && wide <= m - t; ++wide) {
      std::vector<std::uint32_t> inBox(std::size_t{1} << (m - t), 0);
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t x = wide == 0 ? 0 : SobolBitsOf(i, first) >> (32 - wide);
        const std::uint32_t y = wide == m - t ? 0 : SobolBitsOf(i, second) >> (32 - (m - t - wide));
        ++inBox[(x << (m - t - wide)) | y];
      }
      for (const std::uint32_t held : inBox) net = net && held == (1U << t);
    }
    if (net) return t;
  }
  return m;
}

TEST(SobolTableTest, EveryPairOfDimensionsIsANetOfSmallQuality) {
  // Joe and Kuo chose the initial numbers for the quality of the two-dimensional projections.
  // The worst t over all pairs, measured on the table as published, for m = 1 .. 10. Any odd
  // m_i below 2^i gives a valid sequence, so a wrong one may still keep within these bounds;
  // the sum of t over all pairs and m, measured on the same table, is moved by it (by 1 to 20
  // for the wrong digits tried).
  constexpr int worst[] = {0, 1, 2, 3, 4, 4, 5, 5, 5, 5};
  int total = 0;
  for (int m = 1; m <= 10; ++m) {
    for (int first = 0; first < SobolDimensions; ++first) {
      for (int second = first + 1; second < SobolDimensions; ++second) {
        const int t = NetQuality(first, second, m);
        total += t;
        EXPECT_LE(t, worst[m - 1])
            << "m " << m << " dimensions " << first + 1 << " and " << second + 1;
      }
    }
  }
  EXPECT_EQ(total, 2955);
}

}  // namespace
}  // namespace zantrel::studies
