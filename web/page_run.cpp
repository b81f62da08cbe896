#include "page_run.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "browser_text_renderer.hpp"
#include "csv_recorder.hpp"
#include "observer_pair.hpp"
#include "run_outcome.hpp"
#include "run_summary.hpp"
#include "window_picture.hpp"
#include "run_figure.hpp"
#include "figure_json.hpp"

namespace zantrel::web {

namespace {

using studies::ObserverPair;

// The CSV goes to memory, as the window's "Save run as CSV" keeps it.
class MemoryFile {
 public:
  MemoryFile() : file_(open_memstream(&text_, &size_)) {
    if (file_ == nullptr) throw std::runtime_error("out of memory for the run's CSV");
  }
  ~MemoryFile() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(text_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::FILE* Stream() { return file_; }
  std::string Take() {
    std::fclose(file_);
    file_ = nullptr;
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

}  // namespace

PageRunResult RunForPage(const ModelSettings& settings, std::uint64_t seed) {
  MemoryFile csv;
  CsvRecorder recorder(csv.Stream(), true, true);
  const studies::RunOutcome outcome = studies::RunSeeded(settings, seed, &recorder);
  return {csv.Take(), studies::RunSummaryText(settings, outcome)};
}

struct PageSession::Parts {
  Parts(const ModelSettings& given, std::uint64_t seed)
      : settings(given),
        drawn(given.Agents == ScenarioAgentCount),
        recorder(csv.Stream(), true, true),
        canvas(text),
        picture(canvas, 0xFFFFFF),
        observers(recorder, picture),
        run(settings, seed, drawn ? static_cast<RunObserver*>(&observers) : &recorder, true,
            {.Measures = true}) {}

  ModelSettings settings;
  bool drawn;
  MemoryFile csv;
  CsvRecorder recorder;
  BrowserTextRenderer text;
  Canvas canvas;
  WindowPicture picture;
  ObserverPair observers;
  studies::SteppedRun run;
  Frame frame;
  std::string taken;  // the CSV, once the run has ended
};

PageSession::PageSession(const ModelSettings& settings, std::uint64_t seed)
    : parts_(std::make_unique<Parts>(settings, seed)) {}

PageSession::~PageSession() = default;

int PageSession::Advance(int iterations, bool toRoundEnd) {
  return parts_->run.Advance(iterations, toRoundEnd);
}
bool PageSession::Ended() const { return parts_->run.Ended(); }
int PageSession::Round() const { return parts_->run.Round(); }
int PageSession::Iteration() const { return parts_->run.Iteration(); }
int PageSession::RoundsCompleted() const { return parts_->run.RoundsCompleted(); }
bool PageSession::Drawn() const { return parts_->drawn; }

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

std::string PageSession::Csv() {
  Parts& p = *parts_;
  if (!p.run.Ended()) throw std::logic_error("the run's CSV is asked for before its end");
  if (p.taken.empty()) p.taken = p.csv.Take();
  return p.taken;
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
