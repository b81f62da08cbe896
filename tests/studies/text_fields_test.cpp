// How messages show text that was read: no raw control byte, nor a byte that is not UTF-8,
// reaches the terminal.
#include <gtest/gtest.h>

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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Quoted(c.text), c.quoted) << c.printable;
    EXPECT_EQ(Printable(c.text), c.printable) << c.printable;
  }
}

}  // namespace
}  // namespace zantrel::studies
