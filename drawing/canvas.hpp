#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "geometry.hpp"
#include "pixel_image.hpp"
#include "text_renderer.hpp"

namespace zantrel {

// The drawing model the charts are written in: a 600 x 600 off-screen image with a pen, a brush,
// a font and a current position that persist from one call to the next. Every call sets pixels
// directly, without antialiasing, so the result is the same on every platform. Letters come from
// the front end's TextRenderer; everything else is drawn here.
//
// A canvas of another scale draws the same calls on an image of 600 x scale pixels a side, so
// that a display can show the surface at another size without blurring it: every pixel of the
// surface is drawn as the block of image pixels it covers (its corners rounded to the nearest),
// and letters are rendered at the scaled size, their box's corner on the block of its pixel. What
// the calls below say of pixels holds for those blocks; the image is the surface enlarged, but
// for its letters.
class Canvas {
 public:
  static constexpr int Width = 600;
  static constexpr int Height = 600;

  enum class FontStyle { Regular, Bold };

  // The renderer must outlive the canvas.
  explicit Canvas(TextRenderer& text, double scale = 1.0);

  // Drawing state. Colours as 0xRRGGBB; they are drawn opaque.
  Color PenColor = 0x000000;
  Color BrushColor = 0xFFFFFF;
  std::string FontName;  // a face name as the charts ask for it, such as "Times New Roman"
  int FontSize = 9;      // points at 96 pixels per inch
  FontStyle FontStyleValue = FontStyle::Regular;
  Color FontColor = 0x000000;

  // Fills X1..X2-1 by Y1..Y2-1 with the brush colour and outlines that area in the pen colour:
  // the rectangle leaves out its right and bottom edge.
  void Rectangle(int x1, int y1, int x2, int y2);
  // The text's top-left corner at (x, y); its box, as wide as the text and as high as the font's
  // line height, is filled with the brush colour first. The text is UTF-8.
  void TextOut(int x, int y, std::string_view text);
  void MoveTo(int x, int y);
  // A 1-pixel line in the pen colour that leaves out its end point, so that joined lines never
  // draw a pixel twice.
  void LineTo(int x, int y);
  // Fills the polygon with the brush colour and draws its closed outline in the pen colour.
  void Polygon(std::span<const Point> points);

  Point PenPos() const { return position_; }
  const PixelImage& Image() const { return image_; }
  double Scale() const { return scale_; }

  // Width and line height that TextOut gives the text in the current font, in image pixels.
  Size TextExtent(std::string_view text);

  // The part of the image drawn on since the last call, so that a display repaints only that;
  // in image pixels.
  Region TakeDirty();

 private:
  struct TextKey {
    std::string face;
    int size;
    bool bold;
    Color font;
    Color brush;
    std::string text;
    bool operator==(const TextKey&) const = default;
  };
  struct TextKeyHash {
    std::size_t operator()(const TextKey& key) const;
  };

  const PixelImage& RenderedText(std::string_view text);
  Color* Row(int y) { return image_.Row(y); }
  // Where the pixel edge at surface coordinate v lies in the image.
  int ToImage(int v) const { return scale_ == 1.0 ? v : static_cast<int>(std::lround(v * scale_)); }
  void SetPixel(int x, int y, Color color) {
    if (x >= 0 && x < Width && y >= 0 && y < Height) {
      if (scale_ == 1.0) {
        Row(y)[x] = color;
      } else {
        FillBlocks(y, x, x, color);
      }
    }
  }
  void FillSpan(int y, int x1, int x2, Color color);    // x1..x2 inclusive, clipped
  void FillBlocks(int y, int x1, int x2, Color color);  // the same, scaled, on the surface
  void Line(Point from, Point to, Color color, bool withEnd);

  // An area of the surface, or (TouchImage) of the image.
  void Touch(const Rect& area);
  void TouchImage(const Rect& area);

  TextRenderer& text_;
  double scale_;
  PixelImage image_;
  Point position_{0, 0};
  // A few rectangles rather than one bounding box: the map, the counts and a chart column lie
  // far apart, and a run repaints them many times a second.
  std::vector<Rect> dirty_;
  // Texts are rendered once per font, colours and string and then copied: a run draws the same
  // few digits thousands of times.
  std::unordered_map<TextKey, PixelImage, TextKeyHash> textCache_;
};

}  // namespace zantrel
