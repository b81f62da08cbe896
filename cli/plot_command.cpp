#include "plot_command.hpp"

#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "drawing_loader.hpp"
#include "input_files.hpp"
#include "output_file.hpp"
#include "scratch_files.hpp"
#include "text_fields.hpp"

namespace zantrel::cli {

int PlotCommand(const PlotOptions& options, OutputLock held) {
  const figure::Format format = FigureFormat(options.OutputPath, "--output");
  LoadDrawing();  // a missing plugin is reported before any file is made or read
  // Refused here, before the CSVs are read, when it cannot be written.
  OutputFile output(options.OutputPath, std::move(held));
  std::vector<std::string> coverageProblems;
  InputFiles inputs;
  const figure::StudyFigure figure =
      StudyFigureOf(options.Request, inputs, &coverageProblems, ScratchFiles());

  const DrawingSession drawing("zantrel-cli");
  Size size = drawing.FigureDefaultSize(figure);
  if (options.Width) size.Width = *options.Width;
  if (options.Height) size.Height = *options.Height;
  drawing.WriteFigure(figure, format, size, output.Stream(), options.OutputPath);
  output.Commit();
  std::cerr << "figure: " << studies::MessageText(options.OutputPath) << " (" << size.Width << " x "
            << size.Height << ")\n";
  // As summarize says it: the figure is of the runs given, and parts of the study are not there.
  for (const std::string& problem : coverageProblems) {
    std::cerr << "zantrel-cli: warning: " << studies::MessageText(problem) << '\n';
  }
  return 0;
}

}  // namespace zantrel::cli
