// The integer implementation of the extended arithmetic against the x87's own, operation by
// operation and bit by bit, over millions of operands; and the 128-bit integers built from
// 64-bit halves against the compiler's unsigned __int128. Runs where long double is the x87
// format, whichever implementation the build itself uses.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "extended_cases.hpp"
#include "extended_native.hpp"
#include "extended_portable.hpp"
#include "wide_integer.hpp"

namespace zantrel {
namespace {

using extended_cases::FromBits;
using extended_cases::Operands;
using extended_cases::ToBits;
namespace native = extended_native;
namespace portable = extended_portable;

// Three million triples, each through all five operations: a few seconds in all.
constexpr std::uint64_t DefaultTriples = 3'000'000;

enum Operation { Add, Subtract, Multiply, Divide, MultiplyAdd, OperationCount };
constexpr const char* OperationNames[] = {"add", "subtract", "multiply", "divide", "multiply-add"};

// The significant bits of s + t, for |t| at most half an ulp of s and both normal: the tie
// cases of the 64-bit rounding are the exact results of 65 bits.
int SignificantBits(double s, double t) {
  if (t == 0.0) return 0;
  int leading = std::ilogb(s);
  if ((ToBits(s) & 0x000fffffffffffffULL) == 0 && std::signbit(s) != std::signbit(t)) --leading;
  const int lowest = std::ilogb(t) - 52 + std::countr_zero(ToBits(t) | (1ULL << 52));
  return leading - lowest + 1;
}

struct Tally {
  std::uint64_t Compared = 0;
  std::uint64_t Mismatches = 0;
  std::uint64_t DoubleRounding = 0;  // finite results that differ from the plain double operation
  std::uint64_t Ties = 0;            // exact results on a tie of the 64-bit rounding
  std::uint64_t Subnormal = 0;       // nonzero results below 2^-1022
};

class Differential {
 public:
  // Compares one result; `direct` is the same operation in plain double arithmetic, or NaN
  // where there is none.
  void Check(Operation op, const Operands& in, double expected, double actual, double direct,
             int exactBits = 0) {
    Tally& tally = tallies_[op];
    ++tally.Compared;
    const bool signalling = extended_cases::IsSignallingNaN(in.A) ||
                            extended_cases::IsSignallingNaN(in.B) ||
                            extended_cases::IsSignallingNaN(in.C);
    const bool same = signalling ? std::isnan(expected) == std::isnan(actual) &&
                                       (std::isnan(expected) || ToBits(expected) == ToBits(actual))
                                 : ToBits(expected) == ToBits(actual);
    if (!same) {
      ++tally.Mismatches;
      ReportMismatch(op, in, expected, actual);
    }
    if (std::isfinite(expected) && !std::isnan(direct) && ToBits(expected) != ToBits(direct)) {
      ++tally.DoubleRounding;
    }
    if (exactBits == 65) ++tally.Ties;
    if (expected != 0.0 && std::fabs(expected) < 0x1p-1022) ++tally.Subnormal;
  }

  const Tally& operator[](Operation op) const { return tallies_[op]; }

  void Report(const std::string& title) const {
    std::printf("%s\n", title.c_str());
    for (int op = 0; op < OperationCount; ++op) {
      const Tally& t = tallies_[op];
      std::printf(
          "  %-12s %11llu compared, %llu differ; %llu double-rounding cases, %llu ties at "
          "64 bits, %llu subnormal results\n",
          OperationNames[op], static_cast<unsigned long long>(t.Compared),
          static_cast<unsigned long long>(t.Mismatches),
          static_cast<unsigned long long>(t.DoubleRounding),
          static_cast<unsigned long long>(t.Ties), static_cast<unsigned long long>(t.Subnormal));
    }
  }

 private:
  void ReportMismatch(Operation op, const Operands& in, double expected, double actual) {
    if (++failures_ > 20) return;
    ADD_FAILURE() << OperationNames[op] << " of a=" << std::hexfloat << in.A << " b=" << in.B
                  << " c=" << in.C << ": expected " << expected << ", got " << actual;
  }

  Tally tallies_[OperationCount];
  int failures_ = 0;
};

// The rounding error of s = a + b in double, exact while s is normal (TwoSum).
double SumError(double a, double b, double s) {
  const double bPart = s - a;
  return (a - (s - bPart)) + (b - bPart);
}

// All five operations on one triple, native against portable on the integer type W.
template <class W>
void CompareAll(Differential& d, const Operands& in) {
  using P = portable::Arithmetic<W>;
  const double a = in.A, b = in.B, c = in.C;

  const double sum = native::ExtendedAdd(a, b);
  d.Check(Add, in, sum, P::Add(a, b), a + b,
          std::isnormal(a + b) ? SignificantBits(a + b, SumError(a, b, a + b)) : 0);
  const double difference = native::ExtendedSubtract(a, b);
  d.Check(Subtract, in, difference, P::Subtract(a, b), a - b,
          std::isnormal(a - b) ? SignificantBits(a - b, SumError(a, -b, a - b)) : 0);
  const double product = a * b;
  d.Check(Multiply, in, native::ExtendedMultiply(a, b), P::Multiply(a, b), product,
          std::isnormal(product) && std::fabs(product) > 0x1p-960
              ? SignificantBits(product, std::fma(a, b, -product))
              : 0);
  d.Check(Divide, in, native::ExtendedDivide(a, b), P::Divide(a, b), a / b);
  // For the multiply-add, the "plain" operation is the one with the product stored as a double
  // first: it differs where keeping 64 bits of the product matters.
  d.Check(MultiplyAdd, in, native::ExtendedMultiplyAdd(c, a, b), P::MultiplyAdd(c, a, b),
          native::ExtendedAdd(c, native::ExtendedMultiply(a, b)));
}

TEST(ExtendedDifferentialTest, IntegerArithmeticMatchesTheX87OnMillionsOfOperands) {
  const std::uint64_t triples = extended_cases::OperandCount(DefaultTriples);
  extended_cases::OperandStream stream(20260101);
  Differential d;
  for (std::uint64_t k = 0; k < triples; ++k) CompareAll<Uint128>(d, stream.Next());
  d.Report("random operands, " + std::to_string(triples) + " triples:");

  for (int op = 0; op < OperationCount; ++op) {
    EXPECT_EQ(d[Operation(op)].Mismatches, 0u) << OperationNames[op];
  }
  // The stream reaches the cases that tell a correct implementation from a near miss: results
  // that rounding straight to double gets wrong, exact ties of the first rounding, and
  // subnormal results. With three million triples each occurs hundreds of times at least
  // (quotients near a midpoint come from random operands only, one in a few thousand).
  const std::uint64_t minimum = triples / 10000;
  for (int op = 0; op < OperationCount; ++op) {
    EXPECT_GT(d[Operation(op)].DoubleRounding, minimum) << OperationNames[op];
    EXPECT_GT(d[Operation(op)].Subnormal, minimum) << OperationNames[op];
  }
  for (Operation op : {Add, Subtract, Multiply}) {
    EXPECT_GT(d[op].Ties, minimum) << OperationNames[op];
  }
}

// The model's own numbers: every pair of thresholds, gift amounts and multiples of the unit
// gifts; each gift amount over every count up to 10000; and the iteration weights, the
// successive products with the extended 0.95, against every gift.
TEST(ExtendedDifferentialTest, IntegerArithmeticMatchesTheX87OnTheModelsNumbers) {
  const std::vector<double> numbers = extended_cases::ModelNumbers();
  Differential d;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    for (std::size_t j = 0; j < numbers.size(); ++j) {
      CompareAll<Uint128>(d, {numbers[i], numbers[j], numbers[(i * 7 + j) % numbers.size()]});
    }
  }
  for (const double amount : {2.5, 5.0, 7.5, 10.0, 0.3125, 0.625, 0.9375, 1.25}) {
    for (int n = 1; n <= 10000; ++n) CompareAll<Uint128>(d, {amount, double(n), amount / n});
  }

  const native::Extended nativeDiscount = *native::ParseExtended("0.95");
  const portable::Extended portableDiscount = *portable::ParseExtended("0.95");
  ASSERT_EQ(nativeDiscount.Bits(), portableDiscount.Bits());
  double weight = 1.0, payoff = 0.0;
  for (int iteration = 1; iteration <= 300; ++iteration) {
    for (const double received : numbers) {
      CompareAll<Uint128>(d, {weight, received, payoff});
      CompareAll<Uint128>(d, {received, weight, received});
    }
    payoff = native::ExtendedMultiplyAdd(payoff, weight, 20.0);
    const double next = native::ExtendedScale(weight, nativeDiscount);
    ASSERT_EQ(ToBits(portable::ExtendedScale(weight, portableDiscount)), ToBits(next))
        << "weight " << iteration;
    weight = next;
  }
  d.Report("the model's numbers:");
  for (int op = 0; op < OperationCount; ++op) {
    EXPECT_EQ(d[Operation(op)].Mismatches, 0u) << OperationNames[op];
  }
}

TEST(ExtendedDifferentialTest, IntegerArithmeticMatchesTheX87OnSpecialValues) {
  const std::vector<double> specials = extended_cases::SpecialNumbers();
  Differential d;
  for (const double a : specials) {
    for (const double b : specials) {
      for (const double c : specials) CompareAll<Uint128>(d, {a, b, c});
    }
  }
  for (int op = 0; op < OperationCount; ++op) {
    EXPECT_EQ(d[Operation(op)].Mismatches, 0u) << OperationNames[op];
  }
}

// w x factor for factors read from text, taken from doubles, and at the ends of the extended
// range, where the product overflows or underflows the extended format itself.
TEST(ExtendedDifferentialTest, ScalingByAnExtendedFactorMatchesTheX87) {
  extended_cases::OperandStream stream(7);
  std::vector<std::string> texts = extended_cases::DecimalSettings();
  for (int k = 0; k < 2000; ++k) texts.push_back(stream.Decimal());
  std::vector<std::pair<native::Extended, portable::Extended>> factors;
  for (const std::string& text : texts) {
    factors.emplace_back(*native::ParseExtended(text), *portable::ParseExtended(text));
  }
  for (const double x : extended_cases::SpecialNumbers()) {
    factors.emplace_back(native::Extended::FromDouble(x), portable::Extended::FromDouble(x));
  }
  std::uint64_t compared = 0, mismatches = 0;
  const std::uint64_t perFactor = extended_cases::OperandCount(DefaultTriples) / 3000;
  for (const auto& pair : factors) {
    const native::Extended& n = pair.first;
    const portable::Extended& p = pair.second;
    ASSERT_EQ(n.Bits(), p.Bits());
    auto check = [&](double w) {
      const double expected = native::ExtendedScale(w, n), actual = portable::ExtendedScale(w, p);
      ++compared;
      const bool same = ToBits(expected) == ToBits(actual) ||
                        (extended_cases::IsSignallingNaN(w) && std::isnan(actual));
      if (!same && ++mismatches <= 20) {
        ADD_FAILURE() << std::hexfloat << w << " x " << ToString(p.Bits()) << ": expected "
                      << expected << ", got " << actual;
      }
    };
    for (const double w : extended_cases::SpecialNumbers()) check(w);
    for (std::uint64_t k = 0; k < perFactor; ++k) {
      const Operands o = stream.Next();
      check(o.A);
      check(o.B);
    }
  }
  std::printf("scaling: %llu products with %zu factors compared, %llu differ\n",
              static_cast<unsigned long long>(compared), factors.size(),
              static_cast<unsigned long long>(mismatches));
  EXPECT_EQ(mismatches, 0u);
}

// Converting an extended constant back to double goes through the same rounding twice.
TEST(ExtendedDifferentialTest, ExtendedConstantsConvertToTheSameDoubles) {
  extended_cases::OperandStream stream(11);
  const std::uint64_t count = extended_cases::OperandCount(DefaultTriples) / 1000;
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::string text = stream.Decimal();
    const double expected = native::ParseExtended(text)->ToDouble();
    EXPECT_EQ(ToBits(portable::ParseExtended(text)->ToDouble()), ToBits(expected)) << text;
  }
}

#if defined(ZANTREL_HAS_BUILTIN_UINT128)

TEST(WideIntegerTest, HalvesMultiplyAndDivideLikeTheBuiltin) {
  extended_cases::OperandStream stream(3);
  const std::uint64_t edges[] = {0,
                                 1,
                                 2,
                                 0xffffffffULL,
                                 0x100000000ULL,
                                 0x8000000000000000ULL,
                                 0xffffffffffffffffULL,
                                 0xfffffffffffffffeULL};
  std::vector<std::uint64_t> values(std::begin(edges), std::end(edges));
  for (int k = 0; k < 200000; ++k) values.push_back(stream.Bits() >> stream.Uniform(0, 63));

  for (std::size_t k = 0; k + 1 < values.size(); ++k) {
    const std::uint64_t a = values[k], b = values[k + 1];
    const BuiltinUint128 builtin = MultiplyWide<BuiltinUint128>(a, b);
    const Uint128Halves halves = MultiplyWide<Uint128Halves>(a, b);
    ASSERT_EQ(HighWord(halves), HighWord(builtin)) << a << " x " << b;
    ASSERT_EQ(LowWord(halves), LowWord(builtin)) << a << " x " << b;
    // The product by a factor below 2^32, as the bounded random integers take it, from halves.
    const auto narrow = static_cast<std::uint32_t>(b);
    const BuiltinUint128 wide = MultiplyWide<BuiltinUint128>(a, narrow);
    const BuiltinUint128 split = MultiplyNarrow<BuiltinUint128, true>(a, narrow);
    const Uint128Halves splitHalves = MultiplyNarrow<Uint128Halves, true>(a, narrow);
    ASSERT_TRUE(split == wide && HighWord(splitHalves) == HighWord(wide) &&
                LowWord(splitHalves) == LowWord(wide))
        << a << " x " << narrow;
    if (b == 0) continue;
    // A dividend whose high word is below the divisor, as the division requires.
    const std::uint64_t high = a % b;
    std::uint64_t builtinRemainder = 0, halvesRemainder = 0;
    const std::uint64_t q1 =
        DivideWide<BuiltinUint128>(MakeWide<BuiltinUint128>(high, a ^ b), b, builtinRemainder);
    const std::uint64_t q2 =
        DivideWide<Uint128Halves>(MakeWide<Uint128Halves>(high, a ^ b), b, halvesRemainder);
    ASSERT_EQ(q2, q1) << high << ":" << (a ^ b) << " / " << b;
    ASSERT_EQ(halvesRemainder, builtinRemainder) << high << ":" << (a ^ b) << " / " << b;
  }
}

TEST(WideIntegerTest, HalvesShiftAddAndCompareLikeTheBuiltin) {
  extended_cases::OperandStream stream(5);
  for (int k = 0; k < 100000; ++k) {
    const std::uint64_t h1 = stream.Bits(), l1 = stream.Bits(), h2 = stream.Bits() >> 1,
                        l2 = stream.Bits();
    const BuiltinUint128 x = MakeWide<BuiltinUint128>(h1, l1), y = MakeWide<BuiltinUint128>(h2, l2);
    const Uint128Halves u = MakeWide<Uint128Halves>(h1, l1), v = MakeWide<Uint128Halves>(h2, l2);
    const int n = stream.Uniform(0, 127);
    auto same = [](Uint128Halves a, BuiltinUint128 b) {
      return HighWord(a) == HighWord(b) && LowWord(a) == LowWord(b);
    };
    ASSERT_TRUE(same(u + v, x + y));
    ASSERT_TRUE(same(u - v, x - y));
    ASSERT_TRUE(same(v - u, y - x));
    ASSERT_TRUE(same(u << n, x << n)) << n;
    ASSERT_TRUE(same(u >> n, x >> n)) << n;
    ASSERT_EQ(u < v, x < y);
    ASSERT_EQ(CountLeadingZeros(u >> n), CountLeadingZeros(x >> n));
  }
}

// The whole portable arithmetic on the halves, against the same on the builtin.
TEST(WideIntegerTest, ArithmeticOnHalvesMatchesArithmeticOnTheBuiltin) {
  const std::uint64_t triples = extended_cases::OperandCount(DefaultTriples) / 3;
  extended_cases::OperandStream stream(99);
  using OnHalves = portable::Arithmetic<Uint128Halves>;
  using OnBuiltin = portable::Arithmetic<BuiltinUint128>;
  std::uint64_t mismatches = 0;
  for (std::uint64_t k = 0; k < triples; ++k) {
    const Operands o = stream.Next();
    const double pairs[][2] = {
        {OnHalves::Add(o.A, o.B), OnBuiltin::Add(o.A, o.B)},
        {OnHalves::Subtract(o.A, o.B), OnBuiltin::Subtract(o.A, o.B)},
        {OnHalves::Multiply(o.A, o.B), OnBuiltin::Multiply(o.A, o.B)},
        {OnHalves::Divide(o.A, o.B), OnBuiltin::Divide(o.A, o.B)},
        {OnHalves::MultiplyAdd(o.C, o.A, o.B), OnBuiltin::MultiplyAdd(o.C, o.A, o.B)}};
    for (int op = 0; op < OperationCount; ++op) {
      if (ToBits(pairs[op][0]) != ToBits(pairs[op][1]) && ++mismatches <= 20) {
        ADD_FAILURE() << OperationNames[op] << std::hexfloat << " of " << o.A << ", " << o.B << ", "
                      << o.C << ": " << pairs[op][0] << " on halves, " << pairs[op][1]
                      << " on the builtin";
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

#endif

}  // namespace
}  // namespace zantrel
