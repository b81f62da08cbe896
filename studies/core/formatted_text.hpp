#pragma once

#include <cstdio>
#include <string>

namespace zantrel::studies {

// The text printf makes of `format` and `values` (numbers and C strings), whole at any length:
// the cells and lines of the printed tables.
template <class... Values>
std::string FormattedText(const char* format, Values... values) {
  char buffer[256];
  const int length = std::snprintf(buffer, sizeof buffer, format, values...);
  if (length < 0) return {};
  if (static_cast<std::size_t>(length) < sizeof buffer) return buffer;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.pop_back();
  return text;
}

}  // namespace zantrel::studies
