// How messages show text that was read: no raw control byte, nor a byte that is not UTF-8, nor
// an invisible character that reorders or hides text, reaches the terminal.
#include <gtest/gtest.h>

#include "formatted_text.hpp"
#include "text_fields.hpp"

namespace zantrel::studies {
namespace {

TEST(TextFieldsTest, QuotedAndPrintableEscapeControlAndNonUtf8Bytes) {
  struct Case {
    std::string text, quoted, printable;
  };
  const Case cases[] = {
      {"plain", "\"plain\"", "plain"},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
      {"tab\there\x7f", "\"tab\\x09here\\x7F\"", "tab\\x09here\\x7F"},
      // Well-formed UTF-8 stays as it is: é, €, 𝄞.
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E\"",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E"},
      // Latin-1, a stray continuation, a truncated sequence, overlong, surrogate, above U+10FFFF.
      {"l\xE9mit", "\"l\\xE9mit\"", "l\\xE9mit"},
      {"\x80x", "\"\\x80x\"", "\\x80x"},
      {"\xE2\x82", "\"\\xE2\\x82\"", "\\xE2\\x82"},
      {"\xC0\xAF", "\"\\xC0\\xAF\"", "\\xC0\\xAF"},
      {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\"", "\\xED\\xA0\\x80"},
      {"\xF4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\"", "\\xF4\\x90\\x80\\x80"},
      {"\xFF\xFE", "\"\\xFF\\xFE\"", "\\xFF\\xFE"},
      // Characters that show nothing but reorder or hide what is shown: a right-to-left
      // override (U+202E), an isolate (U+2066), a zero-width space (U+200B), a C1 control
      // (U+009B, a terminal's CSI), a line separator (U+2028), the byte-order mark (U+FEFF) and a
      // tag (U+E0041). A right-to-left letter itself is text (U+05D0, alef).
      {"a\xE2\x80\xAE"
       "b",
       "\"a\\u202Eb\"", "a\\u202Eb"},
      {"\xE2\x81\xA6x\xE2\x80\x8B\xC2\x9B", "\"\\u2066x\\u200B\\u009B\"", "\\u2066x\\u200B\\u009B"},
      {"\xE2\x80\xA8\xEF\xBB\xBF\xF3\xA0\x81\x81", "\"\\u2028\\uFEFF\\U000E0041\"",
       "\\u2028\\uFEFF\\U000E0041"},
      {"\xD7\x90", "\"\xD7\x90\"", "\xD7\x90"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Quoted(c.text), c.quoted) << c.printable;
    EXPECT_EQ(Printable(c.text), c.printable) << c.printable;
  }
}

// A message of any front end: every control byte and NUL escaped, its line ends kept, and a
// word longer than MaxMessageWord cut there, saying how long it was.
TEST(TextFieldsTest, MessageTextEscapesAndCutsLongWords) {
  const std::string longWord(300, '9');
  const std::string euros = std::string(199, 'x') + "\xE2\x82\xAC";  // 202 bytes, € at 199
  struct Case {
    std::string message, shown;
  };
  const Case cases[] = {
      {"--seed must be a whole number, not \"1\x1B]0;pwned\a\"",
       "--seed must be a whole number, not \"1\\x1B]0;pwned\\x07\""},
      {std::string("setting benefit=2\0junk: a decimal", 33),
       "setting benefit=2\\x00junk: a decimal"},
      {"one\ntwo\r\tthree \xE9", "one\ntwo\\x0D\\x09three \\xE9"},
      {"benefit=" + longWord + " is too large",
       "benefit=" + std::string(192, '9') + "... (308 bytes) is too large"},
      // Cut at a character boundary, never inside the euro sign.
      {euros, std::string(199, 'x') + "... (202 bytes)"},
      {std::string(200, 'y'), std::string(200, 'y')},
      {"caf\xC3\xA9 is fine", "caf\xC3\xA9 is fine"},
      // A message that a right-to-left override would make read backwards.
      {"unknown scenario \"\xE2\x80\xAE"
       "tlA_C\"",
       "unknown scenario \"\\u202EtlA_C\""},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageText(c.message), c.shown) << c.shown;
}

// A table's cell or line as printf makes it, whole however long, never cut at a buffer's size.
TEST(TextFieldsTest, FormattedTextIsWholeAtAnyLength) {
  const std::string label(300, 'v');
  EXPECT_EQ(FormattedText("%-6s|%5.2f", "s21", 0.25), "s21   | 0.25");
  EXPECT_EQ(FormattedText("%s %d", label.c_str(), 7), label + " 7");
  EXPECT_EQ(FormattedText("%s", label.substr(0, 255).c_str()), label.substr(0, 255));
}

}  // namespace
}  // namespace zantrel::studies
