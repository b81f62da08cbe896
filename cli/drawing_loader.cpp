/*
 * Lets commands draw through a plugin whose entries are reached by way of one struct. LoadDrawing
 * opens it and keeps the pointer for later callers; a DrawingSession starts it, passes text, image
 * and figure work on as plain pointers and numbers, and stops it when destroyed. Result codes from
 * the plugin become exceptions here.
 */
#include "drawing_loader.hpp"

#include <stdexcept>

#include "arguments.hpp"
#include "output_file.hpp"
#include "plugin_library.hpp"
#include "version.hpp"

namespace zantrel::cli {

const ZantrelDrawingPlugin& LoadDrawing() {
  // Opened by the first command that draws; a failure is reported again to a later caller.
  static const ZantrelDrawingPlugin* plugin = nullptr;
  if (plugin == nullptr) {
    plugin = static_cast<const ZantrelDrawingPlugin*>(OpenPlugin(
        {ZANTREL_DRAWING_PLUGIN_FILE, "zantrel_drawing_plugin", ZANTREL_DRAWING_STAMP, "drawing"}));
  }
  return *plugin;
}

DrawingSession::DrawingSession(const char* program) : plugin_(LoadDrawing()) {
  // When the start fails, the throw leaves the object unconstructed and its destructor does not
  // run, so Stop follows only a Start that returned 0.
  if (plugin_.Start(program) != 0) {
    throw std::runtime_error("drawing is not available: Qt could not start");
  }
}

DrawingSession::~DrawingSession() {
  plugin_.Stop();
}

namespace {

// The plugin takes a font's size in points: the command line draws the surface at its own size.
void CheckUnscaled(const Font& font) {
  if (font.Scale != 1.0) throw std::logic_error("the command line draws letters unscaled only");
}

}  // namespace

Size DrawingSession::Extent(const Font& font, std::string_view text) {
  CheckUnscaled(font);
  Size size;
  // The text crosses as pointer and length because a string_view need not end in a null character.
  plugin_.TextExtent(font.Face.c_str(), font.Points, font.Bold ? 1 : 0, text.data(), text.size(),
                     &size.Width, &size.Height);
  return size;
}

void DrawingSession::Render(const Font& font, std::string_view text, Color ink, PixelImage& tile) {
  CheckUnscaled(font);
  plugin_.RenderText(font.Face.c_str(), font.Points, font.Bold ? 1 : 0, text.data(), text.size(),
                     ink, tile.Data(), tile.Width(), tile.Height());
}

Color DrawingSession::WindowColor() const {
  return plugin_.WindowColor();
}

void DrawingSession::WritePng(const PixelImage& image, std::FILE* stream,
                              const std::string& path) const {
  const char* error = nullptr;
  const int result = plugin_.WritePng(image.Data(), image.Width(), image.Height(), stream, &error);
  // Code 3 is a failed write and is reported with the path; any other nonzero code throws the
  // plugin's own text, or the fallback when error is still null.
  if (result == 3) throw std::runtime_error(WriteFailure(path, error));
  if (result != 0) throw std::runtime_error(error != nullptr ? error : "cannot encode the picture");
}

Size DrawingSession::FigureDefaultSize(const figure::StudyFigure& figure) const {
  Size size;
  plugin_.FigureDefaultSize(&figure, &size.Width, &size.Height);
  return size;
}

void DrawingSession::WriteFigure(const figure::StudyFigure& study, figure::Format format, Size size,
                                 std::FILE* stream, const std::string& path) const {
  // Every figure says what drew it: the release on the figure, with its commit in the file.
  figure::StudyFigure figure = study;
  // Only the local copy is stamped, so the caller's figure stays unchanged.
  figure.Made = std::string("zantrel-cli ") + VersionNumber();
  figure.Software = std::string("zantrel-cli ") + Version();
  const char* error = nullptr;
  // The format crosses as a number: 0 for PNG, 1 for anything else.
  const int result = plugin_.WriteFigure(&figure, format == figure::Format::Png ? 0 : 1, size.Width,
                                         size.Height, stream, &error);
  if (result == 3) throw std::runtime_error(WriteFailure(path, error));
  if (result != 0) throw std::runtime_error(error != nullptr ? error : "cannot draw the figure");
}

}  // namespace zantrel::cli
