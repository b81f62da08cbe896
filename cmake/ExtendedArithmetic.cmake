# Which extended-precision arithmetic the build gets, worked out from the compiler's long double
# (simulation/extended.hpp makes the same choice from the predefined macros; a test checks that
# the two agree). Sets ZANTREL_HAS_X87_LONG_DOUBLE and ZANTREL_EXTENDED_EXPECTED.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
  #include <limits>
  #if !defined(__x86_64__) && !defined(__i386__)
  #error the x87 format exists on x86 only
  #endif
  static_assert(std::numeric_limits<long double>::digits == 64);
  static_assert(std::numeric_limits<long double>::max_exponent == 16384);
  int main() { return 0; }
]] ZANTREL_HAS_X87_LONG_DOUBLE)
unset(CMAKE_REQUIRED_QUIET)

if(ZANTREL_HAS_X87_LONG_DOUBLE AND NOT ZANTREL_PORTABLE_EXTENDED)
  set(ZANTREL_EXTENDED_EXPECTED native)
  message(STATUS "Extended arithmetic: native (x87 long double)")
elseif(ZANTREL_HAS_X87_LONG_DOUBLE)
  set(ZANTREL_EXTENDED_EXPECTED portable)
  message(STATUS "Extended arithmetic: portable (ZANTREL_PORTABLE_EXTENDED=ON)")
else()
  set(ZANTREL_EXTENDED_EXPECTED portable)
  message(STATUS "Extended arithmetic: portable (long double is not the x87 format here)")
endif()
