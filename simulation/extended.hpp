#pragma once

// The model forms sums, differences, products and quotients in 80-bit extended precision (a
// 64-bit significand, round to nearest even) and rounds each result to double where it is
// stored. Doing an operation in double directly could round differently, so every stored result
// goes through one of these:
//
//   double ExtendedAdd(double a, double b)            a + b
//   double ExtendedSubtract(double a, double b)       a - b
//   double ExtendedMultiply(double a, double b)       a x b
//   double ExtendedDivide(double a, double b)         a / b
//   double ExtendedMultiplyAdd(double sum, double weight, double value)
//                                                     sum + weight x value, the product rounded
//                                                     to 64 bits only, then the sum
//   Extended                                          an extended-precision constant
//   std::optional<Extended> ParseExtended(std::string_view decimal)
//                                                     decimal text, exactly as strtold reads it
//                                                     on x86-64; nullopt for anything but
//                                                     digits[.[digits]][e[+-]digits] or
//                                                     .digits[e[+-]digits]
//   double ExtendedScale(double w, Extended factor)   w x factor
//
// Extended::FromDouble(x) holds a double exactly; Extended compares by value with Extended and
// double (<=>, ==); Bits() gives its x87 fields, ToString and << print them exactly.
//
// All are constexpr. Two implementations give the same bits: the x87's own long double where
// the compiler has it (GCC or Clang on x86 and x86-64), and integer arithmetic everywhere else
// (for example 64-bit ARM, or MSVC whose long double is a double). The CMake option
// ZANTREL_PORTABLE_EXTENDED=ON selects the integer one on x86 too.

#include "extended_bits.hpp"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__LDBL_MANT_DIG__) && \
    __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
#define ZANTREL_X87_LONG_DOUBLE 1
#endif

#if defined(ZANTREL_X87_LONG_DOUBLE) && !defined(ZANTREL_PORTABLE_EXTENDED)
#include "extended_native.hpp"
#define ZANTREL_EXTENDED_IMPLEMENTATION extended_native
#else
#include "extended_portable.hpp"
#define ZANTREL_EXTENDED_IMPLEMENTATION extended_portable
#endif

namespace zantrel {

using ZANTREL_EXTENDED_IMPLEMENTATION::Extended;
using ZANTREL_EXTENDED_IMPLEMENTATION::ExtendedAdd;
using ZANTREL_EXTENDED_IMPLEMENTATION::ExtendedDivide;
using ZANTREL_EXTENDED_IMPLEMENTATION::ExtendedMultiply;
using ZANTREL_EXTENDED_IMPLEMENTATION::ExtendedMultiplyAdd;
using ZANTREL_EXTENDED_IMPLEMENTATION::ExtendedScale;
using ZANTREL_EXTENDED_IMPLEMENTATION::ExtendedSubtract;
using ZANTREL_EXTENDED_IMPLEMENTATION::ParseExtended;

// Which of the two this build uses: "native" or "portable".
inline constexpr const char* ExtendedImplementation =
#if defined(ZANTREL_X87_LONG_DOUBLE) && !defined(ZANTREL_PORTABLE_EXTENDED)
    "native";
#else
    "portable";
#endif

inline std::string ToString(const Extended& x) {
  return ToString(x.Bits());
}

}  // namespace zantrel

#undef ZANTREL_EXTENDED_IMPLEMENTATION
