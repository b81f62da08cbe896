#include "shortest_decimal.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zantrel {

namespace {

// The digits of value rounded to `precision` significant digits and the power of ten of the
// first, as %e gives them.
struct Digits {
  std::string Text;
  int Exponent = 0;
};

Digits Rounded(double magnitude, int precision) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, magnitude);
  const std::string_view text(buffer);
  const auto e = text.find('e');
  Digits digits;
  for (const char c : text.substr(0, e)) {
    if (c != '.') digits.Text += c;
  }
  digits.Exponent = std::atoi(buffer + e + 1);
  return digits;
}

double ReadBack(const Digits& digits) {
  const std::string text =
      digits.Text + "e" +
      std::to_string(digits.Exponent - static_cast<int>(digits.Text.size()) + 1);
  return std::strtod(text.c_str(), nullptr);
}

// One unit more in the last digit.
Digits NextUp(Digits digits) {
  int at = static_cast<int>(digits.Text.size()) - 1;
  while (at >= 0 && digits.Text[at] == '9') digits.Text[at--] = '0';
  if (at >= 0) {
    ++digits.Text[at];
  } else {
    digits.Text.insert(digits.Text.begin(), '1');
    digits.Text.pop_back();
    ++digits.Exponent;
  }
  return digits;
}

Digits ShortestDigits(double magnitude) {
  for (int precision = 1; precision < 17; ++precision) {
    const Digits nearest = Rounded(magnitude, precision);
    if (ReadBack(nearest) == magnitude) return nearest;
    // Just above a power of two the doubles below lie twice as close as those above: the
    // nearest digits may miss below while the next ones up still read back.
    const Digits above = NextUp(nearest);
    if (ReadBack(above) == magnitude) return above;
  }
  return Rounded(magnitude, 17);  // seventeen digits always read back
}

}  // namespace

std::string ShortestDecimalText(double value) {
  const std::string sign = std::signbit(value) ? "-" : "";
  if (std::isnan(value)) return sign + "nan";
  if (std::isinf(value)) return sign + "inf";
  if (value == 0.0) return sign + "0";
  Digits digits = ShortestDigits(std::fabs(value));
  while (digits.Text.size() > 1 && digits.Text.back() == '0') digits.Text.pop_back();
  const int count = static_cast<int>(digits.Text.size());
  const int exponent = digits.Exponent;

  std::string plain;
  if (exponent >= count - 1) {
    // A whole number is written with all its digits, not the shortest ones padded with zeros,
    // as to_chars writes it.
    char whole[320];
    std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
    plain = whole;
  } else if (exponent >= 0) {
    plain = digits.Text.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
            digits.Text.substr(static_cast<std::size_t>(exponent) + 1);
  } else {
    plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits.Text;
  }

  std::string scientific = digits.Text.substr(0, 1);
  if (count > 1) scientific += "." + digits.Text.substr(1);
  char power[16];
  std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  scientific += power;

  return sign + (plain.size() <= scientific.size() ? plain : scientific);
}

}  // namespace zantrel
