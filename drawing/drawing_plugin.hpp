#pragma once

// The entry table of the drawing plugin: the part of the drawing that needs Qt (letters through
// Qt's fonts, the window's colours, PNG encoding and the study figures of Qt Charts), built as a
// shared library that a program opens only when it draws, so that its other commands start
// without loading Qt. Plain C types; the one C++ object that crosses, a figure::StudyFigure, is
// compiled from the same header on both sides, which the Stamp checks.

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {

struct ZantrelDrawingPlugin {
  // Must equal the program's ZANTREL_DRAWING_STAMP: the project version and a digest of this
  // header and of study_figure.hpp, so that a plugin of another build is refused, not called.
  const char* Stamp;

  // Starts Qt on its offscreen platform; its error messages go to stderr, prefixed with
  // `program`. Returns 0, or non-zero when Qt could not start. Stop ends it.
  int (*Start)(const char* program);
  void (*Stop)();

  // The colour of the window's edit boxes, 0xAARRGGBB.
  std::uint32_t (*WindowColor)();

  // The canvas's letters; text is UTF-8 of `length` bytes, face a face name of the program.
  void (*TextExtent)(const char* face, int points, int bold, const char* text, std::size_t length,
                     int* width, int* height);
  // Draws onto `pixels` (width x height, rows without padding, 0xAARRGGBB) filled with the
  // background.
  void (*RenderText)(const char* face, int points, int bold, const char* text, std::size_t length,
                     std::uint32_t ink, std::uint32_t* pixels, int width, int height);

  // Writes the pixels as PNG into the stream. Returns 0, 2 when encoding failed, or 3 when
  // writing failed, with *error saying why (such as "No space left on device"; valid until the
  // next call).
  int (*WritePng)(const std::uint32_t* pixels, int width, int height, std::FILE* stream,
                  const char** error);

  // A figure::StudyFigure's default size, and the figure drawn at a size into the stream as PNG
  // (format 0) or SVG (1). Returns 0, 2 when drawing or encoding failed, 3 when writing failed,
  // with *error saying why (valid until the next call).
  void (*FigureDefaultSize)(const void* figure, int* width, int* height);
  int (*WriteFigure)(const void* figure, int format, int width, int height, std::FILE* stream,
                     const char** error);
};

// The one symbol the plugin exports.
const ZantrelDrawingPlugin* zantrel_drawing_plugin();
typedef const ZantrelDrawingPlugin* (*ZantrelDrawingPluginEntry)();

}  // extern "C"

// The plugin's file name, found beside the program or in its library folder.
#define ZANTREL_DRAWING_PLUGIN_FILE "zantrel-drawing.so"
