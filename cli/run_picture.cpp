#include "run_picture.hpp"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "chart_observer.hpp"
#include "charts.hpp"
#include "csv_recorder.hpp"
#include "drawing_loader.hpp"
#include "observer_pair.hpp"
#include "output_file.hpp"
#include "plot_data.hpp"
#include "run_figure.hpp"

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

}  // namespace

int RunCommandWithPicture(const RunOptions& options) {
  LoadDrawing();  // a missing plugin is reported before any file is made
  std::optional<figure::Format> plotFormat;
  if (!options.PlotPath.empty()) plotFormat = FigureFormat(options.PlotPath, "--plot");
  OutputFile output(options.OutputPath);
  std::optional<OutputFile> png;
  if (!options.PngPath.empty()) png.emplace(options.PngPath);
  std::optional<OutputFile> plot;
  if (plotFormat) plot.emplace(options.PlotPath);
  const std::uint64_t seed = AnnounceSeed(options);

  DrawingSession drawing("zantrel-cli");
  Canvas canvas(drawing);
  // The window clears its surface in the palette's base colour (the colour of edit boxes).
  WindowPicture picture(canvas, drawing.WindowColor());
  CsvRecorder recorder(output.Stream(), options.Agents, options.Payoffs, options.Measures);
  ObserverPair observers(recorder, picture);
  // The whole run's figure needs its trajectory and measures, recorded beside the CSV.
  const RunOutcome outcome =
      RunSeeded(options.Settings, seed, png ? static_cast<RunObserver*>(&observers) : &recorder,
                plot.has_value(), {plot.has_value(), false});
  if (png) drawing.WritePng(canvas.Image(), png->Stream());
  if (plot) {
    const figure::StudyFigure figure = RunFigureOf(options.Settings, outcome);
    drawing.WriteFigure(figure, *plotFormat, drawing.FigureDefaultSize(figure), plot->Stream(),
                        options.PlotPath);
  }
  output.Commit();
  if (png) png->Commit();
  if (plot) plot->Commit();

  PrintRunSummary(options, outcome);
  return 0;
}

}  // namespace zantrel::cli
