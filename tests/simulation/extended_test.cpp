// The extended arithmetic as the model calls it, on whichever implementation the build uses:
// results worked out by hand where the double rounding decides, reading decimal settings, and
// the constant type.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "extended.hpp"
#include "extended_portable.hpp"

namespace zantrel {
namespace {

constexpr std::uint64_t Bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

struct BinaryCase {
  const char* what;
  double (*operation)(double, double);
  double a, b;
  double expected;
  double plain;  // the same operation rounded straight to double, where it differs
};

// Each exact result is worked out in the comment; the 64-bit rounding happens first.
constexpr BinaryCase HandCases[] = {
    // 1 + 2^-52 + 2^-53 - 2^-66: to 1 + 2^-52 + 2^-53 in 64 bits, a tie in double, to even.
    {"sum just below a midpoint", ExtendedAdd, 0x1.0000000000001p0, 0x1.fffp-54,
     0x1.0000000000002p0, 0x1.0000000000001p0},
    // 1 + 2^-53 + 2^-64: a tie in 64 bits, to even, 1 + 2^-53; a tie in double, to even, 1.
    {"sum on a 64-bit tie", ExtendedAdd, 1.0, 0x1.002p-53, 1.0, 0x1.0000000000001p0},
    // The same as a difference.
    {"difference just below a midpoint", ExtendedSubtract, 0x1.0000000000001p0, -0x1.fffp-54,
     0x1.0000000000002p0, 0x1.0000000000001p0},
    // 2^1024 - 2^970 + 2^970: halfway between the largest double and 2^1024; even is 2^1024.
    {"sum rounding to overflow", ExtendedAdd, 0x1.fffffffffffffp1023, 0x1p970,
     std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
    // 2^1024 - 2^970 - 2^957: to 2^1024 - 2^970 in 64 bits (ulp 2^960), the same tie.
    {"sum overflowing through the 64-bit rounding", ExtendedAdd, 0x1.fffffffffffffp1023,
     0x1.fffp969, std::numeric_limits<double>::infinity(), 0x1.fffffffffffffp1023},
    // 2^1024 - 2^970 - 2^960: one 64-bit ulp below the tie, exact, and below it in double.
    {"sum staying finite", ExtendedAdd, 0x1.fffffffffffffp1023, 0x1.ff8p969, 0x1.fffffffffffffp1023,
     0x1.fffffffffffffp1023},
    // 1.5 x 2^-1074: a tie between subnormals, to the even 2^-1073.
    {"quotient on a subnormal tie", ExtendedDivide, 0x1.8p-1022, 0x1p52, 0x1p-1073, 0x1p-1073},
    // (1.5 - 2^-52) x 2^-1074: below the tie.
    {"product just below a subnormal tie", ExtendedMultiply, 0x1.7ffffffffffffp-1, 0x1p-1073,
     0x1p-1074, 0x1p-1074},
    // (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64: a tie in 64 bits, to even.
    {"product on a 64-bit tie", ExtendedMultiply, 0x1.00000001p0, 0x1.00000001p0, 0x1.00000002p0,
     0x1.00000002p0},
    // 10 / 3 = 3.333...: 64 bits 0xd555555555555555 x 2^-62, then to double.
    {"a third of the endowment", ExtendedDivide, 10.0, 3.0, 0x1.aaaaaaaaaaaabp1,
     0x1.aaaaaaaaaaaabp1},
    // x - x is +0, and -0 - +0 is -0.
    {"cancellation", ExtendedSubtract, 2.4, 2.4, 0.0, 0.0},
    {"negative zeros", ExtendedSubtract, -0.0, 0.0, -0.0, -0.0},
};

TEST(ExtendedTest, HandWorkedResultsWithTheirDoubleRounding) {
  for (const BinaryCase& c : HandCases) {
    EXPECT_EQ(Bits(c.operation(c.a, c.b)), Bits(c.expected))
        << c.what << ": " << std::hexfloat << c.operation(c.a, c.b);
  }
  // The plain double sums and differences tell which cases the double rounding decides.
  for (const BinaryCase& c : HandCases) {
    volatile double a = c.a, b = c.b;
    const double plain = c.operation == ExtendedAdd        ? a + b
                         : c.operation == ExtendedSubtract ? a - b
                         : c.operation == ExtendedMultiply ? a * b
                                                           : a / b;
    EXPECT_EQ(Bits(plain), Bits(c.plain)) << c.what;
  }
}

// 1/2^54 + (1 + 2^-27)(1 + 2^-26): the product 1 + 2^-26 + 2^-27 + 2^-53 kept whole puts the
// sum above the midpoint; stored as a double first, the product loses 2^-53 (a tie, to even)
// and the sum stays below it.
TEST(ExtendedTest, MultiplyAddKeepsTheProductInExtendedPrecision) {
  const double sum = 0x1p-54, weight = 0x1.0000002p0, value = 0x1.0000004p0;
  EXPECT_EQ(ExtendedMultiplyAdd(sum, weight, value), 0x1.0000006000001p0);
  EXPECT_EQ(ExtendedAdd(sum, ExtendedMultiply(weight, value)), 0x1.0000006p0);
  // With a zero sum only the product's rounding remains.
  EXPECT_EQ(ExtendedMultiplyAdd(0.0, 2.5, 0.95), 2.375);
  EXPECT_EQ(Bits(ExtendedMultiplyAdd(-0.0, -0.0, 1.0)), Bits(-0.0));
}

// The engine builds tables from these at compile time.
static_assert(ExtendedDivide(10.0, 8) == 1.25);
static_assert(ExtendedAdd(0x1.0000000000001p0, 0x1.fffp-54) == 0x1.0000000000002p0);
static_assert(ExtendedSubtract(10.0, 2.5) == 7.5);
static_assert(ExtendedMultiplyAdd(0x1p-54, 0x1.0000002p0, 0x1.0000004p0) == 0x1.0000006000001p0);
static_assert(ExtendedScale(1.0, *ParseExtended("0.95")) == 0.95);
static_assert(ParseExtended("0.95")->Bits() == ExtendedBits{0x3ffe, 0xf333333333333333});
static_assert(!ParseExtended("0,95"));
static_assert(*ParseExtended("0.95") > 0.95 && *ParseExtended("0.95") <= 1);

// The integer implementation in constant expressions too, whichever one the build uses, and on
// either 128-bit type.
namespace portable = extended_portable;
static_assert(portable::ExtendedDivide(10.0, 8) == 1.25);
static_assert(portable::ExtendedDivide(7.5, 3) == 2.5);
static_assert(portable::ExtendedAdd(0x1.0000000000001p0, 0x1.fffp-54) == 0x1.0000000000002p0);
static_assert(portable::Arithmetic<Uint128Halves>::MultiplyAdd(0x1p-54, 0x1.0000002p0,
                                                               0x1.0000004p0) ==
              0x1.0000006000001p0);
static_assert(portable::ExtendedScale(0x1.ce147ae147ae1p-1, *portable::ParseExtended("0.95")) ==
              0x1.b6f9db22d0e56p-1);

TEST(ExtendedTest, ReadsDecimalSettingsToTheNearestExtendedNumber) {
  struct Case {
    const char* text;
    ExtendedBits bits;
  };
  const Case cases[] = {
      // 0.95 x 2^64 = 0xf333333333333333.33..: rounded down.
      {"0.95", {0x3ffe, 0xf333333333333333}},
      // 0.8 x 2^64 = 0xcccccccccccccccc.cc..: rounded up.
      {"0.8", {0x3ffe, 0xcccccccccccccccd}},
      {"1", {0x3fff, 0x8000000000000000}},
      {"0", {0x0000, 0}},
      {"0.000e+999999", {0x0000, 0}},
      {"0.5", {0x3ffe, 0x8000000000000000}},
      {".5", {0x3ffe, 0x8000000000000000}},
      {"5.e-1", {0x3ffe, 0x8000000000000000}},
      {"0005.000E-1", {0x3ffe, 0x8000000000000000}},
      {"2.5", {0x4000, 0xa000000000000000}},
      // The largest finite number, 0xffffffffffffffff x 2^16320, and one rounding to infinity.
      {"1.18973149535723176502e4932", {0x7ffe, 0xffffffffffffffff}},
      {"1.2e4932", {0x7fff, 0x8000000000000000}},
      {"1e999999999999999999999", {0x7fff, 0x8000000000000000}},
      // The smallest subnormal, 2^-16445 = 3.6452e-4951; half of it rounds to zero (even).
      {"3.6452e-4951", {0x0000, 1}},
      {"1.8e-4951", {0x0000, 0}},
      {"1e-999999999999999999999", {0x0000, 0}},
      // The smallest normal number, 2^-16382.
      {"3.36210314311209350626e-4932", {0x0001, 0x8000000000000000}},
  };
  for (const Case& c : cases) {
    const std::optional<Extended> x = ParseExtended(c.text);
    ASSERT_TRUE(x) << c.text;
    EXPECT_EQ(x->Bits(), c.bits) << c.text;
  }
}

TEST(ExtendedTest, RejectsAnythingButPlainDecimals) {
  const char* const rejected[] = {
      "",      "+",     "-",   ".",   "+.",    "e5",    ".e5",    "1e",    "1e+", "1e-",
      "-1",    "+1",    "-0",  "--1", "0x1p3", "inf",   "nan",    " 1",    "1 ",  "1..2",
      "1.2.3", "1e5.5", "1,5", "1f",  "1e 5",  "1_000", "0.95\n", "1e+-5", "1d5", "١"};
  for (const char* text : rejected) EXPECT_FALSE(ParseExtended(text)) << '"' << text << '"';
}

TEST(ExtendedTest, ConstantsFromDoublesAreExact) {
  struct Case {
    double x;
    ExtendedBits bits;
  };
  const Case cases[] = {
      {1.0, {0x3fff, 0x8000000000000000}},
      {-0.0, {0x8000, 0}},
      {0.95, {0x3ffe, 0xf333333333333000}},
      {0x1p-1074, {0x3bcd, 0x8000000000000000}},  // a double subnormal is normal here
      {0x1.8p-1070, {0x3bd1, 0xc000000000000000}},
      {-std::numeric_limits<double>::infinity(), {0xffff, 0x8000000000000000}},
  };
  for (const Case& c : cases) {
    const Extended x = Extended::FromDouble(c.x);
    EXPECT_EQ(x.Bits(), c.bits) << c.x;
    EXPECT_EQ(Bits(x.ToDouble()), Bits(c.x)) << c.x;
  }
  EXPECT_TRUE(
      std::isnan(Extended::FromDouble(std::numeric_limits<double>::quiet_NaN()).ToDouble()));
}

TEST(ExtendedTest, ConstantsCompareByValueAndPrintExactly) {
  EXPECT_EQ(*ParseExtended("0.5"), Extended::FromDouble(0.5));
  EXPECT_EQ(*ParseExtended("0"), Extended::FromDouble(-0.0));
  EXPECT_NE(*ParseExtended("0.95"), Extended::FromDouble(0.95));
  const Extended nan = Extended::FromDouble(std::numeric_limits<double>::quiet_NaN());
  EXPECT_NE(nan, nan);
  EXPECT_FALSE(nan < *ParseExtended("1") || nan >= *ParseExtended("1"));

  // 0.95 and 0.8 in double are 4.4e-17 below and above them, in extended 1.1e-20 below and
  // 1.8e-20 above.
  const Extended discount = *ParseExtended("0.95");
  EXPECT_GT(discount, 0.95);
  EXPECT_GT(discount, Extended::FromDouble(0.95));
  EXPECT_LT(*ParseExtended("0.8"), 0.8);
  EXPECT_GT(discount, *ParseExtended("0.8"));
  EXPECT_LE(discount, 1);
  EXPECT_GT(*ParseExtended("1.0000000000000000001"), 1);
  EXPECT_EQ(*ParseExtended("1e-2"), *ParseExtended("0.01"));
  // Signs and magnitudes: negative below zero below subnormal below normal below infinity.
  const Extended ordered[] = {Extended::FromDouble(-std::numeric_limits<double>::infinity()),
                              Extended::FromDouble(-2.5),
                              Extended::FromDouble(-0x1p-1074),
                              *ParseExtended("0"),
                              *ParseExtended("3.6452e-4951"),
                              *ParseExtended("3.36210314311209350626e-4932"),
                              Extended::FromDouble(0x1p-1074),
                              discount,
                              *ParseExtended("1e4932"),
                              *ParseExtended("1e5000")};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_LT(ordered[i], ordered[i + 1]) << i;
    EXPECT_GT(ordered[i + 1], ordered[i]) << i;
    EXPECT_NE(ordered[i], ordered[i + 1]) << i;
  }

  EXPECT_EQ(ToString(*ParseExtended("0.95")), "0xf333333333333333p-64");
  EXPECT_EQ(ToString(Extended::FromDouble(-2.5)), "-0xa000000000000000p-62");
  EXPECT_EQ(ToString(*ParseExtended("3.6452e-4951")), "0x0000000000000001p-16445");
  EXPECT_EQ(ToString(Extended::FromDouble(-0.0)), "-0");
  EXPECT_EQ(ToString(*ParseExtended("1e5000")), "inf");
  EXPECT_EQ(ToString(Extended::FromDouble(-std::numeric_limits<double>::quiet_NaN())),
            "-nan(0xc000000000000000)");
}

// w x factor with the factor's 64 bits.
TEST(ExtendedTest, ScalingUsesTheExtendedFactor) {
  const Extended discount = *ParseExtended("0.95");
  EXPECT_EQ(ExtendedScale(1.0, discount), 0.95);
  EXPECT_EQ(ExtendedScale(0.0, discount), 0.0);
  EXPECT_EQ(ExtendedScale(20.0, *ParseExtended("0.8")), 16.0);
  EXPECT_EQ(ExtendedScale(3.0, *ParseExtended("1")), 3.0);
  EXPECT_EQ(Bits(ExtendedScale(-3.0, *ParseExtended("0"))), Bits(-0.0));
  EXPECT_EQ(ExtendedScale(3.0, Extended::FromDouble(-0.5)), -1.5);
  // The third weight, 0.95^2 rounded, times 0.95: with the factor's 64 bits the product rounds
  // up, with the double 0.95 down (worked out in exact rational arithmetic).
  EXPECT_EQ(ExtendedScale(0x1.ce147ae147ae1p-1, discount), 0x1.b6f9db22d0e56p-1);
  EXPECT_EQ(ExtendedMultiply(0x1.ce147ae147ae1p-1, 0.95), 0x1.b6f9db22d0e55p-1);
  // A factor beyond the double range still gives the product where it is in range: scaling w
  // by a power of two scales the result alike.
  const Extended huge = *ParseExtended("1e400");
  const double product = ExtendedScale(0x1p-1000, huge);  // 9.33e98
  EXPECT_GT(product, 9e98);
  EXPECT_LT(product, 1e99);
  EXPECT_EQ(product, ExtendedScale(0x1p-900, huge) * 0x1p-100);
  EXPECT_EQ(ExtendedScale(0x1p1000, *ParseExtended("1e-4000")), 0.0);
  EXPECT_EQ(ExtendedScale(0x1p-100, huge), std::numeric_limits<double>::infinity());
}

// The build picks the implementation that CMake, asking the compiler about long double, expects.
TEST(ExtendedTest, TheBuildUsesTheExpectedImplementation) {
  std::printf("extended arithmetic: %s\n", ExtendedImplementation);
  EXPECT_STREQ(ExtendedImplementation, ZANTREL_EXPECTED_EXTENDED);
}

}  // namespace
}  // namespace zantrel
