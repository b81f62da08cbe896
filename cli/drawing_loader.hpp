#pragma once

#include <cstdio>
#include <string>

#include "drawing_plugin.hpp"
#include "study_figure.hpp"
#include "text_renderer.hpp"

namespace zantrel::cli {

// Opens the drawing plugin, once per process, from beside this program or from its library
// folder, and checks that it was built with it. Throws std::runtime_error saying why drawing is
// not available. Commands that draw call it before they touch any file, so that a missing plugin
// costs nothing but the message.
const ZantrelDrawingPlugin& LoadDrawing();

// Qt started through the plugin for the length of a command that draws, on its offscreen
// platform; its error messages go to stderr prefixed with `program`.
class DrawingSession : public TextRenderer {
 public:
  explicit DrawingSession(const char* program);
  ~DrawingSession() override;
  DrawingSession(const DrawingSession&) = delete;
  DrawingSession& operator=(const DrawingSession&) = delete;

  // The canvas's letters through Qt's fonts.
  Size Extent(const Font& font, std::string_view text) override;
  void Render(const Font& font, std::string_view text, Color ink, PixelImage& tile) override;

  // The colour of the window's edit boxes, which its surface is cleared with.
  Color WindowColor() const;
  // Writes the image as PNG into the stream, which is the file `path` being written; throws
  // std::runtime_error when encoding or writing fails.
  void WritePng(const PixelImage& image, std::FILE* stream, const std::string& path) const;

  Size FigureDefaultSize(const figure::StudyFigure& figure) const;
  // Draws the figure into the stream, which is the file `path` being written; throws
  // std::runtime_error when that fails.
  void WriteFigure(const figure::StudyFigure& figure, figure::Format format, Size size,
                   std::FILE* stream, const std::string& path) const;

 private:
  const ZantrelDrawingPlugin& plugin_;
};

}  // namespace zantrel::cli
