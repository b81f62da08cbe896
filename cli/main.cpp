#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arguments.hpp"
#include "cluster_loader.hpp"
#include "experiment_input.hpp"
#include "output_file.hpp"
#include "plot_data.hpp"
#include "run_command.hpp"
#include "sensitivity_command.hpp"
#include "study_command.hpp"
#include "summarize_command.hpp"
#include "text_fields.hpp"
#include "trajectory_measure.hpp"
#include "version.hpp"
#ifdef ZANTREL_CLI_PNG
#include "drawing_loader.hpp"
#include "plot_command.hpp"
#include "run_picture.hpp"
#endif

namespace {

using namespace zantrel;
using namespace zantrel::cli;

// The model's settings as the options of every command that runs it give them: --scenario,
// --rounds and any number of --set NAME=VALUE. Taken as text and checked by the settings'
// parsers, whose messages name the valid values.
struct ModelArguments {
  std::string Scenario = ModelSettings{}.Start.Text();
  std::string Rounds = std::to_string(ModelSettings{}.RoundLimit);
  std::vector<std::string> Set;
};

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

// A value that starts with "--" is an option whose value was left out before it, as in
// `--output --agents`: taking it as the value would hide the mistake.
CLI::Validator NotAnOption(const std::string& typeName) {
  const bool file = typeName == "FILE";
  return CLI::Validator(
      [typeName, file](std::string& value) -> std::string {
        if (value.rfind("--", 0) != 0) return {};
        return "expected " + typeName + " but got the option \"" + value + "\"" +
               (file ? "; for a file of that name write ./" + value : std::string());
      },
      "", "not an option");
}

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

// The options that every command running the model takes.
void AddModelOptions(CLI::App& command, ModelArguments& arguments) {
  AddValue(command, "--scenario", arguments.Scenario, "NAME|INDEX",
           "Starting scenario: \"C_Alt\", \"5% C_Alts\", \"C/I_Alt\", \"5% I_Alt\" "
           "or the index 0..3")
      ->capture_default_str();
  AddValue(command, "--rounds", arguments.Rounds, "N", "Round limit, a whole number from 1")
      ->capture_default_str();
  command
      .add_option("--set", arguments.Set,
                  "A setting of the model, repeatable: agents, iterations, discount, benefit, "
                  "selection, mutation, stop, start, error, update, beta, sampling, observation or "
                  "assessment_error (see the README's Experiments)")
      ->type_name("NAME=VALUE")
      ->check(NotAnOption("NAME=VALUE"))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command.footer(UpdateRulesHelp());
}

// NAME=VALUE, with NAME a setting.
SettingAssignment ParseAssignment(const std::string& text, const char* option) {
  const auto equals = text.find('=');
  const std::string name = text.substr(0, equals == std::string::npos ? 0 : equals);
  if (equals == std::string::npos || name.empty()) {
    throw UsageError(std::string(option) + " \"" + text + "\": write NAME=VALUE");
  }
  if (!IsVariableName(name)) {
    std::string names;
    for (const std::string_view known : SettingNames) {
      names += (names.empty() ? "" : ", ") + std::string(known);
    }
    throw UsageError(std::string(option) + ": unknown setting \"" + name + "\": use one of " +
                     names);
  }
  return {name, text.substr(equals + 1)};
}

// The settings that the options name: --scenario and --rounds where given, then every --set.
std::vector<SettingAssignment> FixedSettings(const CLI::App& command,
                                             const ModelArguments& arguments) {
  std::vector<SettingAssignment> fixed;
  // Checked here first, so that a message names the option as it was given.
  if (command.count("--scenario") > 0) {
    fixed.emplace_back("scenario", std::to_string(ParseScenario(arguments.Scenario)));
  }
  if (command.count("--rounds") > 0) {
    fixed.emplace_back("rounds", std::to_string(ParsePositive(arguments.Rounds, "--rounds")));
  }
  for (const std::string& text : arguments.Set) {
    fixed.push_back(ParseAssignment(text, "--set"));
    // --scenario is kept by its number; a clash names it as the user gave it.
    const auto& [name, value] = fixed.back();
    if (command.count("--scenario") > 0 && (name == "start" || name == "scenario")) {
      throw UsageError(name + " is given twice (--scenario " + arguments.Scenario + " and " + name +
                       "=" + value + "): give it once");
    }
  }
  return fixed;
}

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
           "Threads that share the run under sampling=direct, at least 20000 agents each; the "
           "result is the same for any T; default: every core");
}

RunOptions ToRunOptions(const CLI::App& command, const RunArguments& arguments) {
  RunOptions options;
  options.Settings = SettingsOf(FixedSettings(command, arguments.Model));
  if (command.count("--seed") > 0) options.Seed = ParseSeed(arguments.Seed);
  options.Agents = arguments.Agents;
  options.Payoffs = arguments.Payoffs;
  options.Measures = arguments.Measures;
  options.Threads = command.count("--threads") > 0 ? ParsePositive(arguments.Threads, "--threads")
                                                   : DefaultJobs();
  if (command.count("--output") > 0)
    options.OutputPath = ParseFileName(arguments.Output, "--output");
  if (command.count("--png") > 0) {
    options.PngPath = ParseFileName(arguments.Png, "--png");
    // The picture is PNG data whatever the name says: a name ending in .svg would mislead.
    if (figure::FormatOfPath(options.PngPath) != figure::Format::Png) {
      throw UsageError("--png \"" + options.PngPath +
                       "\": the picture is a PNG, so its name must end in .png");
    }
  }
  if (command.count("--plot") > 0) {
    options.PlotPath = ParseFileName(arguments.Plot, "--plot");
    FigureFormat(options.PlotPath, "--plot");
  }
  return options;
}

// `run`, with the picture when --png is given: only then is Qt started.
int Run(const CLI::App& command, const RunArguments& arguments) {
  const RunOptions options = ToRunOptions(command, arguments);
  if (options.PngPath.empty() && options.PlotPath.empty()) return RunCommand(options);
  if (!options.PngPath.empty() && options.Settings.Agents != ScenarioAgentCount) {
    throw UsageError("--png draws the window's map of " + std::to_string(ScenarioAgentCount) +
                     " cells, one per agent, so it needs agents=100, not agents=" +
                     std::to_string(options.Settings.Agents));
  }
  // Every pair of the files written must be two files.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"--output", options.OutputPath}, {"--png", options.PngPath}, {"--plot", options.PlotPath}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      const auto& [first, firstPath] = files[i];
      const auto& [second, secondPath] = files[j];
      if (firstPath.empty() || secondPath.empty()) continue;
      if (SameFile(ResolveOutput(firstPath), ResolveOutput(secondPath))) {
        throw UsageError(first + " \"" + firstPath + "\" and " + second + " \"" + secondPath +
                         "\" name the same file: give each its own");
      }
    }
  }
#ifdef ZANTREL_CLI_PNG
  return RunCommandWithPicture(options);
#else
  throw UsageError(std::string(options.PngPath.empty() ? "--plot" : "--png") +
                   " is not available: this zantrel-cli was built without the chart code "
                   "(ZANTREL_BUILD_UI=OFF)");
#endif
}

// The options of batch and sweep.
struct StudyArguments {
  ModelArguments Model;
  std::string Runs;
  std::string Seed;
  std::string Jobs = std::to_string(DefaultJobs());
  std::string Output;
  std::string Trajectories;
  bool Measures = false;
  bool StrategyCounts = false;
  // sweep only
  std::string Experiment;
  std::vector<std::string> Vary;
  std::string Design;
  std::string DesignSeed;
  std::string Order;
  std::string Seeds;
  bool Yes = false;
  std::string Plot;
  bool Resume = false;
  std::string Shard;
  std::string RankTimeout = std::to_string(studies::DefaultRankTimeout.count());
  // invasion only
  std::string Strategies;
  std::string Mutants = "1";
};

void AddStudyOptions(CLI::App& command, StudyArguments& arguments, bool sweep) {
  auto* runs = AddValue(
      command, "--runs", arguments.Runs, "N",
      sweep ? "Runs per point, a whole number from 1" : "Number of runs, a whole number from 1");
  if (!sweep) runs->required();
  AddValue(command, "--seed", arguments.Seed, "U64",
           std::string(sweep ? "Seed of run 0 of point 0" : "Seed of run 0") +
               " (unsigned 64-bit); run i uses seed + i" +
               (sweep ? " (at point p, + p x 2^32 with --seeds independent)" : "") +
               "; default: drawn from the system's entropy source");
  AddValue(command, "--jobs", arguments.Jobs, "N",
           "Worker threads, a whole number from 1; under mpirun or srun, per rank")
      ->capture_default_str();
  AddValue(command, "--rank-timeout", arguments.RankTimeout, "SECONDS",
           "Under mpirun or srun: stop the study when a rank has sent nothing for SECONDS (a "
           "stopped, hung or lost process); every rank says it is alive 4 times a second")
      ->capture_default_str();
  AddModelOptions(command, arguments.Model);
  AddValue(command, "--output", arguments.Output, "FILE",
           std::string("Write one CSV row per run into FILE: ") + (sweep ? "point," : "") +
               "scenario,round_limit, the settings that differ from their defaults" +
               (sweep ? " or are varied" : "") + ", run,seed,rounds,stopped_by,g1..g9,s1..s45");
  AddValue(command, "--trajectories", arguments.Trajectories, "FILE",
           std::string("Write every run's group counts after the set-up and after every round "
                       "into FILE: ") +
               (sweep ? "point," : "") + "run,round,g1..g9");
  command.add_flag("--measures", arguments.Measures,
                   "Add each round's measures to --trajectories: given_noncoop, given_calt, "
                   "given_ialt, given_total, payoff_g1..payoff_g9, standing_1..standing_4 (see "
                   "the README)");
  command.add_flag("--strategy-counts", arguments.StrategyCounts,
                   "Add each round's strategy counts s1..s45 to --trajectories");
  AddValue(command, "--plot", arguments.Plot, "FIGURE",
           "At the end, draw the study's figure from --output (and --trajectories" +
               std::string(sweep ? " of a single point" : "") +
               ") into FIGURE, .svg or .png, as plot does");
  command.add_flag("--resume", arguments.Resume,
                   "Continue the study from the rows that --output FILE (and --trajectories) "
                   "already hold: check that they are this study's, run only the missing runs");
  AddValue(command, "--shard", arguments.Shard, "K/N",
           "Run only part K of N interleaved parts of the study (jobs K-1, K-1+N, ...), as for "
           "a job array; summarize merges the parts' CSVs");
  if (sweep) {
    command
        .add_option("experiment", arguments.Experiment,
                    "An experiment file (TOML) with the settings, the varied settings, runs, "
                    "rounds, seed and scenario; the options override it")
        ->type_name("FILE")
        ->check(NotAnOption("FILE"));
    command
        .add_option("--vary", arguments.Vary,
                    "A varied setting, repeatable: NAME=V1,V2,... or NAME=FROM:STEP:TO (in "
                    "decimal); the grid is the product, the last --vary varying fastest; with "
                    "--design, the interval NAME=FROM:TO")
        ->type_name("NAME=VALUES")
        ->check(NotAnOption("NAME=VALUES"))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    AddValue(command, "--design", arguments.Design, "KIND:N",
             "Sample the intervals of the varied settings (--vary NAME=FROM:TO; whole-number "
             "settings over their integers) instead of a grid: lhs:N (a Latin hypercube of N "
             "points), sobol:N (N Sobol points) or saltelli:N (N x (k + 2) points for k settings, "
             "for zantrel-cli sensitivity)");
    AddValue(command, "--design-seed", arguments.DesignSeed, "U64",
             "Seed of the design's points (unsigned 64-bit); default: --seed");
    AddValue(command, "--order", arguments.Order, "ORDER",
             "by-point (each point's runs together) or interleaved (run 0 of every point, then "
             "run 1, ...); default: interleaved for a --design, by-point for a grid");
    AddValue(command, "--seeds", arguments.Seeds, "RULE",
             "common (run i of every point with seed + i, so that points compare run by run) or "
             "independent (every point its own seeds, seed + point x 2^32 + i, the base point's "
             "in a Saltelli design, so that points are independent); default: independent for "
             "invasion studies and designs, common for grids");
    command.add_flag("--yes", arguments.Yes,
                     "Run a sweep of more than 1,000,000 runs (points x runs) all the same");
  }
}

// The study that the options of batch, sweep or invasion ask for, checked by the library.
StudyOptions ToStudyOptions(const CLI::App& command, const StudyArguments& arguments,
                            KindOfStudy kind) {
  const auto given = [&](const char* name) {
    const CLI::Option* option = command.get_option_no_throw(name);
    return option != nullptr && option->count() > 0;
  };
  StudyOptions options;
  StudyRequest& request = options.Request;
  request.Kind = kind;
  if (given("experiment")) {
    request.File = ReadExperiment(ParseFileName(arguments.Experiment, "experiment"));
  }
  request.Fixed = FixedSettings(command, arguments.Model);
  for (const std::string& text : arguments.Vary) {
    const auto equals = text.find('=');
    const std::string name = text.substr(0, equals);
    if (command.count("--scenario") > 0 && equals != std::string::npos &&
        equals + 1 < text.size() && (name == "start" || name == "scenario")) {
      throw UsageError(name + " is both set (--scenario " + arguments.Model.Scenario +
                       ") and varied: drop one of the two");
    }
  }
  request.Varied = arguments.Vary;
  // The options whose texts the library reads.
  const struct {
    const char* Option;
    const std::string& Text;
    std::optional<std::string>& Field;
  } texts[] = {{"--design", arguments.Design, request.Design},
               {"--design-seed", arguments.DesignSeed, request.DesignSeed},
               {"--order", arguments.Order, request.Order},
               {"--seeds", arguments.Seeds, request.Seeds},
               {"--strategies", arguments.Strategies, request.Strategies},
               {"--mutants", arguments.Mutants, request.Mutants},
               {"--runs", arguments.Runs, request.Runs},
               {"--seed", arguments.Seed, request.Seed}};
  for (const auto& [option, text, field] : texts) {
    if (given(option)) field = text;
  }
  if (given("--output")) request.Output = ParseFileName(arguments.Output, "--output");
  if (given("--trajectories")) {
    request.TrajectoriesOutput = ParseFileName(arguments.Trajectories, "--trajectories");
  }
  request.Extras = {arguments.Measures, arguments.StrategyCounts};
  request.Yes = arguments.Yes;
  request.Resume = arguments.Resume;
  if (given("--shard")) request.Part = ParseShard(arguments.Shard);
  options.Study = StudyOf(request);

  options.Jobs = ParsePositive(arguments.Jobs, "--jobs");
  options.RankTimeout =
      std::chrono::seconds(ParsePositive(arguments.RankTimeout, "--rank-timeout"));
  return options;
}

// `invasion`: the options of a sweep but its grid or design, which the study makes itself, and
// the strategies and mutants it makes it from.
void AddInvasionOptions(CLI::App& command, StudyArguments& arguments) {
  AddStudyOptions(command, arguments, true);
  for (const char* name : {"--vary", "--design", "--design-seed"}) {
    command.remove_option(command.get_option(name));
  }
  AddValue(command, "--strategies", arguments.Strategies, "IDS",
           "The strategies, two to 45 ids from 1 to 45 joined by ',' (1,6,21,41): every ordered "
           "pair of them is a point, a resident and its mutants");
  AddValue(command, "--mutants", arguments.Mutants, "K",
           "Mutants at the start of each run, fewer than the residents")
      ->capture_default_str();
}

// CLI11 keeps the last of a repeated option and counts a repeated flag; a repetition is more
// likely a mistake than a wish. Flags take no value, options one; lists take many.
void RefuseRepeatedOptions(const CLI::App& command) {
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_expected_max() <= 1 && option->count() > 1) {
      throw UsageError(option->get_name() + " is given " + std::to_string(option->count()) +
                       " times: give it once");
    }
  }
}

// The options of plot.
struct PlotArguments {
  std::vector<std::string> Files;
  std::string Trajectories;
  std::string Output;
  std::string Width;
  std::string Height;
  std::string Group;
  std::string Measure;
  std::vector<std::string> Where;
};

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
  int value = 0;
  if (!studies::ParseWhole(text, value) || value < MinFigureSide || value > MaxFigureSide) {
    throw UsageError(option + " must be a whole number from " + std::to_string(MinFigureSide) +
                     " to " + std::to_string(MaxFigureSide) + ", not " + studies::Quoted(text));
  }
  return value;
}

#ifndef ZANTREL_CLI_PNG
// Refuses a plot that this build cannot draw.
[[noreturn]] void PlotNotAvailable(const std::string& what) {
  throw UsageError(what +
                   " is not available: this zantrel-cli was built without the drawing code "
                   "(ZANTREL_BUILD_UI=OFF)");
}
#endif

int Plot(const CLI::App& command, const PlotArguments& arguments) {
  PlotOptions options;
  for (const std::string& file : arguments.Files) {
    options.Request.StudyPaths.push_back(file == "-" ? file : ParseFileName(file, "plot"));
  }
  if (command.count("--trajectories") > 0) {
    options.Request.TrajectoriesPath = ParseFileName(arguments.Trajectories, "--trajectories");
  }
  options.OutputPath = ParseFileName(arguments.Output, "--output");
  FigureFormat(options.OutputPath, "--output");
  std::vector<NamedPath> inputs;
  for (const std::string& file : options.Request.StudyPaths)
    inputs.emplace_back("the study CSV", file);
  // A trajectory CSV named "-" is the file of that name, not stdin.
  const std::string& trajectories = options.Request.TrajectoriesPath;
  inputs.emplace_back("--trajectories", trajectories == "-" ? "./-" : trajectories);
  RefuseOutputsOverInputs({{"--output", options.OutputPath}}, inputs);
  if (command.count("--width") > 0) options.Width = ParseSide(arguments.Width, "--width");
  if (command.count("--height") > 0) options.Height = ParseSide(arguments.Height, "--height");
  if (command.count("--group") > 0) options.Request.HeatMapGroup = ParseGroup(arguments.Group);
  if (command.count("--measure") > 0) {
    options.Request.Measure = FindTrajectoryMeasure(arguments.Measure).Name;
  }
  for (const std::string& text : arguments.Where) {
    options.Request.Where.push_back(ParseAssignment(text, "--where"));
  }
#ifdef ZANTREL_CLI_PNG
  return PlotCommand(options);
#else
  PlotNotAvailable("plot");
#endif
}

// The options of sensitivity.
struct SensitivityArguments {
  std::vector<std::string> Files;
  std::string Trajectories;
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

int Sensitivity(const CLI::App& command, const SensitivityArguments& arguments) {
  SensitivityOptions options;
  for (const std::string& file : arguments.Files) {
    options.Request.StudyPaths.push_back(file == "-" ? file : ParseFileName(file, "sensitivity"));
  }
  if (command.count("--trajectories") > 0) {
    options.Request.TrajectoriesPath = ParseFileName(arguments.Trajectories, "--trajectories");
  }
  options.Request.Outcomes = arguments.Outcomes;
  if (command.count("--output") > 0)
    options.OutputPath = ParseFileName(arguments.Output, "--output");
  if (command.count("--plot") > 0) {
    options.PlotPath = ParseFileName(arguments.Plot, "--plot");
    FigureFormat(options.PlotPath, "--plot");
  }
  std::vector<NamedPath> inputs;
  for (const std::string& file : options.Request.StudyPaths)
    inputs.emplace_back("the study CSV", file);
  inputs.emplace_back("--trajectories", options.Request.TrajectoriesPath);
  RefuseOutputsOverInputs({{"--output", options.OutputPath}, {"--plot", options.PlotPath}}, inputs);
  if (!options.OutputPath.empty() && options.OutputPath == options.PlotPath) {
    throw UsageError("--output and --plot name the same file: give each its own");
  }
  return SensitivityCommand(options);
}

// `--plot FIGURE` of batch and sweep, checked before the study starts: the figure is drawn from
// the study's CSV when it is complete, so that CSV must be a file of its own.
std::optional<std::string> PlotPathOf(const CLI::App& command, const StudyArguments& arguments,
                                      const StudyOptions& options) {
  if (command.count("--plot") == 0) return std::nullopt;
  const std::string path = ParseFileName(arguments.Plot, "--plot");
  FigureFormat(path, "--plot");
#ifdef ZANTREL_CLI_PNG
  LoadDrawing();  // a study is not run for a figure that cannot be drawn
#else
  PlotNotAvailable("--plot");
#endif
  const StudyRequest& request = options.Request;
  const StudyDesign& design = options.Study.Spec.Design;
  if (request.Output.empty()) {
    throw UsageError("--plot draws the figure from the study's CSV: give --output FILE too");
  }
  if (const CLI::Option* experiment = command.get_option_no_throw("experiment");
      experiment != nullptr && experiment->count() > 0) {
    RefuseOutputsOverInputs({{"--plot", path}}, {{"the experiment file", arguments.Experiment}});
  }
  const OutputTarget figure = ResolveOutput(path);
  const OutputTarget rows = ResolveOutput(request.Output, OutputWriting::InPlace);
  if (!rows.Replace) {
    throw UsageError("--plot reads the study back from --output \"" + request.Output +
                     "\", which must then be a regular file");
  }
  if (SameFile(figure, rows) ||
      (!request.TrajectoriesOutput.empty() &&
       SameFile(figure, ResolveOutput(request.TrajectoriesOutput, OutputWriting::InPlace)))) {
    throw UsageError("--plot \"" + path +
                     "\" names the same file as --output or --trajectories: "
                     "give each its own");
  }
  // A batch's figure draws its trajectories, which it can only up to so many rounds: known now,
  // rather than after the whole study has run.
  if (request.Kind == KindOfStudy::Batch && !request.TrajectoriesOutput.empty()) {
    int roundLimit = ModelSettings{}.RoundLimit;
    for (const auto& [name, value] : design.Fixed) {
      if (name == "rounds") roundLimit = ParsePositive(value, "--rounds");
    }
    if (roundLimit > MaxTrajectoryRound) {
      throw UsageError("--plot draws the trajectories of up to " +
                       std::to_string(MaxTrajectoryRound) + " rounds, and this batch runs up to " +
                       std::to_string(roundLimit) +
                       ": leave out --plot, or --trajectories to draw the final counts");
    }
  }
  std::size_t varied = 0;
  for (const Variation& variation : design.Varied) varied += variation.Values.size() > 1;
  if (varied > 2) {
    throw UsageError("--plot draws sweeps of up to two varied settings, and this one varies " +
                     std::to_string(varied) +
                     ": run it without --plot, then draw it with plot --where NAME=VALUE");
  }
  return path;
}

// The figure of a finished study, drawn from its own CSV; `held` its lock, taken at the start.
int DrawStudy(const StudyOptions& options, const std::string& plot, bool sweep, OutputLock held) {
#ifdef ZANTREL_CLI_PNG
  PlotOptions figure;
  figure.Request.StudyPaths = {options.Request.Output};
  // A sweep's figure shows its points' final counts; the rounds are drawn for a batch.
  if (!sweep) figure.Request.TrajectoriesPath = options.Request.TrajectoriesOutput;
  figure.OutputPath = plot;
  return PlotCommand(figure, std::move(held));
#else
  (void)options, (void)plot, (void)sweep, (void)held;
  return 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Joined first: MPI may take its own arguments out of argv.
  std::unique_ptr<ClusterSession> cluster;
  try {
    cluster = std::make_unique<ClusterSession>(argc, argv);
  } catch (const std::exception& error) {
    // A build without MPI started as several ranks, or one whose cluster plugin is missing.
    std::cerr << "zantrel-cli: " << studies::MessageText(error.what()) << '\n';
    return ExitCodeOf(error);
  }
  // The ranks of a shared study read the same command line; only rank 0 speaks for them.
  const bool quiet = cluster->Shared() && !cluster->Leader();

  CLI::App app{"Zantrel Simulation, headless: runs the indirect giving game and writes CSV."};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("zantrel-cli ") + zantrel::Version());

  RunArguments runArguments;
  CLI::App* run = app.add_subcommand("run", "One run; its strategy counts per round as CSV");
  AddRunOptions(*run, runArguments);

  StudyArguments batchArguments;
  batchArguments.Jobs = std::to_string(cluster->DefaultJobs());
  CLI::App* batch = app.add_subcommand(
      "batch", "Many runs of one setting in parallel; their summary, and a CSV row per run");
  AddStudyOptions(*batch, batchArguments, false);

  StudyArguments sweepArguments;
  sweepArguments.Jobs = std::to_string(cluster->DefaultJobs());
  CLI::App* sweep = app.add_subcommand(
      "sweep", "Runs over a grid of settings, the same seeds at every point; a summary per point");
  AddStudyOptions(*sweep, sweepArguments, true);

  StudyArguments invasionArguments;
  invasionArguments.Jobs = std::to_string(cluster->DefaultJobs());
  CLI::App* invasion = app.add_subcommand(
      "invasion",
      "Who invades whom: fixation of mutants in every ordered pair of strategies, the "
      "small-mutation limit");
  AddInvasionOptions(*invasion, invasionArguments);

  std::vector<std::string> summarizePaths;
  CLI::App* summarize = app.add_subcommand(
      "summarize", "The summary of the CSVs of batches or sweeps, as batch and sweep print it");
  summarize
      ->add_option("files", summarizePaths,
                   "Study CSVs written by batch or sweep --output; - is stdin")
      ->type_name("FILE")
      ->check(NotAnOption("FILE"))
      ->required();

  PlotArguments plotArguments;
  CLI::App* plot =
      app.add_subcommand("plot", "A figure of the CSVs of a batch or a sweep, as SVG or PNG");
  AddPlotOptions(*plot, plotArguments);

  SensitivityArguments sensitivityArguments;
  CLI::App* sensitivity = app.add_subcommand(
      "sensitivity",
      "First- and total-order Sobol indices of the outcomes of a sweep --design saltelli:N");
  AddSensitivityOptions(*sensitivity, sensitivityArguments);

  // Set when the program ends before a command runs: its exit code and message.
  std::optional<SetupFailure> early;
  // CLI11 would only say that a command is required; name the one given and the valid ones.
  const auto isCommand = [&](const CLI::App* command) { return command->check_name(argv[1]); };
  if (argc > 1 && argv[1][0] != '-' && !isCommand(run) && !isCommand(batch) && !isCommand(sweep) &&
      !isCommand(invasion) && !isCommand(summarize) && !isCommand(plot) &&
      !isCommand(sensitivity)) {
    early = SetupFailure{UsageExitCode, "unknown command \"" + std::string(argv[1]) +
                                            "\": use run, batch, sweep, invasion, summarize, "
                                            "plot or sensitivity\nRun "
                                            "'zantrel-cli --help' for the commands."};
  }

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
      const char* help = batch->parsed()   ? "batch --help' for the options of a batch"
                         : sweep->parsed() ? "sweep --help' for the options of a sweep"
                         : invasion->parsed()
                             ? "invasion --help' for the options of an invasion study"
                         : summarize->parsed()   ? "summarize --help' for what it reads"
                         : plot->parsed()        ? "plot --help' for the options of a figure"
                         : sensitivity->parsed() ? "sensitivity --help' for what it reads"
                                                 : "run --help' for the options of a run";
      early = SetupFailure{UsageExitCode, std::string(error.what()) +
                                              "\nRun 'zantrel-cli --help' for the commands and "
                                              "'zantrel-cli " +
                                              help + "."};
    }
  }

  StudyOptions study;
  std::optional<std::string> studyPlot;
  OutputLock studyPlotLock;  // on an existing figure, held by rank 0 for the whole study
  if (!early) {
    try {
      for (const CLI::App* command : {run, batch, sweep, invasion, summarize, plot, sensitivity}) {
        if (command->parsed()) RefuseRepeatedOptions(*command);
      }
      if (batch->parsed()) {
        study = ToStudyOptions(*batch, batchArguments, KindOfStudy::Batch);
        studyPlot = PlotPathOf(*batch, batchArguments, study);
      }
      if (sweep->parsed()) {
        study = ToStudyOptions(*sweep, sweepArguments, KindOfStudy::Sweep);
        studyPlot = PlotPathOf(*sweep, sweepArguments, study);
      }
      if (invasion->parsed()) {
        study = ToStudyOptions(*invasion, invasionArguments, KindOfStudy::Invasion);
        studyPlot = PlotPathOf(*invasion, invasionArguments, study);
      }
      if (studyPlot && !quiet) {
        studyPlotLock = OutputLock::Existing(ResolveOutput(*studyPlot).Resolved, *studyPlot);
      }
      if (cluster->Shared() && !batch->parsed() && !sweep->parsed() && !invasion->parsed()) {
        throw UsageError(
            "only batch, sweep and invasion share their work among the ranks that mpirun or "
            "srun starts: start run, summarize, plot and sensitivity as a single process");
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
      std::cerr << "zantrel-cli: " << studies::MessageText(early->Message) << '\n';
    return early->ExitCode;
  }

  try {
    if (run->parsed()) return Run(*run, runArguments);
    if (batch->parsed() || sweep->parsed() || invasion->parsed()) {
      const int code = StudyCommand(study, *cluster);
      // Rank 0 alone holds the finished CSV, so it alone draws the figure.
      if (code != 0 || !studyPlot || quiet) return code;
      return DrawStudy(study, *studyPlot, !batch->parsed(), std::move(studyPlotLock));
    }
    if (plot->parsed()) return Plot(*plot, plotArguments);
    if (summarize->parsed()) return SummarizeCommand(summarizePaths);
    if (sensitivity->parsed()) return Sensitivity(*sensitivity, sensitivityArguments);
  } catch (const std::exception& error) {
    std::cerr << "zantrel-cli: " << studies::MessageText(error.what()) << '\n';
    return ExitCodeOf(error);
  }
  return 0;
}
