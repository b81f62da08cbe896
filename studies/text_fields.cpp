/*
 * Splits comma-separated lines, turns setting texts into values and prepares texts for messages.
 * The parsers return a valid value or throw a StudyError that says what is accepted, so callers
 * need no check of their own. Quoted and Printable both cut by bytes and share one escaping step.
 */
#include "text_fields.hpp"

#include <cstdio>
#include <limits>

#include "population.hpp"
#include "study_error.hpp"

namespace zantrel::studies {

namespace {

void AppendEscaped(std::string& into, char c, bool quotes) {
  // Where char is signed, bytes from 0x80 on would be negative and count as control bytes. As
  // unsigned they pass through, which keeps UTF-8 text readable.
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte == 0x7F) {
    // Four characters, such as \x1B, and the terminator.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    into += escaped;
    return;
  }
  if (quotes && (c == '"' || c == '\\')) into += '\\';
  into += c;
}

}  // namespace

// "a,,b" gives three fields and an empty line gives one empty field. The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

std::string Quoted(std::string_view text, std::size_t limit) {
  std::string_view shown = text;
  if (shown.size() > limit) {
    // Steps back over UTF-8 continuation bytes so that no character is split: with limit 4, "abc€"
    // is cut to "abc", as byte 4 lies inside the sign.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut);
  }
  std::string quoted = "\"";
  for (const char c : shown) AppendEscaped(quoted, c, true);
  quoted += '"';
  if (shown.size() < text.size()) {
    // Gives the full size before cutting and escaping.
    quoted += "... (" + std::to_string(text.size()) + " bytes)";
  }
  return quoted;
}

std::string Printable(std::string_view text, std::size_t limit) {
  std::string shown;
  for (const char c : text.substr(0, limit)) AppendEscaped(shown, c, false);
  if (text.size() > limit) shown += "...";
  return shown;
}

std::string Plural(std::uint64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::uint64_t ParseSeed(const std::string& text, const std::string& what) {
  std::uint64_t value = 0;
  if (!ParseWhole(text, value)) {
    throw StudyError(what + " must be a whole number from 0 to " +
                     std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not \"" + text +
                     "\"");
  }
  return value;
}

int ParseScenario(const std::string& text) {
  if (const auto index = FindScenario(text)) return *index;
  std::string valid;
  for (std::size_t i = 0; i < ScenarioNames.size(); ++i) {
    valid += (i ? ", \"" : "\"") + std::string(ScenarioNames[i]) + "\"";
  }
  throw StudyError("unknown scenario " + Quoted(text) + ": use one of " + valid +
                   " or its index 0 to 3");
}

int ParsePositive(const std::string& text, const std::string& what) {
  int value = 0;
  // Zero parses as a number, so the range needs its own test.
  if (!ParseWhole(text, value) || value < 1) {
    throw StudyError(what + " must be a whole number from 1 to " +
                     std::to_string(std::numeric_limits<int>::max()) + ", not \"" + text + "\"");
  }
  return value;
}

}  // namespace zantrel::studies
