#pragma once

#include <QImage>
#include <QRegion>

#include "geometry.hpp"
#include "pixel_image.hpp"

namespace zantrel {

// The image's pixels as a QImage without a copy: valid while the image lives and keeps its size.
// Read-only; copy() it to keep the pixels.
QImage ImageView(const PixelImage& image);

QRegion ToQRegion(const Region& region);

}  // namespace zantrel
