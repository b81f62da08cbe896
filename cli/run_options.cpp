/*
 * Declares the options of the run command, converts them into a RunOptions and chooses how the run
 * is carried out. A run that asks for neither a picture nor a figure goes to RunCommand; one that
 * does is first checked for its number of agents and for clashing output files, then goes to
 * RunCommandWithPicture. That second path exists when ZANTREL_CLI_PNG is defined, and otherwise
 * ends in a usage error.
 */
#include <iostream>
#include <utility>

#include "command_line.hpp"
#include "output_file.hpp"
#include "plot_data.hpp"
#include "run_command.hpp"
#include "study_command.hpp"
#ifdef ZANTREL_CLI_PNG
#include "run_picture.hpp"
#endif

namespace zantrel::cli {

namespace {

// Flags are stored as their final bool, while options with a value stay text until ToRunOptions
// parses them.
struct RunArguments {
  ModelArguments Model;
  std::string Seed;
  bool Agents = false;
  bool Payoffs = false;
  bool Measures = false;
  std::string Output;
  std::string Png;
  std::string Plot;
  std::string Threads;
};

// The fields of arguments are bound by reference, so they are filled during parsing, after this
// function has returned.
void AddRunOptions(CLI::App& command, RunArguments& arguments) {
  AddModelOptions(command, arguments.Model);
  AddValue(command, "--seed", arguments.Seed, "U64",
           "Seed of the random source (unsigned 64-bit); default: drawn from the system's "
           "entropy source");
  command.add_flag("--agents", arguments.Agents, "Add every agent's strategy id (a1..aN)");
  command.add_flag("--payoffs", arguments.Payoffs, "Add every agent's round payoff (p1..pN)");
  command.add_flag("--measures", arguments.Measures,
                   "Add each round's measures after the other columns: given_noncoop, given_calt, "
                   "given_ialt, given_total, payoff_g1..payoff_g9, standing_1..standing_4 (see "
                   "the README)");
  AddValue(command, "--output", arguments.Output, "FILE",
           "Write the CSV into FILE instead of stdout");
  AddValue(command, "--png", arguments.Png, "FILE",
           "Also draw the run as the window does and write the 600 x 600 picture of its end "
           "into FILE as a PNG");
  AddValue(command, "--plot", arguments.Plot, "FIGURE",
           "Also draw the whole run, its group counts and its measures over all its rounds, into "
           "FIGURE, .svg or .png, as plot draws a study");
  AddValue(command, "--threads", arguments.Threads, "T",
           "Threads that share the run under sampling=direct, at least 20000 agents each, and "
           "private reputations under either sampling, at least 1000 agents each; the result is "
           "the same for any T; default: every core");
}

// To be called after parsing. An option that was not given leaves its field at the default of
// RunOptions, where an empty path means stdout for the CSV, and no picture or no figure for the
// other two.
RunOptions ToRunOptions(const CLI::App& command, const RunArguments& arguments) {
  RunOptions options;
  options.Settings = SettingsOf(FixedSettings(command, arguments.Model));
  // Left unset without --seed; AnnounceSeed then draws one and prints it.
  if (command.count("--seed") > 0) options.Seed = ParseSeed(arguments.Seed);
  options.Agents = arguments.Agents;
  options.Payoffs = arguments.Payoffs;
  options.Measures = arguments.Measures;
  // The default may differ from machine to machine because the number of threads does not change
  // the result.
  options.Threads = command.count("--threads") > 0 ? ParsePositive(arguments.Threads, "--threads")
                                                   : DefaultJobs();
  if (command.count("--output") > 0)
    options.OutputPath = ParseFileName(arguments.Output, "--output");
  if (command.count("--png") > 0) {
    options.PngPath = ParseFileName(arguments.Png, "--png");
    // The picture is PNG data whatever the name says: a name ending in .svg would mislead.
    if (figure::FormatOfPath(options.PngPath) != figure::Format::Png) {
      // A name ending in .svg has a format of its own, yet it is refused here too, whereas --plot
      // accepts it.
      throw UsageError("--png \"" + options.PngPath +
                       "\": the picture is a PNG, so its name must end in .png");
    }
  }
  if (command.count("--plot") > 0) {
    options.PlotPath = ParseFileName(arguments.Plot, "--plot");
    // Checks the ending now, before the run is computed; RunCommandWithPicture asks for the format
    // again when it needs it.
    FigureFormat(options.PlotPath, "--plot");
  }
  return options;
}

// `run`, with the picture when --png is given: only then is Qt started.
int RunWith(const CLI::App& command, const RunArguments& arguments) {
  const RunOptions options = ToRunOptions(command, arguments);
  // Taken before the checks below and outside the conditional block, so a plain run works in a
  // build without the chart code too.
  if (options.PngPath.empty() && options.PlotPath.empty()) return RunCommand(options);
  // Applies to --png alone: with agents=200 a run can still have --plot, whose figure shows counts
  // and not one cell per agent.
  if (!options.PngPath.empty() && options.Settings.Agents != ScenarioAgentCount) {
    throw UsageError("--png draws the window's map of " + std::to_string(ScenarioAgentCount) +
                     " cells, one per agent, so it needs agents=100, not agents=" +
                     std::to_string(options.Settings.Agents));
  }
  // Every pair of the files written must be two files.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"--output", options.OutputPath}, {"--png", options.PngPath}, {"--plot", options.PlotPath}};
  // Starting j at i + 1 visits each pair once: (0,1), (0,2) and (1,2) for the three files.
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      const auto& [first, firstPath] = files[i];
      const auto& [second, secondPath] = files[j];
      // An empty path is stdout or an output not asked for, so it cannot clash with a file.
      if (firstPath.empty() || secondPath.empty()) continue;
      // Compares the resolved files and not the texts, since two spellings can lead to one file.
      // Each output is renamed into place on its own, so with a shared target the later one would
      // replace the earlier.
      if (SameFile(ResolveOutput(firstPath), ResolveOutput(secondPath))) {
        throw UsageError(first + " \"" + firstPath + "\" and " + second + " \"" + secondPath +
                         "\" name the same file: give each its own");
      }
    }
  }
#ifdef ZANTREL_CLI_PNG
  return RunCommandWithPicture(options);
#else
  // Names an option that the user did give: --plot when it stands alone, --png when that or both
  // were given.
  throw UsageError(std::string(options.PngPath.empty() ? "--plot" : "--png") +
                   " is not available: this zantrel-cli was built without the chart code "
                   "(ZANTREL_BUILD_UI=OFF)");
#endif
}

// Keeps the parsed texts between parsing and Run, which is where they are converted and where a
// bad value is reported.
class RunCommandLine : public Command {
 public:
  explicit RunCommandLine(CLI::App& command) { AddRunOptions(command, arguments_); }
  int Run(const CLI::App& command, const ClusterSession&) override {
    return RunWith(command, arguments_);
  }

 private:
  RunArguments arguments_;
};

}  // namespace

// The options hold references into the returned object, so it must outlive the parsing of command.
std::unique_ptr<Command> MakeRunCommand(CLI::App& command, const ClusterSession&) {
  return std::make_unique<RunCommandLine>(command);
}

}  // namespace zantrel::cli
