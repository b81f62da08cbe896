/*
 * Draws shapes and text as plain pixels into an image held in memory. Shapes go through FillSpan
 * and SetPixel, which clip in surface coordinates and pass to FillBlocks only when the scale is
 * not 1. Text takes another path: RenderedText supplies a cached tile that is already at image
 * scale, and TextOut clips and copies it. Rectangle, TextOut and Line also record the area they
 * cover in a short list of rectangles, which TakeDirty hands over and empties.
 */
#include "canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace zantrel {

Canvas::Canvas(TextRenderer& text, double scale)
    : FontName(ProportionalGothicFace()),
      text_(text),
      scale_(scale),
      image_(ToImage(Width), ToImage(Height), Opaque(0xFFFFFF)) {}

std::size_t Canvas::TextKeyHash::operator()(const TextKey& key) const {
  std::size_t h = std::hash<std::string>{}(key.face);
  // Each step depends on the hash so far, so swapping the font and brush colours normally gives
  // another hash. A field added to TextKey belongs here too, or keys differing only in it will
  // collide.
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(static_cast<std::size_t>(key.size));
  mix(key.bold ? 1 : 0);
  mix(key.font);
  mix(key.brush);
  mix(std::hash<std::string>{}(key.text));
  return h;
}

namespace {

// Two areas merge when their joint bounding box adds little that was not drawn.
constexpr long long MergeSlack = 4096;
constexpr std::size_t MaxDirtyRects = 16;

}  // namespace

void Canvas::Touch(const Rect& area) {
  if (scale_ == 1.0) {
    TouchImage(area);
  } else {
    TouchImage({ToImage(area.Left), ToImage(area.Top), ToImage(area.Right), ToImage(area.Bottom)});
  }
}

// Grows the first rectangle that can take the area cheaply. Two 20 x 20 cells 100 pixels apart in
// a row join to 120 x 20 = 2400, within 400 + 400 + 4096, and merge; at opposite corners of a 420
// x 420 square they stay apart.
void Canvas::TouchImage(const Rect& area) {
  for (Rect& r : dirty_) {
    const Rect joined = r.United(area);
    if (joined.Area() <= r.Area() + area.Area() + MergeSlack) {
      r = joined;
      return;
    }
  }
  if (dirty_.size() < MaxDirtyRects) {
    dirty_.push_back(area);
    return;
  }
  // With the list full, everything collapses into one bounding box: more to repaint, but nothing
  // recorded is lost.
  Rect all = area;
  for (const Rect& r : dirty_) all = all.United(r);
  dirty_.assign(1, all);
}

Region Canvas::TakeDirty() {
  Region region(std::move(dirty_));
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  dirty_.clear();
  return region;
}

void Canvas::FillSpan(int y, int x1, int x2, Color color) {
  if (y < 0 || y >= Height) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, Width - 1);
  if (x1 > x2) return;
  if (scale_ != 1.0) {
    FillBlocks(y, x1, x2, color);
    return;
  }
  Color* row = Row(y);
  std::fill(row + x1, row + x2 + 1, color);
}

void Canvas::FillBlocks(int y, int x1, int x2, Color color) {
  // Both sides are rounded as edges, so neighbours share one and leave no gap or overlap. At scale
  // 1.5, pixel 0 covers image columns 0 and 1, and pixel 1 covers column 2 alone.
  const int left = ToImage(x1), right = ToImage(x2 + 1);
  for (int row = ToImage(y); row < ToImage(y + 1); ++row) {
    std::fill(Row(row) + left, Row(row) + right, color);
  }
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 <= x1 || y2 <= y1) return;
  Touch({x1, y1, x2, y2});
  const Color brush = Opaque(BrushColor);
  const Color pen = Opaque(PenColor);
  for (int y = y1; y < y2; ++y) FillSpan(y, x1, x2 - 1, brush);
  FillSpan(y1, x1, x2 - 1, pen);
  FillSpan(y2 - 1, x1, x2 - 1, pen);
  for (int y = y1; y < y2; ++y) {
    SetPixel(x1, y, pen);
    SetPixel(x2 - 1, y, pen);
  }
}

Size Canvas::TextExtent(std::string_view text) {
  return RenderedText(text).Extent();
}

// The reference stays valid while later texts are added, since unordered_map does not move its
// elements on rehashing. The scale is not part of the key because it stays the same for the life
// of the canvas.
const PixelImage& Canvas::RenderedText(std::string_view text) {
  const bool bold = FontStyleValue == FontStyle::Bold;
  TextKey key{FontName, FontSize, bold, Opaque(FontColor), Opaque(BrushColor), std::string(text)};
  auto found = textCache_.find(key);
  if (found != textCache_.end()) return found->second;

  const Font font{FontName, FontSize, bold, scale_};
  const Size extent = text_.Extent(font, text);
  PixelImage tile(std::max(extent.Width, 0), std::max(extent.Height, 0), key.brush);
  if (!tile.Empty()) text_.Render(font, text, key.font, tile);
  return textCache_.emplace(std::move(key), std::move(tile)).first->second;
}

void Canvas::TextOut(int x, int y, std::string_view text) {
  x = ToImage(x);
  y = ToImage(y);
  const PixelImage& tile = RenderedText(text);
  const int width = tile.Width();
  const int height = tile.Height();
  TouchImage(Rect::At({x, y}, {width, height}));
  // The part of the tile that lies on the image.
  const int firstColumn = std::max(0, -x);
  const int lastColumn = std::min(width, image_.Width() - x);
  const int firstRow = std::max(0, -y);
  const int lastRow = std::min(height, image_.Height() - y);
  if (firstColumn >= lastColumn || firstRow >= lastRow) return;
  for (int row = firstRow; row < lastRow; ++row) {
    const Color* from = tile.Row(row);
    std::copy(from + firstColumn, from + lastColumn, Row(y + row) + x + firstColumn);
  }
}

void Canvas::MoveTo(int x, int y) {
  position_ = {x, y};
}

void Canvas::LineTo(int x, int y) {
  Line(position_, {x, y}, Opaque(PenColor), false);
  position_ = {x, y};
}

// Bresenham's line with dy held negative. From (0,0) to (4,2) it sets (0,0), (1,1), (2,1) and
// (3,2), then (4,2) only if withEnd is true. Both tests must use the same value of twice, taken
// before error changes, or diagonal steps go wrong.
void Canvas::Line(Point from, Point to, Color color, bool withEnd) {
  Touch({std::min(from.X, to.X), std::min(from.Y, to.Y), std::max(from.X, to.X) + 1,
         std::max(from.Y, to.Y) + 1});
  int x = from.X;
  int y = from.Y;
  const int dx = std::abs(to.X - x);
  const int dy = -std::abs(to.Y - y);
  const int sx = x < to.X ? 1 : -1;
  const int sy = y < to.Y ? 1 : -1;
  int error = dx + dy;
  while (true) {
    const bool atEnd = x == to.X && y == to.Y;
    if (atEnd) {
      if (withEnd) SetPixel(x, y, color);
      return;
    }
    SetPixel(x, y, color);
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void Canvas::Polygon(std::span<const Point> points) {
  if (points.empty()) return;
  const Color brush = Opaque(BrushColor);
  int top = points[0].Y;
  int bottom = top;
  for (const Point& p : points) {
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
  }
  // Even-odd fill of the pixels whose coordinates lie inside or on the outline: each edge counts
  // for the rows from its upper end up to, not including, its lower end, so that a vertex shared
  // by two edges is counted once.
  std::vector<double> crossings;
  const std::size_t n = points.size();
  for (int y = std::max(top, 0); y <= std::min(bottom, Height - 1); ++y) {
    crossings.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const Point a = points[i];
      const Point b = points[(i + 1) % n];
      if (a.Y == b.Y) continue;
      const Point upper = a.Y < b.Y ? a : b;
      const Point lower = a.Y < b.Y ? b : a;
      if (y < upper.Y || y >= lower.Y) continue;
      // The edge's x at this row: from (0,0) to (8,4), row 1 gives 0 + 1 * 8 / 4 = 2. The cast
      // keeps the fraction that integer division would drop.
      crossings.push_back(upper.X + static_cast<double>(y - upper.Y) * (lower.X - upper.X) /
                                        (lower.Y - upper.Y));
    }
    std::sort(crossings.begin(), crossings.end());
    // Sorted crossings pair up as entry and exit. A pair 2.5 and 7.5 fills columns 3 to 7.
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      FillSpan(y, static_cast<int>(std::ceil(crossings[i])),
               static_cast<int>(std::floor(crossings[i + 1])), brush);
    }
  }
  const Color pen = Opaque(PenColor);
  // The outline also supplies the lowest row, which the fill leaves out. With withEnd set, a
  // polygon of one point still draws a pixel.
  for (std::size_t i = 0; i < n; ++i) Line(points[i], points[(i + 1) % n], pen, true);
}

}  // namespace zantrel
