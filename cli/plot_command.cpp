#include "plot_command.hpp"

#include <QFile>

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "input_files.hpp"
#include "offscreen_application.hpp"
#include "output_file.hpp"
#include "study_plots.hpp"

namespace zantrel::cli {

int PlotCommand(const PlotOptions& options) {
  const figure::Format format = FigureFormat(options.OutputPath, "--output");
  // Refused here, before the CSVs are read, when it cannot be written.
  OutputFile output(options.OutputPath);
  std::vector<std::string> coverageProblems;
  InputFiles inputs;
  const figure::StudyFigure figure = StudyFigureOf(options.Request, inputs, &coverageProblems);

  const OffscreenApplication application("zantrel-cli");
  QSize size = figure::DefaultSize(figure);
  if (options.Width) size.setWidth(*options.Width);
  if (options.Height) size.setHeight(*options.Height);
  QFile file;
  if (!file.open(output.Stream(), QIODevice::WriteOnly)) {
    throw std::runtime_error("cannot write the figure \"" + options.OutputPath + "\"");
  }
  figure::WriteFigure(figure, format, size, file);
  file.close();  // flushes; the stream itself stays open for Commit
  output.Commit();
  std::cerr << "figure: " << options.OutputPath << " (" << size.width() << " x " << size.height()
            << ")\n";
  // As summarize says it: the figure is of the runs given, and parts of the study are not there.
  for (const std::string& problem : coverageProblems) {
    std::cerr << "zantrel-cli: warning: " << problem << '\n';
  }
  return 0;
}

}  // namespace zantrel::cli
