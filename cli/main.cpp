#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "extended_precision.hpp"
#include "files.hpp"
#include "text_fields.hpp"
#include "version.hpp"

namespace {

using namespace zantrel::cli;

// The commands, in the order of the help.
const CommandEntry Commands[] = {
    {"run", "One run; its strategy counts per round as CSV", "the options of a run",
     MakeRunCommand},
    {"batch", "Many runs of one setting in parallel; their summary, and a CSV row per run",
     "the options of a batch", MakeBatchCommand},
    {"sweep", "Runs over a grid of settings, the same seeds at every point; a summary per point",
     "the options of a sweep", MakeSweepCommand},
    {"invasion",
     "Who invades whom: fixation of mutants in every ordered pair of strategies, the "
     "small-mutation limit",
     "the options of an invasion study", MakeInvasionCommand},
    {"summarize", "The summary of the CSVs of batches or sweeps, as batch and sweep print it",
     "what it reads", MakeSummarizeCommand},
    {"plot", "A figure of the CSVs of a batch or a sweep, as SVG or PNG", "the options of a figure",
     MakePlotCommand},
    {"sensitivity",
     "First- and total-order Sobol indices of the outcomes of a sweep --design saltelli:N",
     "what it reads", MakeSensitivityCommand},
};

// The names of the commands that are, or are not, shared among ranks, as a list in words:
// "a, b or c". All of them when `shared` is empty.
std::string CommandNames(const char* last, std::optional<bool> shared,
                         const std::vector<std::unique_ptr<Command>>& commands) {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < std::size(Commands); ++k) {
    if (!shared || commands[k]->Shared() == *shared) names.emplace_back(Commands[k].Name);
  }
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k) {
    text += (k == 0 ? "" : k + 1 == names.size() ? std::string(" ") + last + " " : ", ") + names[k];
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // The same bytes on every system: no CR LF on Windows, and the model's precision on this thread.
  zantrel::UseBinaryStandardStreams();
  zantrel::KeepExtendedPrecision();
  // Joined first: MPI may take its own arguments out of argv.
  std::unique_ptr<ClusterSession> cluster;
  try {
    cluster = std::make_unique<ClusterSession>(argc, argv);
  } catch (const std::exception& error) {
    // A build without MPI started as several ranks, or one whose cluster plugin is missing.
    std::cerr << "zantrel-cli: " << zantrel::studies::MessageText(error.what()) << '\n';
    return ExitCodeOf(error);
  }
  // The ranks of a shared study read the same command line; only rank 0 speaks for them.
  const bool quiet = cluster->Shared() && !cluster->Leader();

  CLI::App app{"Zantrel Simulation, headless: runs the indirect giving game and writes CSV."};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("zantrel-cli ") + zantrel::Version());
  std::vector<CLI::App*> apps;
  std::vector<std::unique_ptr<Command>> commands;
  for (const CommandEntry& entry : Commands) {
    apps.push_back(app.add_subcommand(entry.Name, entry.Description));
    commands.push_back(entry.Make(*apps.back(), *cluster));
  }

  // Set when the program ends before a command runs: its exit code and message.
  std::optional<SetupFailure> early;
  // CLI11 would only say that a command is required; name the one given and the valid ones.
  if (argc > 1 && argv[1][0] != '-' &&
      std::none_of(apps.begin(), apps.end(),
                   [&](const CLI::App* command) { return command->check_name(argv[1]); })) {
    early = SetupFailure{UsageExitCode, "unknown command \"" + std::string(argv[1]) + "\": use " +
                                            CommandNames("or", {}, commands) +
                                            "\nRun 'zantrel-cli --help' for the commands."};
  }

  // The command given; the first for a parse error that comes before it.
  std::size_t chosen = 0;
  if (!early) {
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
      early = SetupFailure{quiet ? 0 : app.exit(help), ""};
    } catch (const CLI::CallForAllHelp& help) {
      early = SetupFailure{quiet ? 0 : app.exit(help), ""};
    } catch (const CLI::CallForVersion& version) {
      early = SetupFailure{quiet ? 0 : app.exit(version), ""};
    } catch (const CLI::ParseError& error) {
      while (chosen + 1 < apps.size() && !apps[chosen]->parsed()) ++chosen;
      if (!apps[chosen]->parsed()) chosen = 0;
      early = SetupFailure{UsageExitCode, std::string(error.what()) +
                                              "\nRun 'zantrel-cli --help' for the commands and "
                                              "'zantrel-cli " +
                                              Commands[chosen].Name + " --help' for " +
                                              Commands[chosen].HelpHint + "."};
    }
  }
  if (!early) {
    while (!apps[chosen]->parsed()) ++chosen;
    try {
      RefuseRepeatedOptions(*apps[chosen]);
      commands[chosen]->Check(*apps[chosen]);
      if (cluster->Shared() && !commands[chosen]->Shared()) {
        throw UsageError("only " + CommandNames("and", true, commands) +
                         " share their work among the ranks that mpirun or srun starts: start " +
                         CommandNames("and", false, commands) + " as a single process");
      }
    } catch (const std::exception& error) {
      early = SetupFailure{ExitCodeOf(error), error.what()};
    }
  }

  if (cluster->Shared()) {
    early = cluster->Agree(early);
    if (early && quiet) return 0;  // rank 0 reports it and ends the job with its code
  }
  if (early) {
    if (!early->Message.empty())
      std::cerr << "zantrel-cli: " << zantrel::studies::MessageText(early->Message) << '\n';
    return early->ExitCode;
  }

  try {
    return commands[chosen]->Run(*apps[chosen], *cluster);
  } catch (const std::exception& error) {
    std::cerr << "zantrel-cli: " << zantrel::studies::MessageText(error.what()) << '\n';
    return ExitCodeOf(error);
  }
}
