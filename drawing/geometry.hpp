#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace zantrel {

struct Point {
  int X = 0;
  int Y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int Width = 0;
  int Height = 0;
  bool operator==(const Size&) const = default;
};

// The pixels Left..Right-1 by Top..Bottom-1: an area with Right <= Left or Bottom <= Top holds
// none.
struct Rect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  static constexpr Rect At(Point corner, Size size) {
    return {corner.X, corner.Y, corner.X + size.Width, corner.Y + size.Height};
  }
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr bool Empty() const { return Right <= Left || Bottom <= Top; }
  constexpr long long Area() const {
    return Empty() ? 0 : static_cast<long long>(Width()) * Height();
  }
  constexpr bool Contains(Point p) const {
    return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
  }
  // The smallest area that holds both; an empty area adds nothing.
  constexpr Rect United(const Rect& other) const {
    if (other.Empty()) return *this;
    if (Empty()) return other;
    return {std::min(Left, other.Left), std::min(Top, other.Top), std::max(Right, other.Right),
            std::max(Bottom, other.Bottom)};
  }
  bool operator==(const Rect&) const = default;
};

// A set of pixels as a few areas, which may overlap.
class Region {
 public:
  Region() = default;
  explicit Region(std::vector<Rect> areas) : areas_(std::move(areas)) {}

  const std::vector<Rect>& Areas() const { return areas_; }
  bool Empty() const {
    return std::all_of(areas_.begin(), areas_.end(), [](const Rect& r) { return r.Empty(); });
  }
  bool Contains(Point p) const {
    return std::any_of(areas_.begin(), areas_.end(), [p](const Rect& r) { return r.Contains(p); });
  }

 private:
  std::vector<Rect> areas_;
};

}  // namespace zantrel
