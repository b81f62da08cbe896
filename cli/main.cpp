#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "batch_command.hpp"
#include "run_command.hpp"
#include "summarize_command.hpp"
#ifdef ZANTREL_CLI_PNG
#include "run_picture.hpp"
#endif

namespace {

using namespace zantrel;
using namespace zantrel::cli;

// Options are taken as text and checked by the parsers of arguments.hpp, whose messages name
// the valid values.
struct RunArguments {
  std::string Scenario = std::string(ScenarioNames[DefaultScenarioIndex]);
  std::string Rounds = std::to_string(RoundLimitChoices[DefaultRoundLimitIndex]);
  std::string Seed;
  bool Agents = false;
  bool Payoffs = false;
  std::string Output;
  std::string Png;
};

// The options that every command running the model takes.
void AddScenarioOptions(CLI::App& command, std::string& scenario, std::string& rounds) {
  command
      .add_option("--scenario", scenario,
                  "Starting scenario: \"C_Alt\", \"5% C_Alts\", \"C/I_Alt\", \"5% I_Alt\" "
                  "or the index 0..3")
      ->capture_default_str();
  command.add_option("--rounds", rounds, "Round limit, a whole number from 1")
      ->capture_default_str();
}

void AddRunOptions(CLI::App& command, RunArguments& arguments) {
  AddScenarioOptions(command, arguments.Scenario, arguments.Rounds);
  command.add_option("--seed", arguments.Seed,
                     "Seed of the random source (unsigned 64-bit); default: the clock");
  command.add_flag("--agents", arguments.Agents, "Add every agent's strategy id (a1..a100)");
  command.add_flag("--payoffs", arguments.Payoffs, "Add every agent's round payoff (p1..p100)");
  command.add_option("--output", arguments.Output, "Write the CSV into FILE instead of stdout");
  command.add_option("--png", arguments.Png,
                     "Also draw the run as the window does and write the 600 x 600 picture of "
                     "its end into FILE as a PNG");
}

RunOptions ToRunOptions(const RunArguments& arguments) {
  RunOptions options;
  options.Settings.Start.Scenario = ParseScenario(arguments.Scenario);
  options.Settings.RoundLimit = ParsePositive(arguments.Rounds, "--rounds");
  if (!arguments.Seed.empty()) options.Seed = ParseSeed(arguments.Seed);
  options.Agents = arguments.Agents;
  options.Payoffs = arguments.Payoffs;
  options.OutputPath = arguments.Output;
  options.PngPath = arguments.Png;
  return options;
}

// `run`, with the picture when --png is given: only then is Qt started.
int Run(const CLI::App& command, const RunArguments& arguments) {
  const RunOptions options = ToRunOptions(arguments);
  if (command.count("--png") == 0) return RunCommand(options);
  if (options.PngPath.empty()) throw UsageError("--png needs the name of the PNG file to write");
#ifdef ZANTREL_CLI_PNG
  return RunCommandWithPicture(options);
#else
  throw UsageError(
      "--png is not available: this zantrel-cli was built without the chart code "
      "(ZANTREL_BUILD_UI=OFF)");
#endif
}

struct BatchArguments {
  std::string Runs;
  std::string Seed;
  std::string Jobs = std::to_string(DefaultJobs());
  std::string Scenario = std::string(ScenarioNames[DefaultScenarioIndex]);
  std::string Rounds = std::to_string(RoundLimitChoices[DefaultRoundLimitIndex]);
  std::string Output;
};

void AddBatchOptions(CLI::App& command, BatchArguments& arguments) {
  command.add_option("--runs", arguments.Runs, "Number of runs, a whole number from 1")->required();
  command.add_option("--seed", arguments.Seed,
                     "Seed of run 0 (unsigned 64-bit); run i uses seed + i; default: the clock");
  command.add_option("--jobs", arguments.Jobs, "Worker threads, a whole number from 1")
      ->capture_default_str();
  AddScenarioOptions(command, arguments.Scenario, arguments.Rounds);
  command.add_option("--output", arguments.Output,
                     "Write one CSV row per run into FILE: run,seed,rounds,stop,g1..g9,s1..s45");
}

BatchOptions ToBatchOptions(const BatchArguments& arguments) {
  BatchOptions options;
  options.Runs = ParsePositive(arguments.Runs, "--runs");
  options.Jobs = ParsePositive(arguments.Jobs, "--jobs");
  options.Settings.Start.Scenario = ParseScenario(arguments.Scenario);
  options.Settings.RoundLimit = ParsePositive(arguments.Rounds, "--rounds");
  if (!arguments.Seed.empty()) options.Seed = ParseSeed(arguments.Seed);
  options.OutputPath = arguments.Output;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Zantrel Simulation, headless: runs the indirect giving game and writes CSV."};
  app.require_subcommand(1);

  RunArguments runArguments;
  CLI::App* run = app.add_subcommand("run", "One run; its strategy counts per round as CSV");
  AddRunOptions(*run, runArguments);

  BatchArguments batchArguments;
  CLI::App* batch = app.add_subcommand(
      "batch", "Many runs of one scenario in parallel; their summary, and a CSV row per run");
  AddBatchOptions(*batch, batchArguments);

  std::vector<std::string> summarizePaths;
  CLI::App* summarize = app.add_subcommand(
      "summarize", "The summary of the CSVs of one or more batches, as batch prints it");
  summarize->add_option("files", summarizePaths, "Study CSVs written by batch --output; - is stdin")
      ->required();

  // CLI11 would only say that a command is required; name the one given and the valid ones.
  const auto isCommand = [&](const CLI::App* command) { return command->check_name(argv[1]); };
  if (argc > 1 && argv[1][0] != '-' && !isCommand(run) && !isCommand(batch) &&
      !isCommand(summarize)) {
    std::cerr << "zantrel-cli: unknown command \"" << argv[1]
              << "\": use run, batch or summarize\nRun 'zantrel-cli --help' for the commands.\n";
    return UsageExitCode;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    const char* help = batch->parsed()       ? "batch --help' for the options of a batch"
                       : summarize->parsed() ? "summarize --help' for what it reads"
                                             : "run --help' for the options of a run";
    std::cerr << "zantrel-cli: " << error.what() << "\nRun 'zantrel-cli --help' for the commands "
              << "and 'zantrel-cli " << help << ".\n";
    return UsageExitCode;
  }

  try {
    if (run->parsed()) return Run(*run, runArguments);
    if (batch->parsed()) return BatchCommand(ToBatchOptions(batchArguments));
    if (summarize->parsed()) return SummarizeCommand(summarizePaths);
  } catch (const UsageError& error) {
    std::cerr << "zantrel-cli: " << error.what() << '\n';
    return UsageExitCode;
  } catch (const std::exception& error) {
    std::cerr << "zantrel-cli: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
