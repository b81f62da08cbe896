#pragma once

#include "text_renderer.hpp"

namespace zantrel::web {

// Letters from the browser's own fonts, drawn on an OffscreenCanvas by page/text.js and taken
// over one colour per pixel, so that the canvas's rule of no blending holds.
class BrowserTextRenderer : public TextRenderer {
 public:
  Size Extent(const Font& font, std::string_view text) override;
  void Render(const Font& font, std::string_view text, Color ink, PixelImage& tile) override;
};

}  // namespace zantrel::web
