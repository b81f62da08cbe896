/*
 * Measures and draws text by handing each request to the page's zantrelText object, which writes
 * pixels straight into the caller's tile. Extent and Render derive face, pixel size and weight
 * alike, so measured and drawn text agree.
 */
#include "browser_text_renderer.hpp"

#include <emscripten.h>

#include <string>

// Defined by page/text.js in the scope that loads the module.
EM_JS(int, zantrel_text_width, (const char* face, int pixels, int bold, const char* text),
      { return zantrelText.width(UTF8ToString(face), pixels, bold, UTF8ToString(text)); });
EM_JS(int, zantrel_text_height, (const char* face, int pixels, int bold),
      { return zantrelText.height(UTF8ToString(face), pixels, bold); });
// The signed `ink` becomes unsigned again through `>>> 0`. HEAPU32 counts 32-bit words, so the
// byte address is divided by four: 4096 becomes index 1024.
EM_JS(void, zantrel_text_render,
      (const char* face, int pixels, int bold, const char* text, int ink, void* tile, int width,
       int height),
      {
        zantrelText.render(UTF8ToString(face), pixels, bold, UTF8ToString(text), ink >>> 0,
                           HEAPU32.subarray(tile >> 2, (tile >> 2) + width * height), width,
                           height);
      });

namespace zantrel::web {

Size BrowserTextRenderer::Extent(const Font& font, std::string_view text) {
  // UTF8ToString reads up to a zero byte, which a string_view need not have, hence the copies.
  const std::string face(font.Face), letters(text);
  const int pixels = FontPixels(font);
  return {zantrel_text_width(face.c_str(), pixels, font.Bold, letters.c_str()),
          zantrel_text_height(face.c_str(), pixels, font.Bold)};
}

void BrowserTextRenderer::Render(const Font& font, std::string_view text, Color ink,
                                 PixelImage& tile) {
  if (tile.Empty()) return;
  const std::string face(font.Face), letters(text);
  zantrel_text_render(face.c_str(), FontPixels(font), font.Bold, letters.c_str(),
                      static_cast<int>(ink), tile.Data(), tile.Width(), tile.Height());
}

}  // namespace zantrel::web
