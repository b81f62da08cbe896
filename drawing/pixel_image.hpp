#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry.hpp"

namespace zantrel {

// A colour as 0xAARRGGBB. The charts name theirs as 0xRRGGBB; what the canvas draws is opaque.
using Color = std::uint32_t;

constexpr Color Opaque(Color rgb) {
  return 0xFF000000u | rgb;
}

// Pixels in rows from the top, each row from the left, one 32-bit Color each with no padding:
// the layout that Qt (Format_RGB32) and a browser's canvas (after a byte swap) take as they are.
class PixelImage {
 public:
  PixelImage() = default;
  PixelImage(int width, int height, Color fill)
      : width_(width),
        height_(height),
        pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  Size Extent() const { return {width_, height_}; }
  bool Empty() const { return pixels_.empty(); }

  Color* Row(int y) { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
  const Color* Row(int y) const { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
  Color At(int x, int y) const { return Row(y)[x]; }
  Color* Data() { return pixels_.data(); }
  const Color* Data() const { return pixels_.data(); }

  // The part of the image inside `area`, which must lie on it.
  PixelImage Copy(const Rect& area) const {
    PixelImage part(area.Width(), area.Height(), 0);
    for (int y = 0; y < part.height_; ++y) {
      const Color* from = Row(area.Top + y) + area.Left;
      std::copy(from, from + part.width_, part.Row(y));
    }
    return part;
  }

  bool operator==(const PixelImage&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Color> pixels_;
};

}  // namespace zantrel
