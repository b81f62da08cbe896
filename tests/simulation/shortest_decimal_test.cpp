#include "shortest_decimal.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zantrel {
namespace {

std::string ToChars(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  EXPECT_EQ(error, std::errc{});
  return std::string(buffer, end);
}

// The text that builds without floating-point to_chars write must be the one the others write:
// the settings' texts appear in run summaries and study CSVs.
TEST(ShortestDecimalText, WritesWhatToCharsWrites) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                0.1,
                                0.015,
                                2.0,
                                3.7,
                                0.95,
                                100.0,
                                1e21,
                                1e22,
                                123456789012345678.0,
                                1e-5,
                                1e-7,
                                0.0001,
                                5e-324,
                                2.2250738585072014e-308,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                9007199254740993.0,
                                0.30000000000000004};
  // Powers of two, where the doubles below lie closer than those above.
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    values.push_back(std::ldexp(1.0, exponent));
  }
  std::mt19937_64 bits(20261216);
  for (int i = 0; i < 200000; ++i) {
    const double value = std::bit_cast<double>(bits());
    if (!std::isnan(value)) values.push_back(value);
  }
  // Short decimals, as settings are typed.
  std::mt19937_64 numbers(7);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(static_cast<double>(numbers() % 100000) / 1000.0);
  }
  int differing = 0;
  for (const double value : values) {
    const std::string expected = ToChars(value);
    const std::string written = ShortestDecimalText(value);
    if (written != expected && ++differing <= 10) {
      ADD_FAILURE() << "for " << expected << " written " << written;
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace zantrel
