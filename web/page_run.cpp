#include "page_run.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "browser_text_renderer.hpp"
#include "csv_recorder.hpp"
#include "figure_json.hpp"
#include "observer_pair.hpp"
#include "run_figure.hpp"
#include "run_outcome.hpp"
#include "run_summary.hpp"
#include "window_picture.hpp"

namespace zantrel::web {

namespace {

using studies::ObserverPair;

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

PageRunResult RunForPage(const ModelSettings& settings, std::uint64_t seed, const CsvSink& csv) {
  ChunkFile file(csv);
  CsvRecorder recorder(file.Stream(), true, true);
  const studies::RunOutcome outcome = studies::RunSeeded(settings, seed, &recorder);
  const std::uint64_t bytes = file.Close();
  return {bytes, studies::RunSummaryText(settings, outcome)};
}

struct PageSession::Parts {
  Parts(const ModelSettings& given, std::uint64_t seed, CsvSink sink)
      : settings(given),
        drawn(given.Agents == ScenarioAgentCount),
        csvSink(std::move(sink)),
        csv(csvSink),
        recorder(csv.Stream(), true, true),
        canvas(text),
        picture(canvas, 0xFFFFFF),
        observers(recorder, picture),
        run(settings, seed, drawn ? static_cast<RunObserver*>(&observers) : &recorder, true,
            {.Measures = true}) {}

  ModelSettings settings;
  bool drawn;
  CsvSink csvSink;
  ChunkFile csv;
  CsvRecorder recorder;
  BrowserTextRenderer text;
  Canvas canvas;
  WindowPicture picture;
  ObserverPair observers;
  studies::SteppedRun run;
  Frame frame;
  std::uint64_t csvBytes = 0;
  bool csvClosed = false;
};

PageSession::PageSession(const ModelSettings& settings, std::uint64_t seed, CsvSink csv)
    : parts_(std::make_unique<Parts>(settings, seed, std::move(csv))) {}

PageSession::~PageSession() = default;

int PageSession::Advance(int iterations, bool toRoundEnd) {
  return parts_->run.Advance(iterations, toRoundEnd);
}
bool PageSession::Ended() const {
  return parts_->run.Ended();
}
int PageSession::Round() const {
  return parts_->run.Round();
}
int PageSession::Iteration() const {
  return parts_->run.Iteration();
}
int PageSession::RoundsCompleted() const {
  return parts_->run.RoundsCompleted();
}
bool PageSession::Drawn() const {
  return parts_->drawn;
}

// The canvas holds 0xAARRGGBB words; the browser's image data takes bytes R, G, B, A.
const PageSession::Frame& PageSession::TakeFrame() {
  Frame& frame = parts_->frame;
  frame.Rects.clear();
  frame.Rgba.clear();
  const PixelImage& image = parts_->canvas.Image();
  const Region dirty = parts_->canvas.TakeDirty();
  for (const Rect& area : dirty.Areas()) {
    const int left = std::max(area.Left, 0), top = std::max(area.Top, 0);
    const int right = std::min(area.Right, image.Width());
    const int bottom = std::min(area.Bottom, image.Height());
    if (right <= left || bottom <= top) continue;
    frame.Rects.insert(frame.Rects.end(), {left, top, right, bottom});
    std::size_t at = frame.Rgba.size();
    frame.Rgba.resize(at + static_cast<std::size_t>(right - left) * (bottom - top) * 4);
    std::uint8_t* out = frame.Rgba.data() + at;
    for (int y = top; y < bottom; ++y) {
      const Color* row = image.Row(y);
      for (int x = left; x < right; ++x, out += 4) {
        const Color pixel = row[x];
        out[0] = static_cast<std::uint8_t>(pixel >> 16);
        out[1] = static_cast<std::uint8_t>(pixel >> 8);
        out[2] = static_cast<std::uint8_t>(pixel);
        out[3] = 0xFF;
      }
    }
  }
  return frame;
}

std::uint64_t PageSession::CloseCsv() {
  Parts& p = *parts_;
  if (!p.run.Ended()) throw std::logic_error("the run's CSV is closed before its end");
  if (!p.csvClosed) {
    p.csvClosed = true;
    p.csvBytes = p.csv.Close();
  }
  return p.csvBytes;
}

std::string PageSession::Summary() {
  return studies::RunSummaryText(parts_->settings, parts_->run.Outcome());
}

std::vector<int> PageSession::Counts() const {
  const Population& agents = parts_->run.Agents();
  std::vector<int> counts(GroupTotal + 1, 0);
  for (int g = 1; g <= GroupTotal; ++g) counts[g] = agents.GroupCount[g];
  return counts;
}

std::string PageSession::FigureJson() {
  return FigureJsonText(studies::RunFigureOf(parts_->settings, parts_->run.Outcome()));
}

}  // namespace zantrel::web
