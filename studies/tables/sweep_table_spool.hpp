#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "stop_rules.hpp"
#include "summary_table.hpp"

namespace zantrel::studies {

// The closing table of a sweep too large to hold in memory: each point is reduced to the numbers
// of its row as soon as its runs are in, written as one line to a scratch stream that the front
// end gives (a temporary file), and its statistics are let go; the table is then written from the
// stream, one section after another. Memory stays the same whatever the number of points (the
// stream takes about 150 bytes a point), and the text is SweepTableText(SweepTableOf(points)),
// byte for byte.
// From this many points on, a sweep's table is worth keeping in scratch rather than in memory.
inline constexpr std::int64_t SpooledTablePoints = 10'000;

class SweepTableSpool {
 public:
  explicit SweepTableSpool(std::iostream& scratch);

  // The points of the sweep in order, each once; one without runs has empty statistics.
  void Add(const PointSummary& point);
  std::int64_t Points() const { return points_; }
  // Writes the table of the points added. Throws std::runtime_error when the scratch stream
  // failed.
  void Write(std::ostream& out);

 private:
  std::iostream& scratch_;
  std::int64_t points_ = 0;
  std::optional<ModelSettings> first_;
  std::string seeds_;                        // SeedsLine of the first point
  std::vector<std::string> firstVariables_;  // the first point's variables, by column
  std::vector<bool> differing_;              // by column
  std::vector<std::size_t> widths_;          // of each column's values
  std::array<std::uint64_t, std::size(StopRuleNames)> stopped_{};
  std::string line_;
};

}  // namespace zantrel::studies
