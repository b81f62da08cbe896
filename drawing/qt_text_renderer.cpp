/*
 * Measures and paints the canvas's texts with Qt. Extent and Render both build their font through
 * MakeFont, which asks ResolveFace for family and weight and FontPixels for the size, so the
 * measured box and the painted letters come from the same font. Nothing is cached: each call
 * builds the font again.
 */
#include "qt_text_renderer.hpp"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace zantrel {

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont MakeFont(const Font& wanted) {
  const FontFace face = ResolveFace(wanted.Face, wanted.Bold);
  QFont font(face.family);
  // Set in pixels, the size does not depend on the screen's resolution, as a size in points would.
  font.setPixelSize(FontPixels(wanted));
  font.setWeight(static_cast<QFont::Weight>(face.weight));
  // One colour per pixel: the charts are compared to the pixel.
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

}  // namespace

FontFace ResolveFace(std::string_view name, bool bold) {
  const int weight = bold ? QFont::Bold : QFont::Normal;
  if (name == TimesNewRomanFace()) return {QStringLiteral("Liberation Serif"), weight};
  if (name == ProportionalGothicFace()) return {QStringLiteral("IPAPGothic"), weight};
  if (name == FixedGothicFace()) return {QStringLiteral("IPAGothic"), weight};
  // A heavy face whatever the style asks: the face itself is the weight.
  if (name == ArialBlackFace()) return {QStringLiteral("Lato"), QFont::Black};
  // A name outside the list goes to Qt as the family itself, with the weight the style asks.
  return {FromUtf8(name), weight};
}

Size QtTextRenderer::Extent(const Font& font, std::string_view text) {
  const QFontMetrics metrics(MakeFont(font));
  return {metrics.horizontalAdvance(FromUtf8(text)), metrics.height()};
}

void QtTextRenderer::Render(const Font& font, std::string_view text, Color ink, PixelImage& tile) {
  // QPainter cannot paint on an image without pixels.
  if (tile.Empty()) return;
  const QFont qtFont = MakeFont(font);
  // Qt paints straight into the tile's pixels, which have the layout of Format_RGB32.
  QImage image(reinterpret_cast<uchar*>(tile.Data()), tile.Width(), tile.Height(),
               static_cast<qsizetype>(tile.Width()) * 4, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(qtFont);
  painter.setPen(QColor::fromRgb(ink));
  // drawText takes the baseline, so the ascent puts the top of the line on the tile's first row.
  painter.drawText(0, QFontMetrics(qtFont).ascent(), FromUtf8(text));
}

QtTextRenderer& QtText() {
  static QtTextRenderer renderer;
  return renderer;
}

}  // namespace zantrel
