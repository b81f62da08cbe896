#include "drawing_loader.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace zantrel::cli {

namespace {

namespace fs = std::filesystem;

// The folder of this program's file, whatever the name it was started by.
fs::path ProgramFolder() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  return fs::path(std::string(buffer.data(), static_cast<std::size_t>(length))).parent_path();
}

// Where the plugin may lie: beside the program (the build tree), then in the installed library
// folder.
std::vector<fs::path> PluginCandidates() {
  const fs::path folder = ProgramFolder();
  if (folder.empty()) return {};
  return {folder / ZANTREL_DRAWING_PLUGIN_FILE,
          (folder / ZANTREL_DRAWING_PLUGIN_INSTALL_DIR / ZANTREL_DRAWING_PLUGIN_FILE)
              .lexically_normal()};
}

const ZantrelDrawingPlugin& OpenPlugin() {
  const std::vector<fs::path> candidates = PluginCandidates();
  for (const fs::path& path : candidates) {
    if (access(path.c_str(), F_OK) != 0) continue;
    // Kept open to the end of the process: Qt cannot be unloaded cleanly.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* reason = dlerror();
      throw std::runtime_error("drawing is not available: cannot load " + path.string() + ": " +
                               (reason != nullptr ? reason : "unknown error"));
    }
    const auto entry =
        reinterpret_cast<ZantrelDrawingPluginEntry>(dlsym(library, "zantrel_drawing_plugin"));
    const ZantrelDrawingPlugin* plugin = entry != nullptr ? entry() : nullptr;
    if (plugin == nullptr || plugin->Stamp == nullptr ||
        std::strcmp(plugin->Stamp, ZANTREL_DRAWING_STAMP) != 0) {
      throw std::runtime_error("drawing is not available: " + path.string() +
                               " is not the drawing plugin of this zantrel-cli (build " +
                               ZANTREL_DRAWING_STAMP + "): install the two together");
    }
    return *plugin;
  }
  std::string places;
  for (const fs::path& path : candidates) {
    places += (places.empty() ? "" : " or ") + path.parent_path().string();
  }
  throw std::runtime_error(std::string("drawing is not available: its plugin ") +
                           ZANTREL_DRAWING_PLUGIN_FILE + " is missing" +
                           (places.empty() ? "" : " (looked in " + places + ")") +
                           "; install it with zantrel-cli");
}

}  // namespace

const ZantrelDrawingPlugin& LoadDrawing() {
  // Opened by the first command that draws; a failure is reported again to a later caller.
  static const ZantrelDrawingPlugin* plugin = nullptr;
  if (plugin == nullptr) plugin = &OpenPlugin();
  return *plugin;
}

DrawingSession::DrawingSession(const char* program) : plugin_(LoadDrawing()) {
  if (plugin_.Start(program) != 0) {
    throw std::runtime_error("drawing is not available: Qt could not start");
  }
}

DrawingSession::~DrawingSession() {
  plugin_.Stop();
}

Size DrawingSession::Extent(const Font& font, std::string_view text) {
  Size size;
  plugin_.TextExtent(font.Face.c_str(), font.Points, font.Bold ? 1 : 0, text.data(), text.size(),
                     &size.Width, &size.Height);
  return size;
}

void DrawingSession::Render(const Font& font, std::string_view text, Color ink, PixelImage& tile) {
  plugin_.RenderText(font.Face.c_str(), font.Points, font.Bold ? 1 : 0, text.data(), text.size(),
                     ink, tile.Data(), tile.Width(), tile.Height());
}

Color DrawingSession::WindowColor() const {
  return plugin_.WindowColor();
}

void DrawingSession::WritePng(const PixelImage& image, std::FILE* stream) const {
  if (plugin_.WritePng(image.Data(), image.Width(), image.Height(), stream) != 0) {
    throw std::runtime_error("cannot encode the picture as PNG");
  }
}

Size DrawingSession::FigureDefaultSize(const figure::StudyFigure& figure) const {
  Size size;
  plugin_.FigureDefaultSize(&figure, &size.Width, &size.Height);
  return size;
}

void DrawingSession::WriteFigure(const figure::StudyFigure& figure, figure::Format format,
                                 Size size, std::FILE* stream, const std::string& path) const {
  const char* error = nullptr;
  const int result = plugin_.WriteFigure(&figure, format == figure::Format::Png ? 0 : 1, size.Width,
                                         size.Height, stream, &error);
  if (result == 1) throw std::runtime_error("cannot write the figure \"" + path + "\"");
  if (result != 0) throw std::runtime_error(error != nullptr ? error : "cannot draw the figure");
}

}  // namespace zantrel::cli
