#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace zantrel {

// The drawing model the charts are written in: a 600 x 600 off-screen image with a pen, a brush,
// a font and a current position that persist from one call to the next. Every call sets pixels
// directly, without antialiasing, so the result is the same on every platform Qt runs on.
class Canvas {
 public:
  static constexpr int Width = 600;
  static constexpr int Height = 600;

  enum class FontStyle { Regular, Bold };

  Canvas();

  // Drawing state.
  QColor PenColor = Qt::black;
  QColor BrushColor = Qt::white;
  QString FontName;  // a face name as the charts ask for it, such as "Times New Roman"
  int FontSize = 9;  // points at 96 pixels per inch
  FontStyle FontStyleValue = FontStyle::Regular;
  QColor FontColor = Qt::black;

  // Fills X1..X2-1 by Y1..Y2-1 with the brush colour and outlines that area in the pen colour:
  // the rectangle leaves out its right and bottom edge.
  void Rectangle(int x1, int y1, int x2, int y2);
  // The text's top-left corner at (x, y); its box, as wide as the text and as high as the font's
  // line height, is filled with the brush colour first.
  void TextOut(int x, int y, const QString& text);
  void MoveTo(int x, int y);
  // A 1-pixel line in the pen colour that leaves out its end point, so that joined lines never
  // draw a pixel twice.
  void LineTo(int x, int y);
  // Fills the polygon with the brush colour and draws its closed outline in the pen colour.
  void Polygon(std::span<const QPoint> points);

  QPoint PenPos() const { return position_; }
  const QImage& Image() const { return image_; }

  // Width and line height that TextOut gives the text in the current font.
  QSize TextExtent(const QString& text);

  // The part of the image drawn on since the last call, so that a display repaints only that.
  QRegion TakeDirty();

 private:
  struct TextKey {
    QString face;
    int size;
    bool bold;
    QRgb font;
    QRgb brush;
    QString text;
    bool operator==(const TextKey&) const = default;
  };
  struct TextKeyHash {
    std::size_t operator()(const TextKey& key) const;
  };

  const QImage& RenderedText(const QString& text);
  // Every drawing call takes the pixels once (detaching the image if a copy shares it) and then
  // writes rows directly.
  void BeginDrawing() {
    pixels_ = reinterpret_cast<QRgb*>(image_.bits());
    stride_ = image_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  }
  QRgb* Row(int y) { return pixels_ + y * stride_; }
  void SetPixel(int x, int y, QRgb color) {
    if (x >= 0 && x < Width && y >= 0 && y < Height) Row(y)[x] = color;
  }
  void FillSpan(int y, int x1, int x2, QRgb color);  // x1..x2 inclusive, clipped
  void Line(QPoint from, QPoint to, QRgb color, bool withEnd);

  void Touch(const QRect& area);

  QImage image_;
  QRgb* pixels_ = nullptr;
  qsizetype stride_ = 0;
  QPoint position_{0, 0};
  // A few rectangles rather than one bounding box: the map, the counts and a chart column lie
  // far apart, and a run repaints them many times a second.
  std::vector<QRect> dirty_;
  // Texts are drawn through Qt's font engine once per font, colours and string and then copied:
  // a run draws the same few digits thousands of times.
  std::unordered_map<TextKey, QImage, TextKeyHash> textCache_;
};

// Face names of the program as it was designed.
QString TimesNewRomanFace();
QString ArialBlackFace();
QString ProportionalGothicFace();  // MS P Gothic, in full-width letters
QString FixedGothicFace();         // MS Gothic, in full-width letters

// The real font for a face name of the program: the Windows faces it names fall back to faces
// that Debian ships (Liberation Serif, IPA P Gothic, IPA Gothic, Lato Black).
struct FontFace {
  QString family;
  int weight;  // QFont::Weight
};
FontFace ResolveFace(const QString& name, bool bold);

// Pixel height of the characters for a size in points at 96 pixels per inch: 12 -> 16, 10 -> 13,
// 8 -> 11, 9 -> 12.
constexpr int PixelHeightOfPoints(int points) {
  return (points * 96 + 36) / 72;
}

}  // namespace zantrel
