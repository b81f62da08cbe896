/*
 * Keeps seeds as ranges in a map from first to last seed, and words them for display. Ranges never
 * overlap or touch, since Add joins neighbours at once; that is why it needs to look only at the
 * range before a seed and the one after.
 */
#include "seed_set.hpp"

#include <iterator>

namespace zantrel::studies {

namespace {

// Past this many ranges a list would bury the table; the span and the count say enough.
constexpr std::size_t MaxRangesListed = 4;

}  // namespace

void SeedSet::Add(std::uint64_t seed) {
  auto next = ranges_.upper_bound(seed);  // the first range starting after the seed
  if (next != ranges_.begin()) {
    const auto before = std::prev(next);
    if (seed <= before->second) {
      ++repeated_;
      return;
    }
    // The sum cannot overflow: the seed lies beyond this range's last, which is therefore below
    // the maximum.
    if (before->second + 1 == seed) {
      before->second = seed;
      // The seed may close a gap: adding 5 to 1..4 and 6..9 leaves 1..9.
      if (next != ranges_.end() && next->first == seed + 1) {
        before->second = next->second;
        ranges_.erase(next);
      }
      return;
    }
  }
  if (next != ranges_.end() && next->first == seed + 1) {
    // A map's key cannot be changed in place, so the range is put back under its new first seed,
    // its last one saved before the erase.
    const std::uint64_t last = next->second;
    ranges_.erase(next);
    ranges_.emplace(seed, last);
    return;
  }
  ranges_.emplace(seed, seed);
}

std::string SeedSet::Text() const {
  if (ranges_.empty()) return {};
  std::string text;
  if (ranges_.size() <= MaxRangesListed) {
    text = ranges_.size() == 1 ? "seeds " : "seed ranges ";
    bool first = true;
    for (const auto& [low, high] : ranges_) {
      text += (first ? "" : ", ") + std::to_string(low);
      if (high != low) text += ".." + std::to_string(high);
      first = false;
    }
  } else {
    text = std::to_string(ranges_.size()) + " seed ranges from " +
           std::to_string(ranges_.begin()->first) + " to " +
           std::to_string(ranges_.rbegin()->second);
  }
  if (repeated_) text += "; " + std::to_string(repeated_) + " runs repeat a seed already counted";
  return text;
}

}  // namespace zantrel::studies
