/*
 * Plays a run for the page, whole in RunForPage or by steps in a PageSession, and turns its CSV,
 * surface, figure and last iteration into bytes and text. The recorder's rows pass through
 * ChunkFile to the caller's sink. When the settings have ScenarioAgentCount agents, the picture
 * and the iteration watch observe the session's run as well, and TakeFrame collects the areas
 * drawn; otherwise the surface is only cleared. CloseCsv may be called only once the session has
 * ended, by itself or through End.
 */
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
#include "page_iteration.hpp"
#include "run_figure.hpp"
#include "run_outcome.hpp"
#include "run_summary.hpp"
#include "window_picture.hpp"

namespace zantrel::web {

namespace {

using studies::ObserverPair;

// The page's surface is white where the window's is the window colour: the page has no window.
constexpr Color SurfaceColor = 0xFFFFFF;

// The rounds of a run's figure that the page is sent at most: more than a screen's width of
// points, and few enough that drawing the view ten times a second stays cheap.
constexpr std::size_t ShownRounds = 2000;

const GroupPalette& PaletteOf(const SurfaceView& view) {
  return view.ColourBlind ? ColourBlindPalette : WindowPalette;
}

// A stream whose bytes go to the page in chunks of a megabyte.
class ChunkFile {
 public:
  // Keeps a reference to the sink and gives its own address to the stream as the cookie, so the
  // sink must outlive it and it must stay where it was built. The null entries are reading,
  // seeking and closing, which the stream has no use for.
  explicit ChunkFile(const CsvSink& sink) : sink_(sink), buffer_(1 << 20) {
    file_ = fopencookie(this, "w", {nullptr, &ChunkFile::Write, nullptr, nullptr});
    if (file_ == nullptr) throw CsvWriteError(errno);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  }
  // The stream is still open here when Close was not called, as after an exception. fclose then
  // flushes through Write, so the sink must still exist at this point.
  ~ChunkFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  ChunkFile(const ChunkFile&) = delete;
  ChunkFile& operator=(const ChunkFile&) = delete;

  std::FILE* Stream() { return file_; }
  // Hands over the last bytes; the file's size.
  std::uint64_t Close() {
    // fclose flushes what is left in the buffer, so failed_ and bytes_ can change in this very
    // call and are read only after it. Clearing file_ keeps the destructor from closing the stream
    // twice.
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0 || failed_) throw CsvWriteError(ENOMEM);
    return bytes_;
  }

 private:
  static ssize_t Write(void* cookie, const char* bytes, std::size_t size) {
    auto& file = *static_cast<ChunkFile*>(cookie);
    // After one refused chunk the sink is offered no more, so it never gets bytes that follow a
    // gap. The flag stays set for Close to report.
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

// The canvas holds 0xAARRGGBB words; the browser's image data takes bytes R, G, B, A.
void AppendArea(SurfaceFrame& frame, const PixelImage& image, const Rect& area) {
  // Clipped to the image, so that an area outside it adds neither a rectangle nor pixels and the
  // two lists stay in step. An area from (10, 10) to (12, 13) adds four numbers and 2 x 3 x 4 = 24
  // bytes.
  const int left = std::max(area.Left, 0), top = std::max(area.Top, 0);
  const int right = std::min(area.Right, image.Width());
  const int bottom = std::min(area.Bottom, image.Height());
  if (right <= left || bottom <= top) return;
  frame.Rects.insert(frame.Rects.end(), {left, top, right, bottom});
  const std::size_t at = frame.Rgba.size();
  frame.Rgba.resize(at + static_cast<std::size_t>(right - left) * (bottom - top) * 4);
  std::uint8_t* out = frame.Rgba.data() + at;
  for (int y = top; y < bottom; ++y) {
    const Color* row = image.Row(y);
    for (int x = left; x < right; ++x, out += 4) {
      const Color pixel = row[x];
      out[0] = static_cast<std::uint8_t>(pixel >> 16);
      out[1] = static_cast<std::uint8_t>(pixel >> 8);
      out[2] = static_cast<std::uint8_t>(pixel);
      // Each pixel is sent opaque, whatever the top byte of the canvas's word holds.
      out[3] = 0xFF;
    }
  }
}

// Reads the canvas without taking its dirty areas, so the next TakeFrame still reports them.
SurfaceFrame WholeFrame(const Canvas& canvas) {
  SurfaceFrame frame;
  const PixelImage& image = canvas.Image();
  frame.Size = image.Width();
  AppendArea(frame, image, {0, 0, image.Width(), image.Height()});
  return frame;
}

// Keeps of `values`, indexed like `rounds`, those of the rounds kept.
template <class Keep>
void KeepRounds(std::vector<double>& rounds, std::vector<double>& values, const Keep& keep) {
  // Moves the kept values forward in place. `kept` never passes `k`, so no value is overwritten
  // before it is read.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < rounds.size(); ++k) {
    if (keep(rounds[k], k + 1 == rounds.size())) values[kept++] = values[k];
  }
  values.resize(kept);
}

// A long run's figure by every `step`-th round and its last: the page draws lines between the
// rounds kept.
void KeepEveryStep(figure::RunFigure& run, int step) {
  // With a step of 3, rounds 1 to 10 leave 3, 6, 9 and 10.
  const auto keep = [step](double round, bool last) {
    return last || static_cast<long long>(round) % step == 0;
  };
  std::vector<double>& rounds = run.Counts.Rounds;
  // Only the means are thinned, as FigureJsonText writes no other values of a run's groups. The
  // shared rounds must stay whole until every group is done, because KeepRounds matches values to
  // rounds by index.
  for (figure::GroupSeries& group : run.Counts.Groups) {
    std::vector<double> copy = rounds;
    KeepRounds(copy, group.Mean, keep);
  }
  {
    std::vector<double> copy = rounds;
    KeepRounds(copy, rounds, keep);
  }
  for (figure::MeasurePanel& panel : run.Measures) {
    for (figure::MeasureLine& line : panel.Lines) {
      std::vector<double> x = line.X;
      KeepRounds(x, line.Mean, keep);
      KeepRounds(x, line.X, keep);
    }
  }
}

}  // namespace

PageRunResult RunForPage(const ModelSettings& settings, std::uint64_t seed, const CsvSink& csv) {
  ChunkFile file(csv);
  CsvRecorder recorder(file.Stream(), true, true);
  const studies::RunOutcome outcome = studies::RunSeeded(settings, seed, &recorder);
  // Closed here and not by the destructor, so that a refused last chunk throws and the size counts
  // the bytes flushed last.
  const std::uint64_t bytes = file.Close();
  return {bytes, studies::RunSummaryText(settings, outcome)};
}

SurfaceFrame StartingFrame(const ModelSettings& settings, const SurfaceView& view, bool& drawn) {
  BrowserTextRenderer text;
  Canvas canvas(text, view.Scale);
  drawn = settings.Agents == ScenarioAgentCount;
  if (drawn) {
    Population population;
    population.DefaultValues(settings);
    DrawStartingPicture(canvas, SurfaceColor, population, PaletteOf(view));
  } else {
    ClearSurface(canvas, SurfaceColor);
  }
  return WholeFrame(canvas);
}

// Members are built in the order declared and destroyed in reverse, and later ones use earlier
// ones: csv refers to csvSink, the canvas is made with text, and the run is given the observers.
// Moving a member above one it needs would hand it an object not yet built.
struct PageSession::Parts {
  // When the surface is not drawn, the recorder alone observes the run, and neither the picture
  // nor the watch hears of it.
  Parts(const ModelSettings& given, std::uint64_t seed, CsvSink sink, const SurfaceView& shown)
      : settings(given),
        drawn(given.Agents == ScenarioAgentCount),
        csvSink(std::move(sink)),
        csv(csvSink),
        recorder(csv.Stream(), true, true),
        view(shown),
        canvas(std::make_unique<Canvas>(text, shown.Scale)),
        picture(*canvas, SurfaceColor, PaletteOf(shown)),
        drawing(picture, watch),
        observers(recorder, drawing),
        run(settings, seed, drawn ? static_cast<RunObserver*>(&observers) : &recorder, true,
            {.Measures = true}) {}

  ModelSettings settings;
  bool drawn;
  CsvSink csvSink;
  ChunkFile csv;
  CsvRecorder recorder;
  BrowserTextRenderer text;
  SurfaceView view;
  std::unique_ptr<Canvas> canvas;
  WindowPicture picture;
  IterationWatch watch;
  ObserverPair drawing;
  ObserverPair observers;
  studies::SteppedRun run;
  SurfaceFrame frame;
  std::uint64_t csvBytes = 0;
  bool csvClosed = false;
  bool endedEarly = false;
};

PageSession::PageSession(const ModelSettings& settings, std::uint64_t seed, CsvSink csv,
                         const SurfaceView& view)
    : parts_(std::make_unique<Parts>(settings, seed, std::move(csv), view)) {}

PageSession::~PageSession() = default;

int PageSession::Advance(int iterations, bool toRoundEnd) {
  if (parts_->endedEarly) return 0;
  return parts_->run.Advance(iterations, toRoundEnd);
}
void PageSession::End() {
  // A run that has already reached its end is not marked, so EndedEarly stays false for it.
  if (!parts_->run.Ended()) parts_->endedEarly = true;
}
bool PageSession::Ended() const {
  return parts_->endedEarly || parts_->run.Ended();
}
bool PageSession::EndedEarly() const {
  return parts_->endedEarly;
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

void PageSession::SetView(const SurfaceView& view) {
  Parts& p = *parts_;
  // The session's canvas and view are replaced only once the new canvas is painted; the old one
  // lives until then.
  auto canvas = std::make_unique<Canvas>(p.text, view.Scale);
  if (p.drawn) {
    p.picture.DrawOn(*canvas, PaletteOf(view), p.run.Agents());
  } else {
    ClearSurface(*canvas, SurfaceColor);
  }
  p.canvas = std::move(canvas);
  p.view = view;
}

const SurfaceFrame& PageSession::TakeFrame() {
  SurfaceFrame& frame = parts_->frame;
  // One frame is filled again on each call, to reuse its buffers, so the reference returned shows
  // these pixels only until the next call.
  frame.Rects.clear();
  frame.Rgba.clear();
  const PixelImage& image = parts_->canvas->Image();
  frame.Size = image.Width();
  const Region dirty = parts_->canvas->TakeDirty();
  for (const Rect& area : dirty.Areas()) AppendArea(frame, image, area);
  return frame;
}

SurfaceFrame PageSession::NativeFrame() const {
  const Parts& p = *parts_;
  // At any other scale the surface is drawn again on a canvas of its own, not resized, and the
  // session's canvas keeps its dirty areas.
  if (p.view.Scale == 1.0) return WholeFrame(*p.canvas);
  BrowserTextRenderer text;
  Canvas native(text);
  if (p.drawn) {
    p.picture.DrawAgain(native, PaletteOf(p.view), p.run.Agents());
  } else {
    ClearSurface(native, SurfaceColor);
  }
  return WholeFrame(native);
}

void PageSession::WatchIterations(bool watch) {
  // Read when an iteration begins, so a change counts from the next one.
  parts_->watch.Watching = watch;
}

std::uint64_t PageSession::CloseCsv() {
  Parts& p = *parts_;
  if (!Ended()) throw std::logic_error("the run's CSV is closed before its end");
  if (!p.csvClosed) {
    // Set before Close, which may throw: a later call must not close the stream again.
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
  figure::StudyFigure figure = studies::RunFigureOf(parts_->settings, parts_->run.Outcome());
  const std::size_t rounds = figure.Run.Counts.Rounds.size();
  int step = 1;
  if (rounds > ShownRounds) {
    // Rounded up, so that the points stay near ShownRounds at most: 5,000 rounds give (5000 +
    // 1999) / 2000 = 3, which leaves about 1,667 of them.
    step = static_cast<int>((rounds + ShownRounds - 1) / ShownRounds);
    KeepEveryStep(figure.Run, step);
  }
  return FigureJsonText(figure, step);
}

std::string PageSession::IterationJson() const {
  // The watch observes drawn runs only, so for others it has no strategies to tell.
  if (!parts_->drawn) return "{\"drawn\":0}";
  return parts_->watch.Json(parts_->run.State());
}

}  // namespace zantrel::web
