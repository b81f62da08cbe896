#include "run_picture.hpp"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>

#include <iostream>
#include <stdexcept>

#include "chart_observer.hpp"
#include "charts.hpp"
#include "observer_pair.hpp"
#include "offscreen_application.hpp"
#include "output_file.hpp"
#include "qt_image.hpp"
#include "qt_text_renderer.hpp"

namespace zantrel::cli {

namespace {

// The window's surface through a run: before "Start" the window clears it in its window colour
// and draws the starting picture of the scenario; the run then draws over that. The starting
// population at RunBegun is the one the window drew, so both end on the same pixels.
class WindowPicture : public ChartObserver {
 public:
  WindowPicture(Canvas& canvas, Color windowColor)
      : ChartObserver(canvas), windowColor_(windowColor) {}

  void RunBegun(const Population& population, const RunState& state) override {
    ClearSurface(canvas_, windowColor_);
    DrawAll(canvas_, population);
    ChartObserver::RunBegun(population, state);
  }

 private:
  Color windowColor_;
};

void WritePng(const QImage& image, OutputFile& png) {
  QFile file;
  if (!file.open(png.Stream(), QIODevice::WriteOnly) || !image.save(&file, "PNG")) {
    throw std::runtime_error("cannot encode the picture as PNG");
  }
  file.close();  // flushes; the stream itself stays open for Commit
}

}  // namespace

int RunCommandWithPicture(const RunOptions& options) {
  OutputFile output(options.OutputPath);
  OutputFile png(options.PngPath);
  const std::uint64_t seed = AnnounceSeed(options);

  const OffscreenApplication application("zantrel-cli");
  Canvas canvas(QtText());
  // The window clears its surface in the palette's base colour (the colour of edit boxes).
  WindowPicture picture(canvas, QGuiApplication::palette().color(QPalette::Base).rgb());
  CsvRecorder recorder(output.Stream(), options.Agents, options.Payoffs);
  ObserverPair observers(recorder, picture);
  const RunOutcome outcome = RunSeeded(options.Settings, seed, &observers);
  WritePng(ImageView(canvas.Image()), png);
  output.Commit();
  png.Commit();

  PrintRunSummary(options, outcome);
  return 0;
}

}  // namespace zantrel::cli
