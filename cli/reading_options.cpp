/*
 * Sets up the command lines of sensitivity and summarize, two commands that read finished study
 * CSVs. Each command object registers its options at construction and owns the variables that
 * CLI11 fills, so it has to exist before parsing and last until Run. For sensitivity, Run first
 * checks the file names against each other and then calls SensitivityCommand; summarize has
 * nothing but a list of files and passes it straight on.
 */
#include "command_line.hpp"
#include "input_files.hpp"
#include "output_file.hpp"
#include "plot_data.hpp"
#include "sensitivity_command.hpp"
#include "summarize_command.hpp"

namespace zantrel::cli {

namespace {

// The options of sensitivity.
struct SensitivityArguments {
  std::vector<std::string> Files;
  std::string Trajectories;
  // Stays empty when no --outcome is given, which stands for the default choice described in the
  // option's help.
  std::vector<std::string> Outcomes;
  std::string Output;
  std::string Plot;
};

void AddSensitivityOptions(CLI::App& command, SensitivityArguments& arguments) {
  command
      .add_option("files", arguments.Files,
                  "Study CSVs of a sweep --design saltelli:N (or its shards); - is stdin")
      ->type_name("FILE")
      ->check(NotAnOption("FILE"))
      ->required();
  AddValue(command, "--trajectories", arguments.Trajectories, "FILE",
           "The sweep's --trajectories, written with --measures: adds each measure's value "
           "after the last round as an outcome");
  // TakeAll gathers repeated options into one list: --outcome g5 --outcome rounds leaves g5 and
  // rounds, in that order.
  command
      .add_option("--outcome", arguments.Outcomes,
                  "An outcome, repeatable: a group (NonCoop, \"C_Alt 10.0\", g5: the share of "
                  "runs it won), rounds (the rounds run), or a measure (given_total, "
                  "payoff_g5, ...); default: every one whose value differs between points")
      ->type_name("NAME")
      ->check(NotAnOption("NAME"))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  AddValue(command, "--output", arguments.Output, "FILE",
           "Write the indices as CSV: outcome,setting,first,first_low,first_high,total,"
           "total_low,total_high,variance");
  AddValue(command, "--plot", arguments.Plot, "FIGURE",
           "Draw the indices, bars with their intervals per outcome, into FIGURE, .svg or .png");
}

// Builds the request and refuses clashing file names before SensitivityCommand starts, so a
// mistake in the command line costs no reading of the CSVs.
int SensitivityWith(const CLI::App& command, const SensitivityArguments& arguments) {
  SensitivityOptions options;
  for (const std::string& file : arguments.Files) {
    options.Request.StudyPaths.push_back(file == "-" ? file : ParseFileName(file, "sensitivity"));
  }
  if (command.count("--trajectories") > 0) {
    options.Request.TrajectoriesPath = ParseFileName(arguments.Trajectories, "--trajectories");
  }
  // Copied as typed: unlike the paths, the outcome names are not checked at this point.
  options.Request.Outcomes = arguments.Outcomes;
  if (command.count("--output") > 0)
    options.OutputPath = ParseFileName(arguments.Output, "--output");
  if (command.count("--plot") > 0) {
    options.PlotPath = ParseFileName(arguments.Plot, "--plot");
    // The returned format is not kept; the call serves to check the figure's name early.
    FigureFormat(options.PlotPath, "--plot");
  }
  std::vector<NamedPath> inputs;
  for (const std::string& file : options.Request.StudyPaths)
    inputs.emplace_back("the study CSV", file);
  inputs.emplace_back("--trajectories", options.Request.TrajectoriesPath);
  RefuseOutputsOverInputs({{"--output", options.OutputPath}, {"--plot", options.PlotPath}}, inputs);
  // Both paths are empty when neither option is given, and two empty paths are equal, so the test
  // for an empty path has to come first.
  if (!options.OutputPath.empty() && options.OutputPath == options.PlotPath) {
    throw UsageError("--output and --plot name the same file: give each its own");
  }
  return SensitivityCommand(options);
}

// The arguments live in the object itself because the options registered by the constructor refer
// to them until parsing is over.
class SensitivityCommandLine : public Command {
 public:
  explicit SensitivityCommandLine(CLI::App& command) { AddSensitivityOptions(command, arguments_); }
  int Run(const CLI::App& command, const ClusterSession&) override {
    return SensitivityWith(command, arguments_);
  }

 private:
  SensitivityArguments arguments_;
};

// `summarize FILE...`.
class SummarizeCommandLine : public Command {
 public:
  // Binds the file list directly to paths_, with no struct between, as there is just this one
  // argument. It is required, so a successful parse leaves at least one name in it.
  explicit SummarizeCommandLine(CLI::App& command) {
    command
        .add_option("files", paths_, "Study CSVs written by batch or sweep --output; - is stdin")
        ->type_name("FILE")
        ->check(NotAnOption("FILE"))
        ->required();
  }
  // Passes the names on as typed, a - included, without ParseFileName.
  int Run(const CLI::App&, const ClusterSession&) override { return SummarizeCommand(paths_); }

 private:
  std::vector<std::string> paths_;
};

}  // namespace

std::unique_ptr<Command> MakeSensitivityCommand(CLI::App& command, const ClusterSession&) {
  return std::make_unique<SensitivityCommandLine>(command);
}

// Registers the options on command as a side effect, so it must be called before the command line
// is parsed.
std::unique_ptr<Command> MakeSummarizeCommand(CLI::App& command, const ClusterSession&) {
  return std::make_unique<SummarizeCommandLine>(command);
}

}  // namespace zantrel::cli
