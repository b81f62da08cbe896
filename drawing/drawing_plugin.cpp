#include "drawing_plugin.hpp"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>

#include <exception>
#include <memory>
#include <string>

#include "offscreen_application.hpp"
#include "qt_text_renderer.hpp"
#include "study_plots.hpp"

namespace zantrel {
namespace {

std::unique_ptr<OffscreenApplication> application;
std::string lastError;

int Start(const char* program) {
  try {
    application = std::make_unique<OffscreenApplication>(program);
    return 0;
  } catch (const std::exception&) {
    return 1;
  }
}

void Stop() {
  application.reset();
}

std::uint32_t WindowColor() {
  return QGuiApplication::palette().color(QPalette::Base).rgb();
}

Font FontOf(const char* face, int points, int bold) {
  return {face, points, bold != 0};
}

void TextExtent(const char* face, int points, int bold, const char* text, std::size_t length,
                int* width, int* height) {
  const Size extent = QtText().Extent(FontOf(face, points, bold), {text, length});
  *width = extent.Width;
  *height = extent.Height;
}

void RenderText(const char* face, int points, int bold, const char* text, std::size_t length,
                std::uint32_t ink, std::uint32_t* pixels, int width, int height) {
  PixelImage tile(width, height, 0);
  std::copy(pixels, pixels + static_cast<std::size_t>(width) * height, tile.Data());
  QtText().Render(FontOf(face, points, bold), {text, length}, ink, tile);
  std::copy(tile.Data(), tile.Data() + static_cast<std::size_t>(width) * height, pixels);
}

// Qt writes through the C stream, whose buffer the caller flushes and commits.
int WritePng(const std::uint32_t* pixels, int width, int height, std::FILE* stream) {
  const QImage image(reinterpret_cast<const uchar*>(pixels), width, height,
                     static_cast<qsizetype>(width) * 4, QImage::Format_RGB32);
  QFile file;
  if (!file.open(stream, QIODevice::WriteOnly) || !image.save(&file, "PNG")) return 1;
  file.close();  // flushes; the stream itself stays open
  return 0;
}

void FigureDefaultSize(const void* figure, int* width, int* height) {
  const QSize size = figure::DefaultSize(*static_cast<const figure::StudyFigure*>(figure));
  *width = size.width();
  *height = size.height();
}

int WriteFigure(const void* figure, int format, int width, int height, std::FILE* stream,
                const char** error) {
  QFile file;
  if (!file.open(stream, QIODevice::WriteOnly)) return 1;
  try {
    figure::WriteFigure(*static_cast<const figure::StudyFigure*>(figure),
                        format == 0 ? figure::Format::Png : figure::Format::Svg,
                        QSize(width, height), file);
  } catch (const std::exception& failure) {
    lastError = failure.what();
    *error = lastError.c_str();
    return 2;
  }
  file.close();  // flushes; the stream itself stays open
  return 0;
}

const ZantrelDrawingPlugin Table{
    ZANTREL_DRAWING_STAMP, Start,       Stop, WindowColor, TextExtent, RenderText, WritePng,
    FigureDefaultSize,     WriteFigure,
};

}  // namespace
}  // namespace zantrel

extern "C" __attribute__((visibility("default"))) const ZantrelDrawingPlugin*
zantrel_drawing_plugin() {
  return &zantrel::Table;
}
