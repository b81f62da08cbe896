#include "run_picture.hpp"

#include <iostream>
#include <stdexcept>

#include "csv_recorder.hpp"
#include "drawing_loader.hpp"
#include "observer_pair.hpp"
#include "output_file.hpp"
#include "window_picture.hpp"

namespace zantrel::cli {

int RunCommandWithPicture(const RunOptions& options) {
  LoadDrawing();  // a missing plugin is reported before any file is made
  OutputFile output(options.OutputPath);
  OutputFile png(options.PngPath);
  const std::uint64_t seed = AnnounceSeed(options);

  DrawingSession drawing("zantrel-cli");
  Canvas canvas(drawing);
  // The window clears its surface in the palette's base colour (the colour of edit boxes).
  WindowPicture picture(canvas, drawing.WindowColor());
  CsvRecorder recorder(output.Stream(), options.Agents, options.Payoffs);
  ObserverPair observers(recorder, picture);
  const RunOutcome outcome = RunSeeded(options.Settings, seed, &observers);
  drawing.WritePng(canvas.Image(), png.Stream());
  output.Commit();
  png.Commit();

  PrintRunSummary(options, outcome);
  return 0;
}

}  // namespace zantrel::cli
