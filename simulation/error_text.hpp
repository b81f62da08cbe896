#pragma once

#include <string>

namespace zantrel {

// The text of an exception, each NUL byte written as \x00: what() ends at the first NUL, so a
// value that holds one (from Python, the page or a TOML escape) would cut its refusal short
// before the reason. The front ends make the rest of a message safe to show (MessageText).
inline std::string NulEscaped(std::string message) {
  for (std::size_t at = message.find('\0'); at != std::string::npos;
       at = message.find('\0', at + 4)) {
    message.replace(at, 1, "\\x00");
  }
  return message;
}

}  // namespace zantrel
