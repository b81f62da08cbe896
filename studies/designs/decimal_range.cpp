#include "decimal_range.hpp"

#include <algorithm>
#include <optional>

#include "number_text.hpp"
#include "study_error.hpp"

namespace zantrel::studies {

namespace {

// A decimal number as an integer count of 10^-Scale.
struct Decimal {
  __extension__ using Wide = __int128;
  Wide Units = 0;
  int Scale = 0;
};

constexpr int MaxDecimalDigits = 30;

// Read as the settings read a decimal, then held exactly, so that a range steps without rounding.
std::optional<Decimal> ParseDecimalText(std::string_view text) {
  const auto exact = ReadExactDecimal(text);
  if (!exact) return std::nullopt;
  Decimal number;
  bool point = false;
  int count = 0;
  for (const char c : exact->Plain) {
    if (c == '.') {
      point = true;
      continue;
    }
    if (++count > MaxDecimalDigits) return std::nullopt;
    number.Units = number.Units * 10 + (c - '0');
    if (point) ++number.Scale;
  }
  if (exact->Negative) number.Units = -number.Units;
  return number;
}

Decimal::Wide PowerOfTen(int exponent) {
  Decimal::Wide power = 1;
  for (int k = 0; k < exponent; ++k) power *= 10;
  return power;
}

// The number in units of 10^-scale, if that fits.
std::optional<Decimal::Wide> AtScale(const Decimal& number, int scale) {
  Decimal::Wide units = number.Units;
  for (int k = number.Scale; k < scale; ++k) {
    if (__builtin_mul_overflow(units, 10, &units)) return std::nullopt;
  }
  return units;
}

long double Approximately(const Decimal& number) {
  return static_cast<long double>(number.Units) /
         static_cast<long double>(PowerOfTen(number.Scale));
}

// The shortest plain text of units x 10^-scale: no trailing zeros after the point.
std::string DecimalString(Decimal::Wide units, int scale) {
  const bool negative = units < 0;
  if (negative) units = -units;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(units % 10)));
    units /= 10;
  } while (units != 0);
  if (scale > 0) {
    if (static_cast<int>(digits.size()) <= scale) {
      digits.insert(0, static_cast<std::size_t>(scale + 1) - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(scale), ".");
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  if (negative && digits != "0") digits.insert(0, "-");
  return digits;
}

}  // namespace

std::vector<std::string> DecimalRange(std::string_view fromText, std::string_view stepText,
                                      std::string_view toText, std::size_t limit) {
  const auto from = ParseDecimalText(fromText);
  const auto step = ParseDecimalText(stepText);
  const auto to = ParseDecimalText(toText);
  const std::string written =
      std::string(fromText) + ":" + std::string(stepText) + ":" + std::string(toText);
  if (!from || !step || !to) {
    throw StudyError("range " + written +
                     ": FROM, STEP and TO must be decimal numbers of at most " +
                     std::to_string(MaxDecimalDigits) + " digits, such as 0, 0.005, 2.5 or 1e-3");
  }
  if (step->Units == 0) throw StudyError("range " + written + ": the step must not be 0");
  const auto wrongWay = [&](bool up) {
    return StudyError("range " + written + ": the step must be " +
                      (up ? "positive to go up from " : "negative to go down from ") +
                      std::string(fromText) + " to " + std::string(toText));
  };
  const auto tooMany = [&] {
    return StudyError("range " + written + " has more than " + std::to_string(limit) +
                      " values: give a larger step or a shorter range");
  };
  // Judged on approximations first, as at the finest scale of the three the numbers may not fit
  // in 128 bits: rounding keeps their order, and a count of values far above the limit is
  // above it however it was rounded.
  const long double span = Approximately(*to) - Approximately(*from);
  if (span != 0 && (span > 0) != (step->Units > 0)) throw wrongWay(span > 0);
  if (span / Approximately(*step) > 2.0L * static_cast<long double>(limit)) throw tooMany();
  const int scale = std::max({from->Scale, step->Scale, to->Scale});
  const auto first = AtScale(*from, scale);
  const auto stride = AtScale(*step, scale);
  const auto last = AtScale(*to, scale);
  Decimal::Wide difference = 0;
  if (!first || !stride || !last || __builtin_sub_overflow(*last, *first, &difference)) {
    throw StudyError("range " + written +
                     ": FROM, STEP and TO written with the decimals of the finest of them need "
                     "more than 38 digits: use fewer decimals");
  }
  if (difference != 0 && (difference > 0) != (*stride > 0)) throw wrongWay(difference > 0);
  const Decimal::Wide count = difference / *stride + 1;
  if (count > static_cast<Decimal::Wide>(limit)) throw tooMany();
  std::vector<std::string> values;
  for (Decimal::Wide k = 0; k < count; ++k)
    values.push_back(DecimalString(*first + k * *stride, scale));
  return values;
}

}  // namespace zantrel::studies
