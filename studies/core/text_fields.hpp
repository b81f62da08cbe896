#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "number_text.hpp"

namespace zantrel::studies {

// The small pieces of text that studies and both front ends read and write, each done once.

// The comma-separated fields of a CSV line (no quoting: study CSVs hold none).
std::vector<std::string_view> SplitFields(std::string_view line);

// A field as a message shows it: in quotes, cut to `limit` bytes at a character boundary, with
// control bytes and bytes that are not UTF-8 written as \xNN and quotes and backslashes escaped,
// so that a bad field can neither flood the terminal nor write raw bytes to it.
std::string Quoted(std::string_view text, std::size_t limit = 40);

// A message that holds text as it was read: cut to `limit` bytes, control bytes and bytes that
// are not UTF-8 written as \xNN.
std::string Printable(std::string_view text, std::size_t limit = 240);

// The longest word (a run of bytes without a space or a line end) that a message shows whole:
// a value given on the command line, in Python or on the page, a path, a field of a file.
inline constexpr std::size_t MaxMessageWord = 200;

// A message as every front end shows it (the command line's refusals and warnings, Python's
// exceptions, the page's messages): control bytes, NUL and bytes that are not UTF-8 written as
// \xNN, invisible characters (the controls of right-to-left text, zero-width spaces and joiners,
// C1 controls, ...) as \uNNNN, line ends kept; a word longer than MaxMessageWord bytes cut there
// (at a character boundary) and followed by "... (N bytes)". So no refusal can set a terminal's
// title, be made to read backwards, hide what it quotes, be cut short by a NUL, or flood a screen
// with a megabyte that it quotes. Quoted and Printable escape alike.
std::string MessageText(std::string_view message);

// "1 run", "3 runs".
std::string Plural(std::uint64_t count, std::string_view noun);

// A whole number of digits only, in range of Number; false for anything else.
template <class Number>
bool ParseWhole(std::string_view text, Number& value) {
  const auto parsed = ParseDigits<Number>(text);
  if (parsed) value = *parsed;
  return parsed.has_value();
}

// The seed of a run: an unsigned 64-bit decimal number. Throws StudyError naming `what`.
std::uint64_t ParseSeed(const std::string& text, const std::string& what = "--seed");

// A scenario item text ("C_Alt", "5% C_Alts", "C/I_Alt", "5% I_Alt") or its index 0..3. Throws
// StudyError naming the valid values.
int ParseScenario(const std::string& text);

// A whole number from 1 up; `what` names the option or setting. Throws StudyError.
int ParsePositive(const std::string& text, const std::string& what);

}  // namespace zantrel::studies
