/*
 * Prints the fields of an extended number as exact text, with the significand in hexadecimal so
 * that nothing is rounded.
 */
#include "extended_bits.hpp"

#include <cstdio>
#include <ostream>

namespace zantrel {

std::string ToString(const ExtendedBits& bits) {
  using namespace extended_layout;
  const bool negative = (bits.SignExponent & SignFlag) != 0;
  const int field = bits.SignExponent & ExponentField;
  std::string text = negative ? "-" : "";
  char buffer[64];
  if (field == ExponentField) {
    if (bits.Significand == IntegerBit) return text + "inf";
    std::snprintf(buffer, sizeof buffer, "nan(0x%016llx)",
                  static_cast<unsigned long long>(bits.Significand));
    return text + buffer;
  }
  if (bits.Significand == 0) return text + "0";
  // Field 0 shares the exponent of field 1: 1 - 16383 - 63 = -16445. For 1.0 the field is 16383,
  // which gives -63 and the text 0x8000000000000000p-63.
  const int exponent = (field == 0 ? 1 : field) - Bias - 63;
  std::snprintf(buffer, sizeof buffer, "0x%016llxp%+d",
                static_cast<unsigned long long>(bits.Significand), exponent);
  return text + buffer;
}

std::ostream& operator<<(std::ostream& out, const ExtendedBits& bits) {
  return out << ToString(bits);
}

}  // namespace zantrel
