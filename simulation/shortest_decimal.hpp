#pragma once

#include <string>

namespace zantrel {

// The shortest decimal text that reads back as exactly `value`, written as std::to_chars writes
// it without a format: the digits nearest the value among the shortest that read back, in plain
// or exponent form, whichever is shorter (plain on a tie). Built on the C library's correctly
// rounded printf and strtod, for standard libraries without floating-point to_chars (libc++ 13).
std::string ShortestDecimalText(double value);

}  // namespace zantrel
