#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "geometry.hpp"
#include "pixel_image.hpp"

namespace zantrel {

// A font as the charts ask for it: a face name of the program as it was designed, a size in
// points at 96 pixels per inch and a style.
struct Font {
  std::string Face;
  int Points = 9;
  bool Bold = false;
  // Drawn this many times its size, on a canvas of that scale (see Canvas).
  double Scale = 1.0;
  bool operator==(const Font&) const = default;
};

// Face names of the program as it was designed, in UTF-8.
constexpr std::string_view TimesNewRomanFace() {
  return "Times New Roman";
}
constexpr std::string_view ArialBlackFace() {
  return "Arial Black";
}
// MS P Gothic and MS Gothic, in full-width letters.
constexpr std::string_view ProportionalGothicFace() {
  return "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
}
constexpr std::string_view FixedGothicFace() {
  return "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
}

// Pixel height of the characters for a size in points at 96 pixels per inch: 12 -> 16, 10 -> 13,
// 8 -> 11, 9 -> 12.
constexpr int PixelHeightOfPoints(int points) {
  return (points * 96 + 36) / 72;
}

// The pixel height of a font's characters at its scale.
inline int FontPixels(const Font& font) {
  const int pixels = PixelHeightOfPoints(font.Points);
  return font.Scale == 1.0 ? pixels : static_cast<int>(std::lround(pixels * font.Scale));
}

// Where the canvas gets its letters: a front end draws them with the fonts of its platform. Texts
// are UTF-8. Both calls must agree on a text's size, and the same call must always give the same
// pixels, since the canvas keeps what it got.
class TextRenderer {
 public:
  virtual ~TextRenderer() = default;

  // The text's width and the font's line height.
  virtual Size Extent(const Font& font, std::string_view text) = 0;
  // Draws the text in `ink`, its top-left corner at the tile's, on `tile`: an image of the
  // text's extent already filled with the background. One colour per pixel, no blending.
  virtual void Render(const Font& font, std::string_view text, Color ink, PixelImage& tile) = 0;
};

}  // namespace zantrel
