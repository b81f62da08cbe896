#include "canvas.hpp"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zantrel {

namespace {

QFont MakeFont(const QString& name, int points, bool bold) {
  const FontFace face = ResolveFace(name, bold);
  QFont font(face.family);
  font.setPixelSize(PixelHeightOfPoints(points));
  font.setWeight(static_cast<QFont::Weight>(face.weight));
  // One colour per pixel: the charts are compared to the pixel.
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

}  // namespace

QString TimesNewRomanFace() {
  return QStringLiteral("Times New Roman");
}
QString ArialBlackFace() {
  return QStringLiteral("Arial Black");
}
QString ProportionalGothicFace() {
  return QString::fromUtf8(
      "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7"
      "\xE3\x83\x83\xE3\x82\xAF");
}
QString FixedGothicFace() {
  return QString::fromUtf8(
      "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83"
      "\xE3\x82\xAF");
}

FontFace ResolveFace(const QString& name, bool bold) {
  const int weight = bold ? QFont::Bold : QFont::Normal;
  if (name == TimesNewRomanFace()) return {QStringLiteral("Liberation Serif"), weight};
  if (name == ProportionalGothicFace()) return {QStringLiteral("IPAPGothic"), weight};
  if (name == FixedGothicFace()) return {QStringLiteral("IPAGothic"), weight};
  // A heavy face whatever the style asks: the face itself is the weight.
  if (name == ArialBlackFace()) return {QStringLiteral("Lato"), QFont::Black};
  return {name, weight};
}

Canvas::Canvas() : FontName(ProportionalGothicFace()), image_(Width, Height, QImage::Format_RGB32) {
  image_.fill(Qt::white);
}

std::size_t Canvas::TextKeyHash::operator()(const TextKey& key) const {
  std::size_t h = qHash(key.face);
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(static_cast<std::size_t>(key.size));
  mix(key.bold ? 1 : 0);
  mix(key.font);
  mix(key.brush);
  mix(qHash(key.text));
  return h;
}

namespace {

long long Area(const QRect& r) {
  return static_cast<long long>(r.width()) * r.height();
}

// Two areas merge when their joint bounding box adds little that was not drawn.
constexpr long long MergeSlack = 4096;
constexpr std::size_t MaxDirtyRects = 16;

}  // namespace

void Canvas::Touch(const QRect& area) {
  for (QRect& r : dirty_) {
    const QRect joined = r | area;
    if (Area(joined) <= Area(r) + Area(area) + MergeSlack) {
      r = joined;
      return;
    }
  }
  if (dirty_.size() < MaxDirtyRects) {
    dirty_.push_back(area);
    return;
  }
  QRect all = area;
  for (const QRect& r : dirty_) all |= r;
  dirty_.assign(1, all);
}

QRegion Canvas::TakeDirty() {
  QRegion region;
  for (const QRect& r : dirty_) region |= r;
  dirty_.clear();
  return region;
}

void Canvas::FillSpan(int y, int x1, int x2, QRgb color) {
  if (y < 0 || y >= Height) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, Width - 1);
  if (x1 > x2) return;
  QRgb* row = Row(y);
  std::fill(row + x1, row + x2 + 1, color);
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 <= x1 || y2 <= y1) return;
  BeginDrawing();
  Touch(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
  const QRgb brush = BrushColor.rgb();
  const QRgb pen = PenColor.rgb();
  for (int y = y1; y < y2; ++y) FillSpan(y, x1, x2 - 1, brush);
  FillSpan(y1, x1, x2 - 1, pen);
  FillSpan(y2 - 1, x1, x2 - 1, pen);
  for (int y = y1; y < y2; ++y) {
    SetPixel(x1, y, pen);
    SetPixel(x2 - 1, y, pen);
  }
}

QSize Canvas::TextExtent(const QString& text) {
  return RenderedText(text).size();
}

const QImage& Canvas::RenderedText(const QString& text) {
  const bool bold = FontStyleValue == FontStyle::Bold;
  TextKey key{FontName, FontSize, bold, FontColor.rgb(), BrushColor.rgb(), text};
  auto found = textCache_.find(key);
  if (found != textCache_.end()) return found->second;

  const QFont font = MakeFont(FontName, FontSize, bold);
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(text);
  const int height = metrics.height();
  QImage tile(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
  tile.fill(BrushColor);
  if (!tile.isNull()) {
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.setPen(FontColor);
    painter.drawText(0, metrics.ascent(), text);
  }
  return textCache_.emplace(std::move(key), std::move(tile)).first->second;
}

void Canvas::TextOut(int x, int y, const QString& text) {
  const QImage& tile = RenderedText(text);
  const int width = tile.width();
  const int height = tile.height();
  Touch(QRect(x, y, width, height));
  // The part of the tile that lies on the image.
  const int firstColumn = std::max(0, -x);
  const int lastColumn = std::min(width, Width - x);
  const int firstRow = std::max(0, -y);
  const int lastRow = std::min(height, Height - y);
  if (firstColumn >= lastColumn || firstRow >= lastRow) return;
  BeginDrawing();
  const auto* source = reinterpret_cast<const QRgb*>(tile.constBits());
  const qsizetype sourceStride = tile.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  for (int row = firstRow; row < lastRow; ++row) {
    const QRgb* from = source + row * sourceStride;
    std::copy(from + firstColumn, from + lastColumn, Row(y + row) + x + firstColumn);
  }
}

void Canvas::MoveTo(int x, int y) {
  position_ = {x, y};
}

void Canvas::LineTo(int x, int y) {
  BeginDrawing();
  Line(position_, {x, y}, PenColor.rgb(), false);
  position_ = {x, y};
}

void Canvas::Line(QPoint from, QPoint to, QRgb color, bool withEnd) {
  // QRect::normalized() would shrink a rectangle given by reversed corners; build it directly.
  Touch(QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
              QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y()))));
  int x = from.x();
  int y = from.y();
  const int dx = std::abs(to.x() - x);
  const int dy = -std::abs(to.y() - y);
  const int sx = x < to.x() ? 1 : -1;
  const int sy = y < to.y() ? 1 : -1;
  int error = dx + dy;
  while (true) {
    const bool atEnd = x == to.x() && y == to.y();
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

void Canvas::Polygon(std::span<const QPoint> points) {
  if (points.empty()) return;
  BeginDrawing();
  const QRgb brush = BrushColor.rgb();
  int top = points[0].y();
  int bottom = top;
  for (const QPoint& p : points) {
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  // Even-odd fill of the pixels whose coordinates lie inside or on the outline: each edge counts
  // for the rows from its upper end up to, not including, its lower end, so that a vertex shared
  // by two edges is counted once.
  std::vector<double> crossings;
  const std::size_t n = points.size();
  for (int y = std::max(top, 0); y <= std::min(bottom, Height - 1); ++y) {
    crossings.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const QPoint a = points[i];
      const QPoint b = points[(i + 1) % n];
      if (a.y() == b.y()) continue;
      const QPoint upper = a.y() < b.y() ? a : b;
      const QPoint lower = a.y() < b.y() ? b : a;
      if (y < upper.y() || y >= lower.y()) continue;
      crossings.push_back(upper.x() + static_cast<double>(y - upper.y()) * (lower.x() - upper.x()) /
                                          (lower.y() - upper.y()));
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      FillSpan(y, static_cast<int>(std::ceil(crossings[i])),
               static_cast<int>(std::floor(crossings[i + 1])), brush);
    }
  }
  const QRgb pen = PenColor.rgb();
  for (std::size_t i = 0; i < n; ++i) Line(points[i], points[(i + 1) % n], pen, true);
}

}  // namespace zantrel
