#include "sensitivity_command.hpp"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "arguments.hpp"
#include "input_files.hpp"
#include "output_file.hpp"
#include "plot_data.hpp"
#include "plot_data_sensitivity.hpp"
#include "scratch_files.hpp"
#include "text_fields.hpp"
#ifdef ZANTREL_CLI_PNG
#include "drawing_loader.hpp"
#endif

namespace zantrel::cli {

int SensitivityCommand(const SensitivityOptions& options) {
  std::optional<figure::Format> format;
  if (!options.PlotPath.empty()) {
    format = studies::FigureFormat(options.PlotPath, "--plot");
#ifdef ZANTREL_CLI_PNG
    LoadDrawing();  // a missing plugin is reported before any file is made or read
#else
    throw UsageError(
        "--plot is not available: this zantrel-cli was built without the drawing "
        "code (ZANTREL_BUILD_UI=OFF)");
#endif
  }
  // Refused here, before the CSVs are read, when they cannot be written.
  std::optional<OutputFile> table;
  if (!options.OutputPath.empty()) table.emplace(options.OutputPath);
  std::optional<OutputFile> picture;
  if (format) picture.emplace(options.PlotPath);

  InputFiles inputs;
  const studies::SensitivityResult result =
      studies::SensitivityOf(options.Request, inputs, ScratchFiles());
  // Both are written before either is put in place, so that a figure that fails leaves no table
  // behind, as a table that fails leaves no figure.
  if (table) {
    const std::string text = studies::SensitivityCsvText(result);
    if (std::fwrite(text.data(), 1, text.size(), table->Stream()) != text.size()) {
      table->Failed(errno);
    }
  }
#ifdef ZANTREL_CLI_PNG
  std::optional<Size> drawn;
  if (picture) {
    const figure::StudyFigure figure = studies::SensitivityFigure(result);
    const DrawingSession drawing("zantrel-cli");
    drawn = drawing.FigureDefaultSize(figure);
    drawing.WriteFigure(figure, *format, *drawn, picture->Stream(), options.PlotPath);
    if (std::fflush(picture->Stream()) != 0) picture->Failed(errno);
  }
#endif
  if (table) table->Commit();
  if (picture) picture->Commit();
#ifdef ZANTREL_CLI_PNG
  if (drawn) {
    std::cerr << "figure: " << studies::MessageText(options.PlotPath) << " (" << drawn->Width
              << " x " << drawn->Height << ")\n";
  }
#endif
  std::cout << studies::SensitivityTableText(result) << std::flush;
  if (!std::cout) throw std::runtime_error("writing to stdout failed");
  for (const std::string& problem : result.CoverageProblems) {
    std::cerr << "zantrel-cli: warning: " << studies::MessageText(problem) << '\n';
  }
  return 0;
}

}  // namespace zantrel::cli
