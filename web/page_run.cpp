#include "page_run.hpp"

#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "browser_text_renderer.hpp"
#include "csv_recorder.hpp"
#include "observer_pair.hpp"
#include "run_outcome.hpp"
#include "run_summary.hpp"
#include "window_picture.hpp"

// Defined by page/run_worker.js: shows the surface (pixels as the canvas holds them) and the
// counters.
EM_JS(void, zantrel_show_frame, (const void* pixels, int round, int iteration, int final), {
  zantrelShowFrame(HEAPU8.subarray(pixels, pixels + 600 * 600 * 4), round, iteration, final);
});

namespace zantrel::web {

namespace {

using studies::ObserverPair;

// The window's picture, handed to the page now and then as the run goes: the counters at every
// iteration would be thousands of messages a second.
class FrameObserver : public WindowPicture {
 public:
  FrameObserver(Canvas& canvas, double frameMilliseconds)
      : WindowPicture(canvas, 0xFFFFFF), frameMilliseconds_(frameMilliseconds) {}

  void RoundBegun(const Population& population, const RunState& state) override {
    WindowPicture::RoundBegun(population, state);
    round_ = state.Round;
  }
  void IterationBegun(const Population&, const RunState& state) override {
    iteration_ = state.Iteration;
    if (emscripten_get_now() - shown_ >= frameMilliseconds_) Show(false);
  }
  void RoundShown(const Population& population, const RunState& state) override {
    WindowPicture::RoundShown(population, state);
    if (emscripten_get_now() - shown_ >= frameMilliseconds_) Show(false);
  }
  void RunEnded(const Population& population, const RunState& state) override {
    WindowPicture::RunEnded(population, state);
    Show(true);
  }

 private:
  // The canvas holds 0xAARRGGBB words; the browser's image data takes bytes R, G, B, A.
  void Show(bool final) {
    const PixelImage& image = canvas_.Image();
    const std::size_t count = static_cast<std::size_t>(image.Width()) * image.Height();
    rgba_.resize(count * 4);
    const Color* pixels = image.Data();
    for (std::size_t k = 0; k < count; ++k) {
      rgba_[4 * k] = static_cast<std::uint8_t>(pixels[k] >> 16);
      rgba_[4 * k + 1] = static_cast<std::uint8_t>(pixels[k] >> 8);
      rgba_[4 * k + 2] = static_cast<std::uint8_t>(pixels[k]);
      rgba_[4 * k + 3] = 0xFF;
    }
    zantrel_show_frame(rgba_.data(), round_, iteration_, final);
    shown_ = emscripten_get_now();
  }

  double frameMilliseconds_;
  double shown_ = 0;
  int round_ = 0;
  int iteration_ = 0;
  std::vector<std::uint8_t> rgba_;
};

// A stream whose bytes go to the page in chunks of a megabyte.
class ChunkFile {
 public:
  explicit ChunkFile(const CsvSink& sink) : sink_(sink), buffer_(1 << 20) {
    file_ = fopencookie(this, "w", {nullptr, &ChunkFile::Write, nullptr, nullptr});
    if (file_ == nullptr) throw CsvWriteError(errno);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  }
  ~ChunkFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  ChunkFile(const ChunkFile&) = delete;
  ChunkFile& operator=(const ChunkFile&) = delete;

  std::FILE* Stream() { return file_; }
  // Hands over the last bytes; the file's size.
  std::uint64_t Close() {
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0 || failed_) throw CsvWriteError(ENOMEM);
    return bytes_;
  }

 private:
  static ssize_t Write(void* cookie, const char* bytes, std::size_t size) {
    auto& file = *static_cast<ChunkFile*>(cookie);
    if (file.failed_ || !file.sink_(bytes, size)) {
      file.failed_ = true;
      errno = ENOMEM;
      return -1;
    }
    file.bytes_ += size;
    return static_cast<ssize_t>(size);
  }

  const CsvSink& sink_;
  std::vector<char> buffer_;
  std::FILE* file_ = nullptr;
  std::uint64_t bytes_ = 0;
  bool failed_ = false;
};

}  // namespace

PageRunResult RunForPage(const ModelSettings& settings, std::uint64_t seed, const CsvSink& csv,
                         bool drawing, double frameMilliseconds) {
  ChunkFile file(csv);
  CsvRecorder recorder(file.Stream(), true, true);
  studies::RunOutcome outcome;
  if (drawing) {
    BrowserTextRenderer text;
    Canvas canvas(text);
    FrameObserver picture(canvas, frameMilliseconds);
    ObserverPair observers(recorder, picture);
    outcome = studies::RunSeeded(settings, seed, &observers);
  } else {
    outcome = studies::RunSeeded(settings, seed, &recorder);
  }
  const std::uint64_t bytes = file.Close();
  return {bytes, studies::RunSummaryText(settings, outcome)};
}

}  // namespace zantrel::web
