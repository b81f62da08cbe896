#include "run_picture.hpp"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "csv_recorder.hpp"
#include "drawing_loader.hpp"
#include "observer_pair.hpp"
#include "output_file.hpp"
#include "plot_data.hpp"
#include "run_figure.hpp"
#include "window_picture.hpp"

namespace zantrel::cli {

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
  RunOutcome outcome;
  try {
    outcome =
        RunSeeded(options.Settings, seed, png ? static_cast<RunObserver*>(&observers) : &recorder,
                  plot.has_value(), {plot.has_value(), false}, options.Threads);
  } catch (const CsvWriteError& error) {
    output.Failed(error.Error());
  }
  if (png) drawing.WritePng(canvas.Image(), png->Stream(), options.PngPath);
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
