/*
 * Reads a stream buffer byte by byte, resetting the flags on each call so that they describe the
 * latest line only.
 */
#include "line_reader.hpp"

namespace zantrel::studies {

bool LineReader::Next(std::string& line) {
  line.clear();
  tooLong_ = false;
  ended_ = false;
  if (in_ == nullptr) return false;
  for (;;) {
    const int c = in_->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      if (line.empty()) return false;
      ++number_;
      return true;
    }
    if (c == '\n') {
      ++number_;
      ended_ = true;
      end_ += line.size() + 1;
      return true;
    }
    // Tested after the line end, so a line of exactly MaxLineLength bytes still counts as whole.
    if (line.size() == MaxLineLength) {
      ++number_;
      tooLong_ = true;
      return true;
    }
    line += static_cast<char>(c);
  }
}

}  // namespace zantrel::studies
