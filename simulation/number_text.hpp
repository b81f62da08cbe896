#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zantrel {

// Numbers as the settings, the study CSVs and the command lines write them; every reader of a
// number in text uses these, so that all of them accept the same forms.

// Digits only: no sign, no spaces, no other base (from_chars alone would take "-0").
template <class Number>
std::optional<Number> ParseDigits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  Number value{};
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// A decimal number such as 2, 0.015, .5 or 1e-3, with an optional leading minus (so that a
// negative value is refused for its range, not its form), as its exact value: the one reader of
// decimals, so that settings, ranges and figures take the same forms.
struct ExactDecimal {
  bool Negative = false;  // and not zero: -0 is 0
  std::string Plain;      // without exponent and needless zeros: "0", "12", "0.5", "3.25"
};
std::optional<ExactDecimal> ReadExactDecimal(std::string_view text);

// The same, read as the nearest double.
std::optional<double> ParseDecimal(std::string_view text);

}  // namespace zantrel
