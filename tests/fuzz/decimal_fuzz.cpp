// The one reader of decimals on any text: what it accepts it holds exactly, as a plain decimal
// that reads back to itself, and its nearest double is the one the C library reads.

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "number_text.hpp"

namespace {

[[noreturn]] void Fail(std::string_view text, const char* what) {
  std::fprintf(stderr, "\"%.*s\": %s\n", static_cast<int>(text.size()), text.data(), what);
  std::abort();
}

// Digits with at most one point, no needless zeros: "0", "12", "0.5", "3.25".
bool Plain(const std::string& text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  const std::size_t point = text.find('.');
  if (point != std::string::npos) {
    if (text.find('.', point + 1) != std::string::npos || text.back() == '0') return false;
  }
  const std::size_t whole = point == std::string::npos ? text.size() : point;
  if (whole > 1 && text.front() == '0') return false;
  for (const char c : text) {
    if (c != '.' && (c < '0' || c > '9')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decimal = zantrel::ReadExactDecimal(text);
  if (!decimal) return 0;
  if (!Plain(decimal->Plain)) Fail(text, "is held as a text that is not a plain decimal");
  if (decimal->Negative && decimal->Plain == "0") Fail(text, "is held as -0");
  const std::string again = (decimal->Negative ? "-" : "") + decimal->Plain;
  const auto reread = zantrel::ReadExactDecimal(again);
  if (!reread || reread->Plain != decimal->Plain || reread->Negative != decimal->Negative) {
    Fail(text, "does not read back from its plain text");
  }
  const auto nearest = zantrel::ParseDecimal(text);
  errno = 0;
  const double library = std::strtod(again.c_str(), nullptr);
  if (!nearest || (errno != ERANGE && *nearest != library) ||
      (errno == ERANGE && std::isinf(library) && !std::isinf(*nearest))) {
    Fail(text, "is read as another double than the C library reads");
  }
  return 0;
}
