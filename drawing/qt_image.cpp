/*
 * Bridges the canvas's own pixel and area types to Qt's, sharing the pixels but building a new
 * region.
 */
#include "qt_image.hpp"

namespace zantrel {

QImage ImageView(const PixelImage& image) {
  return QImage(reinterpret_cast<const uchar*>(image.Data()), image.Width(), image.Height(),
                static_cast<qsizetype>(image.Width()) * 4, QImage::Format_RGB32);
}

QRegion ToQRegion(const Region& region) {
  QRegion result;
  for (const Rect& r : region.Areas()) {
    // Overlapping areas merge in the union.
    if (!r.Empty()) result |= QRect(r.Left, r.Top, r.Width(), r.Height());
  }
  return result;
}

}  // namespace zantrel
