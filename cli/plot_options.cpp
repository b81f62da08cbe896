/*
 * Declares the options of the plot command and turns their texts into a PlotOptions. The command
 * object binds the options to its own PlotArguments when it is constructed, CLI11 fills them
 * during parsing, and Run converts and checks them before any CSV is read. With ZANTREL_CLI_PNG
 * defined the result goes on to PlotCommand, which does the reading and drawing.
 */
#include "command_line.hpp"
#include "input_files.hpp"
#include "output_file.hpp"
#include "plot_data.hpp"
#include "text_fields.hpp"
#include "trajectory_measure.hpp"
#ifdef ZANTREL_CLI_PNG
#include "plot_command.hpp"
#endif

namespace zantrel::cli {

namespace {

// The options of plot.
struct PlotArguments {
  std::vector<std::string> Files;
  // An empty text does not tell an absent option from one given as empty, so PlotWith asks
  // command.count instead.
  std::string Trajectories;
  std::string Output;
  std::string Width;
  std::string Height;
  std::string Group;
  std::string Measure;
  std::vector<std::string> Where;
};

// CLI11 keeps references to the fields and writes them while parsing, so arguments must stay at
// the same address until then. Numbers are taken as text, and ParseSide later words the error for
// a bad one.
void AddPlotOptions(CLI::App& command, PlotArguments& arguments) {
  command.add_option("files", arguments.Files, "Study CSVs written by batch or sweep --output")
      ->type_name("FILE")
      ->check(NotAnOption("FILE"))
      ->required();
  AddValue(command, "--trajectories", arguments.Trajectories, "FILE",
           "The trajectory CSV of the same study (batch or sweep --trajectories), its runs in the "
           "order of the study CSVs: adds the group counts over the rounds");
  AddValue(command, "--output", arguments.Output, "FIGURE",
           "The figure file: .svg (vector, text as text) or .png")
      ->required();
  AddValue(command, "--width", arguments.Width, "W",
           "Width in pixels, " + std::to_string(MinFigureSide) + " to " +
               std::to_string(MaxFigureSide) + "; default: fits the figure");
  AddValue(command, "--height", arguments.Height, "H",
           "Height in pixels, " + std::to_string(MinFigureSide) + " to " +
               std::to_string(MaxFigureSide) + "; default: fits the figure");
  AddValue(command, "--group", arguments.Group, "NAME",
           "For a sweep of two varied settings: a heat map of the share of runs this group won "
           "(NonCoop, \"C_Alt 2.5\" ... \"I_Alt 10.0\", or g1..g9)");
  AddValue(command, "--measure", arguments.Measure, "NAME",
           "With --trajectories written with --measures or --strategy-counts: also draw this "
           "column over the rounds, mean and 5-95 % band (given_total, payoff_g5, standing_1, "
           "s21, ...; see the README)");
  command
      .add_option("--where", arguments.Where,
                  "Keep the sweep's points with this value of a setting, repeatable: fixes all "
                  "but two varied settings (or all, for one point's figure)")
      ->type_name("NAME=VALUE")
      ->check(NotAnOption("NAME=VALUE"))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// --width and --height: whole numbers in the range a figure can have.
int ParseSide(const std::string& text, const std::string& option) {
  // Both limits are themselves allowed. The range is tested only after ParseWhole has succeeded,
  // so value is never judged when the text was no number.
  int value = 0;
  if (!studies::ParseWhole(text, value) || value < MinFigureSide || value > MaxFigureSide) {
    throw UsageError(option + " must be a whole number from " + std::to_string(MinFigureSide) +
                     " to " + std::to_string(MaxFigureSide) + ", not " + studies::Quoted(text));
  }
  return value;
}

int PlotWith(const CLI::App& command, const PlotArguments& arguments) {
  PlotOptions options;
  for (const std::string& file : arguments.Files) {
    // A lone - is passed on unchanged as the mark for stdin; every other name goes through
    // ParseFileName.
    options.Request.StudyPaths.push_back(file == "-" ? file : ParseFileName(file, "plot"));
  }
  if (command.count("--trajectories") > 0) {
    options.Request.TrajectoriesPath = ParseFileName(arguments.Trajectories, "--trajectories");
  }
  options.OutputPath = ParseFileName(arguments.Output, "--output");
  // Called for its check of the name alone; PlotCommand derives the format from the same path
  // again.
  FigureFormat(options.OutputPath, "--output");
  std::vector<NamedPath> inputs;
  for (const std::string& file : options.Request.StudyPaths)
    inputs.emplace_back("the study CSV", file);
  // A trajectory CSV named "-" is the file of that name, not stdin.
  const std::string& trajectories = options.Request.TrajectoriesPath;
  // The prefix names the same file in the current directory without matching the stdin mark.
  inputs.emplace_back("--trajectories", trajectories == "-" ? "./-" : trajectories);
  RefuseOutputsOverInputs({{"--output", options.OutputPath}}, inputs);
  // A side that is not given stays unset, and PlotCommand then keeps that side of the figure's
  // default size: with --width alone, only the width changes.
  if (command.count("--width") > 0) options.Width = ParseSide(arguments.Width, "--width");
  if (command.count("--height") > 0) options.Height = ParseSide(arguments.Height, "--height");
  if (command.count("--group") > 0) options.Request.HeatMapGroup = ParseGroup(arguments.Group);
  if (command.count("--measure") > 0) {
    options.Request.Measure = FindTrajectoryMeasure(arguments.Measure).Name;
  }
  // Each --where adds one assignment, in the order given, so two of them leave two entries in
  // Where.
  for (const std::string& text : arguments.Where) {
    options.Request.Where.push_back(ParseAssignment(text, "--where"));
  }
#ifdef ZANTREL_CLI_PNG
  return PlotCommand(options);
#else
  PlotNotAvailable("plot");
#endif
}

// Owns the storage that the options write into, which ties the three steps together: construct,
// parse, then Run.
class PlotCommandLine : public Command {
 public:
  explicit PlotCommandLine(CLI::App& command) { AddPlotOptions(command, arguments_); }
  int Run(const CLI::App& command, const ClusterSession&) override {
    return PlotWith(command, arguments_);
  }

 private:
  PlotArguments arguments_;
};

}  // namespace

// The caller must keep the returned object alive through parsing, since the options of command
// refer to its fields.
std::unique_ptr<Command> MakePlotCommand(CLI::App& command, const ClusterSession&) {
  return std::make_unique<PlotCommandLine>(command);
}

}  // namespace zantrel::cli
