/*
 * Offers the Qt drawing code through a table of plain functions that take C types. A caller
 * fetches the table, calls Start before anything that needs Qt's fonts or palette, and calls Stop
 * at the end. Pictures and figures are first encoded into memory and then written to the caller's
 * stream by WriteBytes. Failures come back as codes, 2 for encoding and 3 for writing, with a text
 * held in lastError.
 */
#include "drawing_plugin.hpp"

#include <QBuffer>
#include <QGuiApplication>
#include <QPalette>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "offscreen_application.hpp"
#include "qt_text_renderer.hpp"
#include "study_plots.hpp"

namespace zantrel {
namespace {

// Owned here from Start to Stop, as Qt's text and palette functions rely on a living application
// object.
std::unique_ptr<OffscreenApplication> application;
// Backs the error pointers handed out by Failure, so a caller must read or copy a message before
// the next failure replaces it.
std::string lastError;

// Turns a standard exception from the application's constructor into a return value, so that it
// does not cross the table's C-style boundary.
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
  // The caller's pixels are the background the letters are drawn on, so they are copied in before
  // rendering and the result copied back. The buffer must hold width x height pixels without gaps
  // between rows.
  std::copy(pixels, pixels + static_cast<std::size_t>(width) * height, tile.Data());
  QtText().Render(FontOf(face, points, bold), {text, length}, ink, tile);
  std::copy(tile.Data(), tile.Data() + static_cast<std::size_t>(width) * height, pixels);
}

// Returns `code` with *error saying why.
int Failure(int code, std::string why, const char** error) {
  lastError = std::move(why);
  *error = lastError.c_str();
  return code;
}

// Writes and flushes the encoded bytes; 0, or 3 with the system's reason (such as "No space left
// on device") when that fails. The encoders write into memory first, as they lose the reason
// (libpng says only "Write Error", on stderr). The caller commits the stream.
int WriteBytes(const QByteArray& bytes, std::FILE* stream, const char** error) {
  // Cleared so that an error left from an earlier call is not reported as the reason; EIO stands
  // in when the failing call sets none. The flush is part of the test because buffered data may
  // fail only when it leaves the buffer.
  errno = 0;
  if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) !=
          static_cast<std::size_t>(bytes.size()) ||
      std::fflush(stream) != 0) {
    return Failure(3, std::strerror(errno != 0 ? errno : EIO), error);
  }
  return 0;
}

int WritePng(const std::uint32_t* pixels, int width, int height, std::FILE* stream,
             const char** error) {
  // The QImage wraps the caller's pixels without copying them, so they must stay in place until
  // the encoding is done. Each row is exactly width x 4 bytes.
  const QImage image(reinterpret_cast<const uchar*>(pixels), width, height,
                     static_cast<qsizetype>(width) * 4, QImage::Format_RGB32);
  const QByteArray bytes = figure::EncodedPng(image);
  if (bytes.isEmpty()) return Failure(2, "cannot encode the picture as PNG", error);
  return WriteBytes(bytes, stream, error);
}

void FigureDefaultSize(const void* figure, int* width, int* height) {
  // The pointer must refer to a StudyFigure, as the cast cannot check it. The parameter does not
  // hide the namespace of the same name, since a lookup before :: skips variables.
  const QSize size = figure::DefaultSize(*static_cast<const figure::StudyFigure*>(figure));
  *width = size.width();
  *height = size.height();
}

int WriteFigure(const void* figure, int format, int width, int height, std::FILE* stream,
                const char** error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  try {
    figure::WriteFigure(*static_cast<const figure::StudyFigure*>(figure),
                        format == 0 ? figure::Format::Png : figure::Format::Svg,
                        QSize(width, height), buffer);
  } catch (const std::exception& failure) {
    // The message is copied into lastError, because the exception and its text end with this
    // block. Nothing has reached the stream at this point.
    return Failure(2, failure.what(), error);
  }
  return WriteBytes(bytes, stream, error);
}

// Filled by position, so the entries must follow the field order of ZantrelDrawingPlugin.
const ZantrelDrawingPlugin Table{
    ZANTREL_DRAWING_STAMP, Start,       Stop, WindowColor, TextExtent, RenderText, WritePng,
    FigureDefaultSize,     WriteFigure,
};

}  // namespace
}  // namespace zantrel

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// name in the loaded library. The table is static, so the pointer holds as long as the library
// stays loaded.
extern "C" __attribute__((visibility("default"))) const ZantrelDrawingPlugin*
zantrel_drawing_plugin() {
  return &zantrel::Table;
}
