#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace zantrel::studies {

// The lines of a study CSV or a trajectory CSV, one at a time: the one reader of both formats,
// for summaries, figures and resume alike. Lines are bounded, so that an input that is no CSV (a
// binary file, /dev/zero) cannot fill the memory: a row of a study is a few hundred bytes.
class LineReader {
 public:
  static constexpr std::size_t MaxLineLength = 65536;

  explicit LineReader(std::istream& in) : in_(in.rdbuf()), stream_(in) {}

  // The next line into `line`, without its line end; false at the end of the input. A line
  // longer than MaxLineLength is not read further: TooLong() tells, and its first
  // MaxLineLength bytes are in `line`. A last line without its line end is read too: Ended()
  // tells whether the line read had one.
  bool Next(std::string& line);

  // The number of the line read last, from 1.
  long long Number() const { return number_; }
  bool TooLong() const { return tooLong_; }
  bool Ended() const { return ended_; }
  // The bytes from the start of the input to the end of the last line that had its line end.
  std::uint64_t End() const { return end_; }
  // The input failed (a read error, not its end).
  bool Failed() const { return stream_.bad(); }

 private:
  std::streambuf* in_;
  std::istream& stream_;
  long long number_ = 0;
  bool tooLong_ = false;
  bool ended_ = true;
  std::uint64_t end_ = 0;
};

}  // namespace zantrel::studies
