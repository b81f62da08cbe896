#pragma once

#include <QString>

#include <string_view>

#include "text_renderer.hpp"

namespace zantrel {

// The canvas's letters drawn through Qt's font engine, without antialiasing. Needs a
// QGuiApplication (or QApplication) while it draws.
class QtTextRenderer : public TextRenderer {
 public:
  Size Extent(const Font& font, std::string_view text) override;
  void Render(const Font& font, std::string_view text, Color ink, PixelImage& tile) override;
};

// One renderer for every canvas of the program: it keeps nothing between calls.
QtTextRenderer& QtText();

// The real font for a face name of the program: the Windows faces it names fall back to faces
// that Debian ships (Liberation Serif, IPA P Gothic, IPA Gothic, Lato Black).
struct FontFace {
  QString family;
  int weight;  // QFont::Weight
};
FontFace ResolveFace(std::string_view name, bool bold);

}  // namespace zantrel
