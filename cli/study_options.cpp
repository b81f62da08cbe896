/*
 * Declares the command-line options of batch, sweep and invasion, turns their texts into a checked
 * study and runs it, with a figure at the end when one is asked for. Constructing the command
 * object binds the options to its own argument fields, which the parser then fills. Check must
 * follow the parse: it builds the study and settles the figure's path and lock. Run comes last and
 * uses what Check stored. The three commands share one set of fields and one conversion, which
 * asks of each option whether the command has it and whether it was given.
 */
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "command_line.hpp"
#include "experiment_input.hpp"
#include "output_file.hpp"
#include "plot_data.hpp"
#include "study_command.hpp"
#ifdef ZANTREL_CLI_PNG
#include "drawing_loader.hpp"
#include "plot_command.hpp"
#endif

namespace zantrel::cli {

namespace {

// The options of batch and sweep.
struct StudyArguments {
  // The parser writes into these fields after the options are registered, so the object must stay
  // where it is until the parse is over. Most values are kept as typed and are checked later, in
  // ToStudyOptions.
  ModelArguments Model;
  std::string Runs;
  std::string Seed;
  // Replaced by the cluster's own default before the options are registered.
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
  std::string From;
  bool Yes = false;
  std::string Plot;
  bool Resume = false;
  std::string Shard;
  // The option is read back as seconds, so this text is right only while the constant counts
  // seconds.
  std::string RankTimeout = std::to_string(studies::DefaultRankTimeout.count());
  // invasion only
  std::string Strategies;
  // A default such as this one serves the help text; it enters the request only when the option is
  // typed.
  std::string Mutants = "1";
  std::string Method;
  std::string RoundsPerMix = std::to_string(studies::DefaultRoundsPerMix);
};

// `sweep` is true for an invasion study too, which then takes away the options it has no use for.
// It chooses between help texts and adds the options at the end; a batch never gets those, so code
// that looks them up must allow for their absence.
void AddStudyOptions(CLI::App& command, StudyArguments& arguments, bool sweep) {
  // Required of a batch too, but it may come from --from: the library says when it is missing.
  AddValue(
      command, "--runs", arguments.Runs, "N",
      sweep ? "Runs per point, a whole number from 1" : "Number of runs, a whole number from 1");
  AddValue(command, "--seed", arguments.Seed, "U64",
           std::string(sweep ? "Seed of run 0 of point 0" : "Seed of run 0") +
               " (unsigned 64-bit); run i uses seed + i" +
               (sweep ? " (at point p, + p x 2^32 with --seeds independent)" : "") +
               "; default: drawn from the system's entropy source");
  // The default is captured as the field stands at this moment, so the field must have its final
  // default before this function is called.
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
                   "\"Measures over the rounds\" in the documentation)");
  command.add_flag("--strategy-counts", arguments.StrategyCounts,
                   "Add each round's strategy counts s1..s45 to --trajectories");
  AddValue(command, "--plot", arguments.Plot, "FIGURE",
           "At the end, draw the study's figure from --output (and --trajectories" +
               std::string(sweep ? " of a single point" : "") +
               ") into FIGURE, .svg or .png, as plot does");
  AddValue(command, "--from", arguments.From, "DESCRIPTION",
           "The study that the description beside a study's CSV (FILE.csv.json) describes, "
           "made again: the same rows for the same seed; the options override it");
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

    // TakeAll keeps the values of every repeated --vary in the order typed. That order has a
    // meaning: the last one varies fastest in the grid.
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
// The command line as CLI11 read it: the command, then every option given, each with its values
// (a flag alone), the experiment file where it stands.
std::vector<std::string> CommandWords(const CLI::App& command) {
  std::vector<std::string> words = {"zantrel-cli", command.get_name()};
  // The options come in the order they were registered, not typed: `sweep --jobs 4 --runs 10` is
  // recorded as `zantrel-cli sweep --runs 10 --jobs 4`.
  for (const CLI::Option* option : command.get_options()) {
    // An option left at its default is not recorded.
    if (option->count() == 0) continue;
    // A positional argument, such as the experiment file, has no dashed name to put before it, so
    // its value stands alone.
    if (!option->nonpositional()) {
      for (const std::string& value : option->results()) words.push_back(value);
      continue;
    }
    const std::string name = option->get_name();
    if (option->get_expected_max() == 0) {  // a flag
      // Repeated as often as it was typed; the value the parser holds for a flag is not written.
      for (std::size_t k = 0; k < option->count(); ++k) words.push_back(name);
      continue;
    }
    // The name goes before each value, so two varied settings become `--vary A=1,2 --vary B=3,4`
    // and can be read again in the same way.
    for (const std::string& value : option->results()) {
      words.push_back(name);
      words.push_back(value);
    }
  }
  return words;
}

// Fills the request from the study file, if any, and from the options given, then has StudyOf
// check it as a whole. What only concerns this process, the threads and the rank timeout, is read
// after that, so a mistake in the study is reported first. `arguments` must already hold the
// parsed texts.
StudyOptions ToStudyOptions(const CLI::App& command, const StudyArguments& arguments,
                            KindOfStudy kind) {
  // False both for an option that was not typed and for one this command does not have, such as
  // --design for a batch. That lets the three commands share the code below.
  const auto given = [&](const char* name) {
    const CLI::Option* option = command.get_option_no_throw(name);
    return option != nullptr && option->count() > 0;
  };
  StudyOptions options;
  StudyRequest& request = options.Request;
  request.Kind = kind;
  // Both would fill `request.File`, and the second would silently replace the first.
  if (given("experiment") && given("--from")) {
    throw UsageError(
        "give the study either as an experiment file or as --from DESCRIPTION, "
        "not both");
  }
  if (given("experiment")) {
    request.File = ReadExperiment(ParseFileName(arguments.Experiment, "experiment"));
  }
  if (given("--from")) {
    const std::string from = ParseFileName(arguments.From, "--from");
    // A StudyError is told again as a usage error, so that the message names the option and the
    // kind of file it takes. Other exceptions pass through unchanged.
    try {
      request.File = ReadExperiment(from);
    } catch (const StudyError& error) {
      throw UsageError("--from \"" + from +
                       "\" takes the description a study writes beside its CSV "
                       "(FILE.csv.json): " +
                       error.what());
    }
    // ReadExperiment reads both kinds of file, so a file that reads well may still be the wrong
    // kind; `Described` tells them apart.
    if (!request.File->Described) {
      throw UsageError("--from \"" + arguments.From +
                       "\" takes the description a study writes beside its CSV (FILE.csv.json); "
                       "this is an experiment file: give it without --from");
    }
  }
  request.Fixed = FixedSettings(command, arguments.Model);
  for (const std::string& text : arguments.Vary) {
    // For `start=1,2` the name is `start`. Without a '=' `find` returns npos and the whole text
    // becomes the name, which the test below then lets pass.
    const auto equals = text.find('=');
    const std::string name = text.substr(0, equals);
    // Only a setting that has values after its '=' counts as varied here. A bare `scenario` or
    // `scenario=` is no conflict yet and goes on to StudyOf with the other texts. An invasion
    // study has no --vary, so the loop does not run for it.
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
               {"--method", arguments.Method, request.Method},
               {"--rounds-per-mix", arguments.RoundsPerMix, request.RoundsPerMix},
               {"--runs", arguments.Runs, request.Runs},
               {"--seed", arguments.Seed, request.Seed}};
  // Each row holds references, so assigning to `field` writes into the request although the row
  // itself is const. A new option whose text goes unparsed to the library needs one row in the
  // table.
  for (const auto& [option, text, field] : texts) {
    // An option not typed leaves its field without a value, so StudyOf can tell `--mutants 1` from
    // the default "1" that the argument field holds anyway.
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
  // Comes after every field of the request is set, since it reads the request as it stands now.
  options.Study = StudyOf(request);
  // Kept for the study's description, which names the command that made it.
  options.Words = CommandWords(command);

  options.Jobs = ParsePositive(arguments.Jobs, "--jobs");
  // Read in seconds and stored in milliseconds: `--rank-timeout 60` becomes 60000 ms.
  options.RankTimeout =
      std::chrono::seconds(ParsePositive(arguments.RankTimeout, "--rank-timeout"));
  return options;
}

// `invasion`: the options of a sweep but its grid or design, which the study makes itself, and
// the strategies and mutants it makes it from.
void AddInvasionOptions(CLI::App& command, StudyArguments& arguments) {
  // Registers everything a sweep has; the loop below then removes what does not fit. The order
  // matters, as `get_option` throws when the name is not registered.
  AddStudyOptions(command, arguments, true);
  for (const char* name : {"--vary", "--design", "--design-seed"}) {
    // Once removed, the names are refused on the command line and `given` reports them as absent,
    // so the request gets no varied settings and no design from the options.
    command.remove_option(command.get_option(name));
  }
  AddValue(command, "--strategies", arguments.Strategies, "IDS",
           "The strategies, two to 45 ids from 1 to 45 joined by ',' (1,6,21,41): every ordered "
           "pair of them is a point, a resident and its mutants");
  AddValue(command, "--mutants", arguments.Mutants, "K",
           "Mutants at the start of each run, fewer than the residents")
      ->capture_default_str();
  AddValue(command, "--method", arguments.Method, "METHOD",
           "runs (runs to fixation, --runs per ordered pair) or rounds (the first round alone "
           "at every mix k = 1..N-1 of each pair, --rounds-per-mix each, its exact chances of "
           "the next event giving the fixation both ways); default: runs when --runs is given "
           "or a round is more than one event of a rule that moves one agent, else rounds");
  AddValue(command, "--rounds-per-mix", arguments.RoundsPerMix, "R",
           "With --method rounds: the rounds sampled at each mix, each from its own seed")
      ->capture_default_str();
}

// `--plot FIGURE` of batch and sweep, checked before the study starts: the figure is drawn from
// the study's CSV when it is complete, so that CSV must be a file of its own.
std::optional<std::string> PlotPathOf(const CLI::App& command, const StudyArguments& arguments,
                                      const StudyOptions& options) {
  // Returns no path when no figure is asked for, and throws UsageError when the one asked for
  // cannot go with this study. `options` must come from ToStudyOptions, because the checks read
  // both the request and the study made from it.
  if (command.count("--plot") == 0) return std::nullopt;
  const std::string path = ParseFileName(arguments.Plot, "--plot");
  // The result is not kept: the call is here to refuse an unsuitable file name before the study
  // starts.
  FigureFormat(path, "--plot");
#ifdef ZANTREL_CLI_PNG
  LoadDrawing();  // a study is not run for a figure that cannot be drawn
#else
  PlotNotAvailable("--plot");
#endif
  const StudyRequest& request = options.Request;
  const StudyDesign& design = options.Study.Definition.Design;
  if (request.Output.empty()) {
    throw UsageError("--plot draws the figure from the study's CSV: give --output FILE too");
  }
  // A batch has no such argument, hence the lookup that returns null instead of throwing. The
  // figure must not be written over the file the study is read from.
  if (const CLI::Option* experiment = command.get_option_no_throw("experiment");
      experiment != nullptr && experiment->count() > 0) {
    RefuseOutputsOverInputs({{"--plot", path}}, {{"the experiment file", arguments.Experiment}});
  }
  const OutputTarget figure = ResolveOutput(path);
  // The rows are resolved as a file written in place, unlike the figure, which is resolved with
  // the default way of writing.
  const OutputTarget rows = ResolveOutput(request.Output, OutputWriting::InPlace);
  if (!rows.Replace) {
    throw UsageError("--plot reads the study back from --output \"" + request.Output +
                     "\", which must then be a regular file");
  }
  // The resolved targets are compared rather than the texts typed. The trajectories take part only
  // when they are asked for, since an empty name is no file.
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
    // Starts from the model's default and takes the value of a fixed `rounds` when the study has
    // one; were there several, the last would count. A limit equal to MaxTrajectoryRound is still
    // accepted.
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
  // Adds 1 for each setting with more than one value. Settings with 3, 1 and 4 values count as
  // two, so that sweep can be drawn; the one with a single value does not vary.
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
  // Builds the options that a plot of this CSV would have and hands them to PlotCommand, whose
  // exit code becomes the study's. The CSV must be complete and closed by now, because it is read
  // back from disk.
  PlotOptions figure;
  figure.Request.StudyPaths = {options.Request.Output};
  // A sweep's figure shows its points' final counts; the rounds are drawn for a batch.
  if (!sweep) figure.Request.TrajectoriesPath = options.Request.TrajectoriesOutput;
  figure.OutputPath = plot;
  // The lock moves along, so the figure's file stays held from the check until it is drawn, with
  // no gap between.
  return PlotCommand(figure, std::move(held));
#else
  (void)options, (void)plot, (void)sweep, (void)held;
  return 0;
#endif
}

// batch, sweep or invasion: the study checked before the ranks agree to start, with its figure's
// file locked from then on.
class StudyCommandLine : public Command {
 public:
  // `quiet_` is true on every rank of a cluster but rank 0, and false for a process that runs
  // alone.
  StudyCommandLine(CLI::App& command, const ClusterSession& cluster, KindOfStudy kind)
      : kind_(kind), quiet_(cluster.Shared() && !cluster.Leader()) {
    // Set before the options are added, because the help text captures the default at that moment.
    arguments_.Jobs = std::to_string(cluster.DefaultJobs());
    if (kind == KindOfStudy::Invasion) {
      AddInvasionOptions(command, arguments_);
    } else {
      AddStudyOptions(command, arguments_, kind == KindOfStudy::Sweep);
    }
  }
  bool Shared() const override { return true; }
  void Check(const CLI::App& command) override {
    // Must come before the figure's checks, which read the finished study.
    study_ = ToStudyOptions(command, arguments_, kind_);
    plot_ = PlotPathOf(command, arguments_, study_);
    // On an existing figure, held by rank 0 for the whole study.
    if (plot_ && !quiet_) plotLock_ = OutputLock::Existing(ResolveOutput(*plot_).Resolved, *plot_);
  }
  int Run(const CLI::App&, const ClusterSession& cluster) override {
    // Returns once the outputs are closed, so the CSV can be read after it. A study that throws or
    // returns another code than 0 leaves the figure undrawn.
    const int code = StudyCommand(study_, cluster);
    // Rank 0 alone holds the finished CSV, so it alone draws the figure.
    if (code != 0 || !plot_ || quiet_) return code;
    // An invasion study is drawn as a sweep, without its trajectories. The lock is given away
    // here, so a second Run would no longer hold it.
    return DrawStudy(study_, *plot_, kind_ != KindOfStudy::Batch, std::move(plotLock_));
  }

 private:
  KindOfStudy kind_;
  bool quiet_;
  // The registered options refer to these fields, so this object must outlive the parse.
  StudyArguments arguments_;
  // Set by Check and read by Run, like the path and the lock below.
  StudyOptions study_;
  std::optional<std::string> plot_;
  OutputLock plotLock_;
};

}  // namespace

// The caller owns the result and must keep it alive while `command` is parsed, since the parsed
// values are written into it.
std::unique_ptr<Command> MakeBatchCommand(CLI::App& command, const ClusterSession& cluster) {
  return std::make_unique<StudyCommandLine>(command, cluster, KindOfStudy::Batch);
}

// Differs from a batch in the options registered: the experiment file, the varied settings and the
// designs come with this kind.
std::unique_ptr<Command> MakeSweepCommand(CLI::App& command, const ClusterSession& cluster) {
  return std::make_unique<StudyCommandLine>(command, cluster, KindOfStudy::Sweep);
}

// The kind selects the invasion options here, and later a figure drawn in the way of a sweep's.
std::unique_ptr<Command> MakeInvasionCommand(CLI::App& command, const ClusterSession& cluster) {
  return std::make_unique<StudyCommandLine>(command, cluster, KindOfStudy::Invasion);
}

}  // namespace zantrel::cli
