// The extended arithmetic against MPFR as an independent reference: each operation exactly
// rounded to 64 bits (MPFR at precision 64, round to nearest even), then to double; decimal text
// read at precision 64 with the x87's exponent range and subnormals. Checks both the
// implementation this build uses and the integer one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// mpfr.h declares its intmax_t functions only after <stdint.h>.
#include <mpfr.h>
#include <stdint.h>

#include "extended.hpp"
#include "extended_cases.hpp"
#include "extended_portable.hpp"
#if defined(ZANTREL_X87_LONG_DOUBLE)
#include "extended_native.hpp"
#endif

namespace zantrel {
namespace {

using extended_cases::Operands;
using extended_cases::ToBits;

// MPFR costs some fifteen times what the x87 does per operation: a fifteenth of the
// differential test's triples (ZANTREL_EXTENDED_OPERANDS, default three million), and a
// thousandth as many random decimals.
constexpr std::uint64_t DifferentialTriples = 3'000'000;

// An MPFR number that frees itself.
class Mpfr {
 public:
  explicit Mpfr(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
  ~Mpfr() { mpfr_clear(value_); }
  Mpfr(const Mpfr&) = delete;
  Mpfr& operator=(const Mpfr&) = delete;
  mpfr_ptr operator*() { return value_; }

 private:
  mpfr_t value_;
};

enum Operation { Add, Subtract, Multiply, Divide, MultiplyAdd, OperationCount };
constexpr const char* OperationNames[] = {"add", "subtract", "multiply", "divide", "multiply-add"};

// What the x87 gives, worked out with MPFR. `ties` counts exact results on a tie of the 64-bit
// rounding: exact in 65 bits but not in 64.
class Reference {
 public:
  Reference() : a_(53), b_(53), c_(53), product_(64), result_(64), wide_(65) {}

  double Compute(Operation op, const Operands& in, bool& tie) {
    mpfr_set_d(*a_, in.A, MPFR_RNDN);
    mpfr_set_d(*b_, in.B, MPFR_RNDN);
    mpfr_set_d(*c_, in.C, MPFR_RNDN);
    int inexact = 0, inexactWide = 0;
    switch (op) {
      case Add:
        inexact = mpfr_add(*result_, *a_, *b_, MPFR_RNDN);
        inexactWide = mpfr_add(*wide_, *a_, *b_, MPFR_RNDN);
        break;
      case Subtract:
        inexact = mpfr_sub(*result_, *a_, *b_, MPFR_RNDN);
        inexactWide = mpfr_sub(*wide_, *a_, *b_, MPFR_RNDN);
        break;
      case Multiply:
        inexact = mpfr_mul(*result_, *a_, *b_, MPFR_RNDN);
        inexactWide = mpfr_mul(*wide_, *a_, *b_, MPFR_RNDN);
        break;
      case Divide:
        inexact = mpfr_div(*result_, *a_, *b_, MPFR_RNDN);
        inexactWide = 1;
        break;
      default:
        mpfr_mul(*product_, *a_, *b_, MPFR_RNDN);
        inexact = mpfr_add(*result_, *c_, *product_, MPFR_RNDN);
        inexactWide = mpfr_add(*wide_, *c_, *product_, MPFR_RNDN);
        break;
    }
    tie = inexact != 0 && inexactWide == 0;
    return mpfr_get_d(*result_, MPFR_RNDN);
  }

 private:
  Mpfr a_, b_, c_, product_, result_, wide_;
};

struct Implementation {
  const char* Name;
  double (*Operations[OperationCount])(const Operands&);
};

template <class Add, class Sub, class Mul, class Div, class Fma>
Implementation MakeImplementation(const char* name) {
  return {name,
          {[](const Operands& o) { return Add{}(o.A, o.B); },
           [](const Operands& o) { return Sub{}(o.A, o.B); },
           [](const Operands& o) { return Mul{}(o.A, o.B); },
           [](const Operands& o) { return Div{}(o.A, o.B); },
           [](const Operands& o) { return Fma{}(o.C, o.A, o.B); }}};
}

const std::vector<Implementation>& Implementations() {
  struct ActiveAdd {
    double operator()(double a, double b) const { return ExtendedAdd(a, b); }
  };
  struct ActiveSubtract {
    double operator()(double a, double b) const { return ExtendedSubtract(a, b); }
  };
  struct ActiveMultiply {
    double operator()(double a, double b) const { return ExtendedMultiply(a, b); }
  };
  struct ActiveDivide {
    double operator()(double a, double b) const { return ExtendedDivide(a, b); }
  };
  struct ActiveMultiplyAdd {
    double operator()(double s, double w, double v) const { return ExtendedMultiplyAdd(s, w, v); }
  };
  using P = extended_portable::Arithmetic<Uint128>;
  struct PortableAdd {
    double operator()(double a, double b) const { return P::Add(a, b); }
  };
  struct PortableSubtract {
    double operator()(double a, double b) const { return P::Subtract(a, b); }
  };
  struct PortableMultiply {
    double operator()(double a, double b) const { return P::Multiply(a, b); }
  };
  struct PortableDivide {
    double operator()(double a, double b) const { return P::Divide(a, b); }
  };
  struct PortableMultiplyAdd {
    double operator()(double s, double w, double v) const { return P::MultiplyAdd(s, w, v); }
  };
  static const std::vector<Implementation> all = {
      MakeImplementation<ActiveAdd, ActiveSubtract, ActiveMultiply, ActiveDivide,
                         ActiveMultiplyAdd>(ExtendedImplementation),
      MakeImplementation<PortableAdd, PortableSubtract, PortableMultiply, PortableDivide,
                         PortableMultiplyAdd>("portable")};
  return all;
}

struct Counts {
  std::uint64_t Compared = 0, Mismatches = 0, Ties = 0, DoubleRounding = 0;
};

// Compares every implementation with MPFR on finite operands.
void CompareWithMpfr(const std::vector<Operands>& operands, Counts (&counts)[OperationCount]) {
  Reference reference;
  int reported = 0;
  for (const Operands& in : operands) {
    if (!std::isfinite(in.A) || !std::isfinite(in.B) || !std::isfinite(in.C)) continue;
    // The same operations rounded once, straight to double.
    const double direct[] = {in.A + in.B, in.A - in.B, in.A * in.B, in.A / in.B,
                             std::fma(in.A, in.B, in.C)};
    for (int op = 0; op < OperationCount; ++op) {
      bool tie = false;
      const double expected = reference.Compute(Operation(op), in, tie);
      Counts& count = counts[op];
      count.Ties += tie ? 1 : 0;
      if (std::isfinite(expected) && !std::isnan(direct[op]) &&
          ToBits(expected) != ToBits(direct[op])) {
        ++count.DoubleRounding;
      }
      for (const Implementation& implementation : Implementations()) {
        const double actual = implementation.Operations[op](in);
        ++count.Compared;
        const bool same =
            std::isnan(expected) ? std::isnan(actual) : ToBits(expected) == ToBits(actual);
        if (!same) {
          ++count.Mismatches;
          if (++reported <= 20) {
            ADD_FAILURE() << implementation.Name << " " << OperationNames[op] << std::hexfloat
                          << " of a=" << in.A << " b=" << in.B << " c=" << in.C << ": MPFR gives "
                          << expected << ", got " << actual;
          }
        }
      }
    }
  }
}

TEST(ExtendedMpfrTest, OperationsMatchMpfrAtPrecision64ThenDouble) {
  const std::uint64_t triples = extended_cases::OperandCount(DifferentialTriples) / 15;
  extended_cases::OperandStream stream(424242);
  std::vector<Operands> operands;
  for (std::uint64_t k = 0; k < triples; ++k) operands.push_back(stream.Next());
  const std::vector<double> numbers = extended_cases::ModelNumbers();
  for (std::size_t i = 0; i < numbers.size(); i += 3) {
    for (std::size_t j = 0; j < numbers.size(); ++j) {
      operands.push_back({numbers[i], numbers[j], numbers[(i + j) % numbers.size()]});
    }
  }
  for (int n = 1; n <= 10000; ++n) operands.push_back({10.0, double(n), 0.95});

  Counts counts[OperationCount];
  CompareWithMpfr(operands, counts);
  std::printf("%zu triples against MPFR:\n", operands.size());
  for (int op = 0; op < OperationCount; ++op) {
    std::printf(
        "  %-12s %9llu compared, %llu differ; %llu ties at 64 bits, %llu double-rounding "
        "cases\n",
        OperationNames[op], static_cast<unsigned long long>(counts[op].Compared),
        static_cast<unsigned long long>(counts[op].Mismatches),
        static_cast<unsigned long long>(counts[op].Ties),
        static_cast<unsigned long long>(counts[op].DoubleRounding));
    EXPECT_EQ(counts[op].Mismatches, 0u) << OperationNames[op];
  }
  // MPFR's own count of the hard cases: the operands reach them.
  for (Operation op : {Add, Subtract, Multiply, MultiplyAdd}) {
    EXPECT_GT(counts[op].Ties, triples / 1000) << OperationNames[op];
  }
  for (int op = 0; op < OperationCount; ++op) {
    EXPECT_GT(counts[op].DoubleRounding, triples / 10000) << OperationNames[op];
  }
}

// The x87 format's exponent range in MPFR's terms (a significand in [1/2, 1)), set for as long
// as the object lives.
class ExtendedExponentRange {
 public:
  ExtendedExponentRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(-16444);  // 2^-16445, the smallest subnormal, is 1/2 x 2^-16444
    mpfr_set_emax(16384);
  }
  ~ExtendedExponentRange() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }

 private:
  mpfr_exp_t emin_, emax_;
};

// The x87 fields of an MPFR number of precision 64 within the extended range.
ExtendedBits ToExtendedBits(mpfr_ptr x) {
  const auto sign = static_cast<std::uint16_t>(mpfr_signbit(x) ? 0x8000 : 0);
  if (mpfr_zero_p(x)) return {sign, 0};
  if (mpfr_inf_p(x)) return {static_cast<std::uint16_t>(sign | 0x7fff), 1ULL << 63};
  const long leading = mpfr_get_exp(x) - 1;
  Mpfr scaled(64);
  const bool subnormal = leading < -16382;
  mpfr_mul_2si(*scaled, x, subnormal ? 16445 : 63 - leading, MPFR_RNDN);
  mpfr_abs(*scaled, *scaled, MPFR_RNDN);
  const auto significand = static_cast<std::uint64_t>(mpfr_get_uj(*scaled, MPFR_RNDN));
  return {static_cast<std::uint16_t>(sign | (subnormal ? 0 : leading + 16383)), significand};
}

// Reads text as strtold would, in MPFR: correctly rounded to 64 bits, with subnormals.
ExtendedBits MpfrRead(const std::string& text) {
  ExtendedExponentRange range;
  Mpfr x(64);
  char* end = nullptr;
  const int inexact = mpfr_strtofr(*x, text.c_str(), &end, 10, MPFR_RNDN);
  EXPECT_EQ(*end, '\0') << text;
  mpfr_subnormalize(*x, inexact, MPFR_RNDN);
  return ToExtendedBits(*x);
}

// The exact decimal digits of a number of at most 66 bits that has no more than `digits` of them.
std::string ExactDecimal(mpfr_ptr x, std::size_t count) {
  mpfr_exp_t exponent = 0;
  char* digits = mpfr_get_str(nullptr, &exponent, 10, count, x, MPFR_RNDN);
  std::string text = digits;
  mpfr_free_str(digits);
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  return (negative ? "-0." : "0.") + text + "e" + std::to_string(exponent);
}

// Decimals exactly halfway between two neighbouring extended numbers, and just above and below,
// in the normal and the subnormal range; some with more digits than the reader keeps.
std::vector<std::string> HalfwayDecimals() {
  extended_cases::OperandStream stream(17);
  std::vector<std::string> texts;
  Mpfr half(66);
  for (int k = 0; k < 600; ++k) {
    const std::uint64_t significand = stream.Bits() | (1ULL << 63);
    const bool subnormal = k % 20 == 0;
    // (2 x significand + 1) x 2^(exponent - 64): halfway above significand x 2^(exponent - 63).
    const long exponent = subnormal ? -16382 : stream.Uniform(-300, 300);
    mpfr_set_uj(*half, subnormal ? significand >> stream.Uniform(1, 62) : significand, MPFR_RNDN);
    mpfr_mul_2ui(*half, *half, 1, MPFR_RNDN);
    mpfr_add_ui(*half, *half, 1, MPFR_RNDN);
    mpfr_mul_2si(*half, *half, exponent - 64, MPFR_RNDN);
    const std::string exact = ExactDecimal(*half, subnormal ? 12000 : 500);
    const std::size_t e = exact.find('e');
    const std::string digits = exact.substr(0, e), power = exact.substr(e);
    texts.push_back(exact);
    texts.push_back(digits + "00000000000000000001" + power);  // just above
    std::string below = digits;
    for (std::size_t i = below.size(); i-- > 0;) {  // the last digit less one, then nines
      if (below[i] == '.') continue;
      if (below[i] != '0') {
        --below[i];
        break;
      }
      below[i] = '9';
    }
    texts.push_back(below + "99999999" + power);
    if (subnormal) {
      // Past the digit limit: only whether a nonzero digit follows may count.
      texts.push_back(digits + std::string(300, '0') + power);
      texts.push_back(digits + std::string(300, '0') + "1" + power);
    }
  }
  return texts;
}

TEST(ExtendedMpfrTest, DecimalsReadAsMpfrReadsThemAtPrecision64) {
  std::vector<std::string> texts = extended_cases::DecimalSettings();
  extended_cases::OperandStream stream(23);
  const std::uint64_t count = extended_cases::OperandCount(DifferentialTriples) / 1000;
  for (std::uint64_t k = 0; k < count; ++k) texts.push_back(stream.Decimal());
  for (const std::string& halfway : HalfwayDecimals()) texts.push_back(halfway);

  int mismatches = 0;
  for (const std::string& text : texts) {
    const ExtendedBits expected = MpfrRead(text);
    const std::optional<Extended> active = ParseExtended(text);
    const std::optional<extended_portable::Extended> portable =
        extended_portable::ParseExtended(text);
    ASSERT_TRUE(active && portable) << text;
    if (active->Bits() != expected || portable->Bits() != expected) {
      if (++mismatches <= 20) {
        ADD_FAILURE() << text.substr(0, 80) << (text.size() > 80 ? "..." : "") << ": MPFR reads "
                      << expected << ", got " << active->Bits() << " and " << portable->Bits();
      }
    }
  }
  std::printf("%zu decimals read, %d differ from MPFR\n", texts.size(), mismatches);
  EXPECT_EQ(mismatches, 0);
}

#if defined(ZANTREL_X87_LONG_DOUBLE)
// The same texts through glibc's strtold on the x87 format.
TEST(ExtendedMpfrTest, DecimalsReadAsStrtoldReadsThem) {
  std::vector<std::string> texts = extended_cases::DecimalSettings();
  extended_cases::OperandStream stream(29);
  const std::uint64_t count = extended_cases::OperandCount(DifferentialTriples) / 1000;
  for (std::uint64_t k = 0; k < count; ++k) texts.push_back(stream.Decimal());
  for (const std::string& halfway : HalfwayDecimals()) texts.push_back(halfway);
  int mismatches = 0;
  for (const std::string& text : texts) {
    const long double value = std::strtold(text.c_str(), nullptr);
    const ExtendedBits expected = extended_native::detail::BitsOf(value);
    const ExtendedBits actual = extended_portable::ParseExtended(text)->Bits();
    if (actual != expected && ++mismatches <= 20) {
      ADD_FAILURE() << text.substr(0, 80) << ": strtold reads " << expected << ", got " << actual;
    }
  }
  EXPECT_EQ(mismatches, 0);
}
#endif

}  // namespace
}  // namespace zantrel
