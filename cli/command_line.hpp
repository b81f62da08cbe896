#pragma once

// The command line's own parts: each command's options declared with CLI11 and translated into
// the options of the code that runs it, and the table of commands in main.cpp.

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "cluster_loader.hpp"
#include "model_settings.hpp"

namespace zantrel::cli {

// One command of zantrel-cli: its options, declared on its subcommand when it is made, and what
// it does with them once they are parsed.
class Command {
 public:
  virtual ~Command() = default;
  // Whether the ranks that an MPI launcher starts share its work.
  virtual bool Shared() const { return false; }
  // Checks the options before the ranks agree to start, so that every rank agrees on a
  // refusal. Throws UsageError or StudyError.
  virtual void Check(const CLI::App&) {}
  // Runs it; returns the exit code.
  virtual int Run(const CLI::App& command, const ClusterSession& cluster) = 0;
};

// A command as the table of main.cpp lists it.
struct CommandEntry {
  const char* Name;
  const char* Description;
  const char* HelpHint;  // where a parse error sends the user: "batch --help' for ..."
  std::unique_ptr<Command> (*Make)(CLI::App& command, const ClusterSession& cluster);
};

// The commands, each with its options declared on `command`.
std::unique_ptr<Command> MakeRunCommand(CLI::App& command, const ClusterSession& cluster);
std::unique_ptr<Command> MakeBatchCommand(CLI::App& command, const ClusterSession& cluster);
std::unique_ptr<Command> MakeSweepCommand(CLI::App& command, const ClusterSession& cluster);
std::unique_ptr<Command> MakeInvasionCommand(CLI::App& command, const ClusterSession& cluster);
std::unique_ptr<Command> MakeSummarizeCommand(CLI::App& command, const ClusterSession& cluster);
std::unique_ptr<Command> MakePlotCommand(CLI::App& command, const ClusterSession& cluster);
std::unique_ptr<Command> MakeSensitivityCommand(CLI::App& command, const ClusterSession& cluster);

// A value that starts with "--" is an option whose value was left out before it, as in
// `--output --agents`: taking it as the value would hide the mistake.
CLI::Validator NotAnOption(const std::string& typeName);

// An option that takes one value: its placeholder in the help, and a value that looks like an
// option refused. A repetition is kept for main to refuse with a plain message.
template <class Target>
CLI::Option* AddValue(CLI::App& command, const std::string& name, Target& target,
                      const std::string& typeName, const std::string& description) {
  return command.add_option(name, target, description)
      ->type_name(typeName)
      ->check(NotAnOption(typeName))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// The model's settings as the options of every command that runs it give them: --scenario,
// --rounds and any number of --set NAME=VALUE. Taken as text and checked by the settings'
// parsers, whose messages name the valid values.
struct ModelArguments {
  std::string Scenario = ModelSettings{}.Start.Text();
  std::string Rounds = std::to_string(ModelSettings{}.RoundLimit);
  std::vector<std::string> Set;
};

// The options that every command running the model takes.
void AddModelOptions(CLI::App& command, ModelArguments& arguments);

// NAME=VALUE, with NAME a setting.
SettingAssignment ParseAssignment(const std::string& text, const char* option);

// The settings that the options name: --scenario and --rounds where given, then every --set.
std::vector<SettingAssignment> FixedSettings(const CLI::App& command,
                                             const ModelArguments& arguments);

// CLI11 keeps the last of a repeated option and counts a repeated flag; a repetition is more
// likely a mistake than a wish. Flags take no value, options one; lists take many.
void RefuseRepeatedOptions(const CLI::App& command);

#ifndef ZANTREL_CLI_PNG
// Refuses a plot that this build cannot draw.
[[noreturn]] void PlotNotAvailable(const std::string& what);
#endif

}  // namespace zantrel::cli
