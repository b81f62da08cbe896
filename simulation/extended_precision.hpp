#pragma once

#include "extended.hpp"

namespace zantrel {

// The x87's long double rounds to its 64-bit significand only while the FPU's precision control
// says so. Linux starts every thread that way; Windows starts its threads at 53 bits (the C
// runtime sets 64 on the main thread alone), which would round the model's extended arithmetic
// to doubles. Every thread that runs the model calls this first; it does nothing elsewhere.
inline void KeepExtendedPrecision() {
#if defined(_WIN32) && defined(ZANTREL_X87_LONG_DOUBLE) && !defined(ZANTREL_PORTABLE_EXTENDED)
  unsigned short control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  control |= 0x0300;  // precision control 11: the 64-bit significand
  asm volatile("fldcw %0" : : "m"(control));
#endif
}

}  // namespace zantrel
