/*
 * Drives the command-line program from outside, through its arguments, input files, exit codes,
 * output streams and written files, with one ScratchDir per test. Many expectations compare two
 * ways of asking for the same result: other job counts, a single run or batch against a sweep's
 * row, or an experiment file against options. Others feed in bad input and check the exit code, a
 * fragment of the message and that no output file appears. Commands within a test share its
 * folder, so later ones read files that earlier ones wrote and their order matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_process.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A sweep spreads its runs over the workers across points; what it writes does not depend on
// how many there are.
TEST(SweepCommandTest, ResultsDoNotDependOnTheNumberOfJobs) {
  const ScratchDir dir;
  // The range selection=1:2:5 is FROM:STEP:TO and gives 1, 3 and 5, which with two benefits makes
  // 6 points. The job count and the output paths are left out here because the loop adds them.
  const std::string sweep =
      "sweep --runs 3 --seed 11 --rounds 4 --scenario C_Alt --vary benefit=1.5,2.5 --vary "
      "selection=1:2:5";
  // Results of the first pass, with one job, held in memory because the later passes write to the
  // same s.csv and t.csv.
  std::string firstCsv, firstTrajectories, firstOut;
  for (const std::string jobs : {"1", "2", "5"}) {
    SCOPED_TRACE("--jobs " + jobs);
    const CliResult result =
        RunCli(dir, sweep + " --jobs " + jobs + " --output " + (dir / "s.csv").string() +
                        " --trajectories " + (dir / "t.csv").string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // An empty firstCsv marks the first pass, which has nothing to compare with yet. Should that
    // pass write an empty CSV, the row count checked after the loop would fail.
    if (firstCsv.empty()) {
      firstCsv = ReadText(dir / "s.csv");
      firstTrajectories = ReadText(dir / "t.csv");
      firstOut = result.out;
      continue;
    }
    EXPECT_EQ(ReadText(dir / "s.csv"), firstCsv);
    EXPECT_EQ(ReadText(dir / "t.csv"), firstTrajectories);
    EXPECT_EQ(result.out, firstOut);
  }
  // 2 x 3 points of 3 runs, the last --vary fastest, every point with the seeds 11..13.
  const auto rows = TextLines(firstCsv);
  ASSERT_EQ(rows.size(), 1u + 18u);
  // One header for batches and sweeps, so that their files stack.
  const CliResult batch =
      RunCli(dir, "batch --runs 1 --rounds 2 --seed 1 --output " + (dir / "b.csv").string());
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  EXPECT_EQ(TextLines(ReadText(dir / "b.csv"))[0], rows[0]);
  struct Row {
    std::size_t line;
    const char* fields;  // point,scenario,round_limit,benefit,selection,run,seed
  };
  for (const Row& row : {Row{1, "0,C_Alt,4,1.5,1,0,11"}, Row{2, "0,C_Alt,4,1.5,1,1,12"},
                         Row{3, "0,C_Alt,4,1.5,1,2,13"}, Row{4, "1,C_Alt,4,1.5,3,0,11"},
                         Row{7, "2,C_Alt,4,1.5,5,0,11"}, Row{10, "3,C_Alt,4,2.5,1,0,11"},
                         Row{18, "5,C_Alt,4,2.5,5,2,13"}}) {
    // The columns are picked by their header names and joined in the order asked for, which
    // differs from the file's own order, where scenario and round_limit precede point.
    EXPECT_EQ(
        FieldsNamed(rows[0], rows[row.line],
                    {"point", "scenario", "round_limit", "benefit", "selection", "run", "seed"}),
        row.fields)
        << row.line;
  }
  EXPECT_THAT(firstOut, StartsWith("sweep of 6 points: scenario C_Alt, round limit 4\n"));
  // A single value still makes a sweep, and its heading must use the singular "point".
  const CliResult one = RunCli(dir, "sweep --runs 1 --rounds 2 --seed 1 --vary benefit=2");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_THAT(one.out, StartsWith("sweep of 1 point: "));
}

// A run of a sweep is the run of `run` with that point's settings and seed: its row is the
// run's end, and its trajectory the group counts of every round of the run's CSV.
TEST(SweepCommandTest, RowsAndTrajectoriesAreThoseOfTheRunsThemselves) {
  const ScratchDir dir;
  // The quotes around the --vary argument are for the shell, since the scenario name "5% C_Alts"
  // holds a space. The stop setting given here must be repeated for the single runs below, or they
  // could end at a different round than the sweep's runs.
  const CliResult sweep =
      RunCli(dir,
             "sweep --runs 2 --seed 5 --rounds 30 --vary 'scenario=5% C_Alts,C/I_Alt' --set "
             "stop=uniform-group --output " +
                 (dir / "s.csv").string() + " --trajectories " + (dir / "t.csv").string());
  ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
  const auto rows = TextLines(ReadText(dir / "s.csv"));
  const auto trajectory = TextLines(ReadText(dir / "t.csv"));
  // Two scenarios with two runs each give 4 rows, plus the header.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(trajectory[0], "point,run,round,g1,g2,g3,g4,g5,g6,g7,g8,g9");
  // Index of the next unread trajectory line, starting after the header. It is not reset between
  // runs, so the test also requires the trajectory's blocks to stand in the same order as the rows
  // of s.csv.
  std::size_t next = 1;
  for (const std::string& line : std::vector<std::string>(rows.begin() + 1, rows.end())) {
    // scenario,round_limit,point,9 settings,run,seed,rounds,stopped_by,g1..g9,s1..s45
    const auto row = CsvFields(line);
    // The 70 fields are 3 + 9 + 2 + 2 + 9 + 45. This puts run at index 12, seed at 13, rounds at
    // 14, g1 at 16 and s1 at 25, and the fixed indices below depend on that layout. It has to be
    // an ASSERT, as a shorter row would be read past its end.
    ASSERT_EQ(row.size(), 70u);
    // Replays the row by itself from its recorded scenario and seed. The name is quoted again
    // because it may contain a space.
    const CliResult run = RunCli(dir, "run --scenario '" + row[0] + "' --rounds 30 --seed " +
                                          row[13] + " --set stop=uniform-group");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto runRows = TextLines(run.out);
    // The run's CSV has a header and a line for round 0, the start, before the first round played.
    // A run of 30 rounds thus has 32 lines, and 32 - 2 = 30.
    EXPECT_EQ(std::to_string(runRows.size() - 2), row[14]) << "rounds";
    // Each round of the run: its strategy counts summed per group are the trajectory's row.
    for (std::size_t round = 1; round < runRows.size(); ++round, ++next) {
      // Here round is the line's index in the run's CSV, one more than the round's number because
      // of the header, hence the round - 1 in the expected row.
      const auto counts = CsvFields(runRows[round]);
      std::string expected = row[2] + "," + row[12] + "," + std::to_string(round - 1);
      for (int g = 0; g < 9; ++g) {
        int sum = 0;
        // Column 0 holds the round number, so the five strategies of group g stand in columns 5g +
        // 1 to 5g + 5. For g = 0 that is s1 to s5, and for g = 8 it is s41 to s45.
        for (int s = 1; s <= 5; ++s) sum += std::stoi(counts[5 * g + s]);
        expected += "," + std::to_string(sum);
      }
      // Stops the test if the sweep wrote fewer trajectory lines than the runs have rounds, before
      // the index goes out of range.
      ASSERT_LT(next, trajectory.size());
      EXPECT_EQ(trajectory[next], expected);
    }
    // The run's last line must match the final strategy counts in the sweep's row. There s1 has
    // index 25 and s45 index 69, while in the run's line the index is the strategy's own number.
    const auto last = CsvFields(runRows.back());
    for (int s = 1; s <= 45; ++s) EXPECT_EQ(row[24 + s], last[s]) << "s" << s;
  }
  // Every trajectory line must have been matched by now; a leftover line would belong to no round
  // of these runs.
  EXPECT_EQ(next, trajectory.size());
}

// Checks settings from three sides: a custom start that changes the number of agents and so the
// CSV's columns, the defaults spelled out giving the same output as no settings, and a changed
// value giving another output.
TEST(SweepCommandTest, SettingsChangeTheModelAndTheCsvNamesTheirAgents) {
  const ScratchDir dir;
  // The start lists 7 agents of strategy 1 and 6 of strategy 21, 13 in all. No agents setting is
  // given, so the count has to be derived from the start.
  const CliResult run = RunCli(dir,
                               "run --seed 3 --rounds 2 --agents --payoffs --set "
                               "start=1:7,21:6 --set selection=2 --set iterations=20");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rows = TextLines(run.out);
  const auto header = CsvFields(rows[0]);
  // One round column, 45 strategy counts, then 13 agent columns and 13 payoff columns make 72. The
  // agent columns take indices 46 to 58, so a13 is at 45 + 13, and p13 comes last at index 71.
  ASSERT_EQ(header.size(), 1u + 45u + 13u + 13u);
  EXPECT_EQ(header[45 + 13], "a13");
  EXPECT_EQ(header.back(), "p13");
  EXPECT_THAT(run.err, HasSubstr("scenario: 1:7,21:6\n"));
  // The settings line must report agents=13 although it was never set by name, next to the two
  // values that were.
  EXPECT_THAT(run.err, HasSubstr("settings: agents=13, iterations=20, selection=2\n"));

  // The same seed with the defaults spelled out is the default run, byte for byte.
  const CliResult plain = RunCli(dir, "run --seed 3 --rounds 2 --agents --payoffs");
  const CliResult spelled = RunCli(dir,
                                   "run --seed 3 --rounds 2 --agents --payoffs --set agents=100 "
                                   "--set iterations=300 --set discount=0.95 --set benefit=2 "
                                   "--set selection=5 --set mutation=0.015 --set "
                                   "stop=steady,uniform-group,uniform-gift --set start=C/I_Alt");
  ASSERT_EQ(spelled.exitCode, 0) << spelled.err;
  EXPECT_EQ(spelled.out, plain.out);
  // A counter-check: with another benefit the output must change. Without it, the equality above
  // would also hold if --set had no effect at all.
  EXPECT_NE(RunCli(dir, "run --seed 3 --rounds 2 --agents --payoffs --set benefit=2.5").out,
            plain.out);
}

// Each case is one command line with a fragment its error message must contain. The fixtures are
// written first, and their line breaks matter because several messages quote a line number.
TEST(SweepCommandTest, BadInputIsNamedAndExitsWithTwoLeavingNothingBehind) {
  const ScratchDir dir;
  WriteText(dir / "broken.toml",
            "runs = 3\nrounds = 50\n[[vary]]\nname = \"benefit\"\n"
            "values = [1, 2\n");
  WriteText(dir / "seed.toml", "runs = 2\nseed = -1\n");
  WriteText(dir / "runs.toml", "\nruns = 0\n");
  // The padding is a long TOML comment, so the size is all that is wrong with this file: the run
  // of # signs alone exceeds 1 MiB by one byte.
  WriteText(dir / "huge.toml", "runs = 2\n" + std::string((1 << 20) + 1, '#'));
  fs::create_directory(dir / "folder.toml");
  WriteText(dir / "interval.toml",
            "runs = 1\nseed = 1\ndesign = \"lhs:4\"\n[[vary]]\nname = \"benefit\"\nfrom = 1\n"
            "to = 101\n");
  WriteText(dir / "twice.toml",
            "runs = 3\n[[vary]]\nname = \"benefit\"\nvalues = [1]\n"
            "[[vary]]\nname = \"benefit\"\nvalues = [2]\n");
  // A file's [[vary]] is refused with its file and line, in the words of the file.
  const auto vary = [&](const std::string& name, const std::string& design,
                        const std::string& entry) {
    WriteText(dir / name, "runs = 1\nseed = 1\n" + design + "[[vary]]\n" + entry);
    return (dir / name).string();
  };
  // The values 1 and 1.0 differ as text but are the same number, so they count as a repetition.
  const std::string repeated = vary("repeated.toml", "", "name = \"benefit\"\nvalues = [1, 1.0]\n");
  const std::string listed =
      vary("listed.toml", "design = \"lhs:4\"\n", "name = \"benefit\"\nvalues = [1, 2]\n");
  const std::string interval = vary("grid.toml", "", "name = \"benefit\"\nfrom = 1\nto = 2\n");
  // The setting update takes words such as truncation, not numbers, so it cannot be sampled from
  // an interval.
  const std::string text =
      vary("text.toml", "design = \"lhs:4\"\n", "name = \"update\"\nfrom = 1\nto = 2\n");
  struct Case {
    std::string arguments;
    std::string message;
  };
  // The numbers sit just past their limits where there is one. For example, benefit=0:0.0001:0.1
  // has 1000 steps and so 1001 points, and with 1000 runs each that is 1001000 runs, over the
  // 1000000 allowed without --yes. Likewise selection=51 is one above its maximum of 50, and
  // start=1:50,21:50 holds 100 agents against agents=99.
  const std::vector<Case> cases = {
      {"sweep --runs 2 --vary benefit=", "--vary benefit= has no values"},
      {"sweep --runs 2 --vary benefit=0:0:1", "the step must not be 0"},
      {"sweep --runs 2 --vary benefit=3:1:1", "the step must be negative to go down from 3 to 1"},
      {"sweep --runs 2 --vary benefit=1,200",
       "point 1 (benefit=200): setting benefit=200: a decimal number b with 0 <= b <= 100"},
      {"sweep --runs 2 --vary benefit=1 --vary benefit=2", "benefit is varied twice"},
      {"sweep --runs 2 --set benefit=1 --vary benefit=2,3", "benefit is both set"},
      {"sweep --runs 2 --scenario C_Alt --vary start=1:50,21:50",
       "start is both set (--scenario C_Alt) and varied: drop one of the two"},
      {"sweep --runs 2 --vary bonus=1", "unknown setting \"bonus\""},
      {"sweep --runs 1000 --vary benefit=0:0.0001:0.1",
       "the sweep has 1001 points x 1000 runs, more than 1000000 runs in all: add --yes"},
      {"sweep --vary benefit=1,2", "--runs is required"},
      {"sweep --runs 2 --vary benefit=1,2 --yes --yes", "--yes is given 2 times: give it once"},
      {"sweep " + (dir / "broken.toml").string(),
       (dir / "broken.toml").string() + ":5: not a valid TOML file"},
      {"sweep " + (dir / "twice.toml").string(),
       (dir / "twice.toml").string() +
           ":5: [[vary]] benefit: benefit is varied twice: give all its values in one [[vary]]"},
      {"sweep " + repeated, repeated + ":3: [[vary]] benefit: the value \"1\" is given twice"},
      {"sweep " + listed,
       listed + ":4: [[vary]] benefit: a design samples intervals: give from and to alone"},
      {"sweep " + interval,
       interval + ":3: [[vary]] benefit from 1 to 2 is an interval, which only a design "
                  "samples: give design = \"lhs:N\", \"sobol:N\" or \"saltelli:N\", or from, "
                  "step and to"},
      {"sweep " + text, "(give the others a value with [set])"},
      {"sweep " + (dir / "missing.toml").string(), "cannot read the experiment file"},
      {"sweep " + (dir / "seed.toml").string(),
       (dir / "seed.toml").string() + ":2: seed must be a whole number from 0 to"},
      {"sweep " + (dir / "runs.toml").string(),
       (dir / "runs.toml").string() + ":2: runs must be a whole number from 1"},
      // Only a regular file of at most 1 MiB: a folder once ran a default sweep, /dev/zero grew
      // without end and /dev/full never ended.
      {"sweep " + (dir / "folder.toml").string(), "folder.toml\": it is a folder"},
      {"sweep /dev/zero", "\"/dev/zero\": it is not a regular file"},
      {"sweep /dev/full", "\"/dev/full\": it is not a regular file"},
      {"sweep " + (dir / "huge.toml").string(), "it is larger than 1 MiB"},
      {"run --set agents=50", "a scenario starts 100 agents, not agents=50"},
      {"run --set benefit", "--set \"benefit\": write NAME=VALUE"},
      {"sweep --runs 2 --design lhs:4 --vary benefit=1:5", "give --seed or --design-seed"},
      {"sweep --runs 2 --seed 1 --design cube:4 --vary benefit=1:5", "use lhs:N"},
      {"sweep --runs 2 --seed 1 --design lhs:4 --vary benefit=1:5 --order random", "use by-point"},
      {"sweep --runs 2 --design lhs:4 --design-seed x --vary benefit=1:5",
       "--design-seed must be a whole number"},
      {"sweep --runs 2 --vary benefit=1:5", "only a design samples"},
      // A list mistyped with ':' is named as given, and the list it meant is offered.
      {"sweep --runs 2 --seed 1 --design lhs:4 --vary update=truncation:moran",
       "--vary update=truncation:moran: update is no number, so it has no interval FROM:TO: "
       "list its values, update=truncation,moran"},
      // An experiment file's interval is named with its file and line.
      {"sweep " + (dir / "interval.toml").string(),
       (dir / "interval.toml").string() +
           ":4: [[vary]] benefit from 1 to 101: setting benefit=101: a decimal number b with 0 "
           "<= b <= 100"},
      // A design's seed with no design, once taken and ignored.
      {"sweep --runs 2 --seed 1 --vary benefit=1,2 --design-seed 3",
       "--design-seed draws the points of a design, and the study has none: give --design "
       "lhs:N, sobol:N or saltelli:N, or leave it out"},
      {"batch --runs 2 --set start=1:50,21:50 --set agents=99", "holds 100 agents but agents=99"},
      {"run --set start=1:60,21:40 --set selection=51 --png " + (dir / "p.png").string(),
       "selection=51: a whole number from 1 to 50"},
      {"run --set start=1:30,21:20 --png " + (dir / "p.png").string(),
       "--png draws the window's map of 100 cells, one per agent, so it needs agents=100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The same --output is added to every case, so that a command which wrongly starts its work
    // would leave a file to find.
    const CliResult result = RunCli(dir, c.arguments + " --output " + (dir / "out.csv").string());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(result.out, "");
    // The cases share one folder and nothing is deleted between them, so a file left by one case
    // also fails those after it. The first failing trace shows the case at fault.
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
    EXPECT_FALSE(fs::exists(dir / "p.png"));
  }
}

// No output may be one of the command's inputs, whatever path leads there: a symbolic link, a
// hard link or ./. The refusal comes before anything runs and leaves every input as it was.
TEST(SweepCommandTest, AnOutputNeverReplacesAnInput) {
  const ScratchDir dir;
  WriteText(dir / "exp.toml",
            "runs = 2\nrounds = 3\nseed = 1\n[[vary]]\nname = \"benefit\"\n"
            "values = [1, 2]\n");
  // Makes the study and trajectory files that serve as inputs for the plot cases. They must exist
  // before the hard link is made, and the test cannot go on without them.
  ASSERT_EQ(RunCli(dir, "batch --runs 3 --rounds 3 --seed 1 --output s.csv --trajectories t.csv")
                .exitCode,
            0);
  // A symbolic link's relative target is resolved from the folder holding the link, so the bare
  // file names work here. The links end in .svg so that they look like ordinary figure outputs.
  fs::create_symlink("exp.toml", dir / "exp-link.svg");
  fs::create_symlink("s.csv", dir / "s-link.svg");
  // A hard link is a second name for the same file, and neither name points to the other.
  // Resolving paths would not reveal it; the files' identity has to be compared.
  fs::create_hard_link(dir / "t.csv", dir / "t-hard.svg");
  struct Case {
    std::string arguments;
    std::string message;
  };
  // The messages quote the paths as typed, such as ./exp.toml, and name the input they collide
  // with. The --plot case is compiled in just for builds that define ZANTREL_CLI_HAS_PNG.
  const std::vector<Case> cases = {
      {"sweep exp.toml --output exp.toml", "--output \"exp.toml\" is the experiment file"},
      {"sweep exp.toml --output o.csv --trajectories ./exp.toml",
       "--trajectories \"./exp.toml\" is the experiment file \"exp.toml\""},
#ifdef ZANTREL_CLI_HAS_PNG
      {"sweep exp.toml --output o.csv --plot exp-link.svg",
       "--plot \"exp-link.svg\" is the "
       "experiment file"},
#endif
      {"plot s.csv --output s-link.svg", "--output \"s-link.svg\" is the study CSV \"s.csv\""},
      {"plot s.csv --trajectories t.csv --output t-hard.svg",
       "--output \"t-hard.svg\" is --trajectories \"t.csv\""},
  };
  // Contents of the three inputs before any refused command, in the order in which the check below
  // walks the same names.
  std::vector<std::string> before;
  for (const char* name : {"exp.toml", "s.csv", "t.csv"}) before.push_back(ReadText(dir / name));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliResult result = RunCli(dir, c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_THAT(result.err, HasSubstr("an output never replaces an input"));
    // Some cases pair a harmless o.csv with a second output that collides. Not even the harmless
    // one may be written, which shows that all outputs are checked before work starts.
    EXPECT_FALSE(fs::exists(dir / "o.csv"));
    std::size_t k = 0;
    for (const char* name : {"exp.toml", "s.csv", "t.csv"}) {
      EXPECT_EQ(ReadText(dir / name), before[k++]) << name << " was changed";
    }
  }
}

// A figure's side is refused with the range a figure can have, whatever is wrong with it.
TEST(SweepCommandTest, PlotNamesTheRangeOfAFiguresSides) {
  const ScratchDir dir;
  ASSERT_EQ(RunCli(dir, "batch --runs 2 --rounds 2 --seed 1 --output s.csv").exitCode, 0);
  // The values 199 and 8001 lie one step outside the two ends of the range, 0 is far below it and
  // x is not a number. All four must get the same wording.
  for (const char* side : {"--width 0", "--height 199", "--width 8001", "--height x"}) {
    SCOPED_TRACE(side);
    const CliResult result = RunCli(dir, std::string("plot s.csv --output f.svg ") + side);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr("must be a whole number from 200 to 8000, not"));
    EXPECT_FALSE(fs::exists(dir / "f.svg"));
  }
}

// A TOML float stands for the decimal of its shortest text, whether TOML writes it with an
// exponent or not: 1e-05 steps as 0.00001 does.
TEST(SweepCommandTest, AnExperimentFileTakesFloatsAsTheirShortestDecimal) {
  const ScratchDir dir;
  // Three points are expected: 1, 1.00001 and 1.00002. The bounds and the step are TOML floats
  // here, while the second command gives them as plain decimal text.
  WriteText(dir / "floats.toml",
            "runs = 1\nrounds = 2\nseed = 3\n[[vary]]\nname = \"benefit\"\n"
            "from = 1.0\nstep = 1e-05\nto = 1.00002\n");
  const CliResult fromFile =
      RunCli(dir, "sweep " + (dir / "floats.toml").string() + " --output a.csv");
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  const CliResult options = RunCli(
      dir, "sweep --runs 1 --rounds 2 --seed 3 --vary benefit=1:0.00001:1.00002 --output b.csv");
  ASSERT_EQ(options.exitCode, 0) << options.err;
  // Equal files mean that the values were also written with the same digits; a step carried as a
  // binary fraction could leave stray digits at the end.
  EXPECT_EQ(ReadText(dir / "a.csv"), ReadText(dir / "b.csv"));
  // Makes sure that the middle point is really there, so that the files are not equal merely
  // because both lack it.
  EXPECT_THAT(ReadText(dir / "a.csv"), HasSubstr("1.00001"));
}

// The documented example: every setting of a sweep from a file, overridden from the command line.
TEST(SweepCommandTest, AnExperimentFileIsOverriddenByTheOptions) {
  const ScratchDir dir;
  const std::string file = std::string(ZANTREL_SOURCE_DIR) + "/examples/benefit-sweep.toml";
  // The runs, the rounds and the varied values come from the options and must win over the file's
  // own.
  const CliResult fromFile =
      RunCli(dir, "sweep " + file + " --runs 2 --rounds 3 --vary benefit=1,4 --output " +
                      (dir / "a.csv").string());
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  // Spells out the whole study without a file. The seed, scenario and stop setting named here are
  // those that the first sweep must have ended up with, though its options did not mention them.
  const CliResult options =
      RunCli(dir,
             "sweep --runs 2 --rounds 3 --seed 1 --scenario C/I_Alt --set stop=uniform-group "
             "--vary benefit=1,4 --output " +
                 (dir / "b.csv").string());
  ASSERT_EQ(options.exitCode, 0) << options.err;
  EXPECT_EQ(ReadText(dir / "a.csv"), ReadText(dir / "b.csv"));
  EXPECT_EQ(fromFile.out, options.out);
}

// A design from a file or from the options is the same study; every row's values, given back
// to --set, make the run that the row records.
TEST(SweepCommandTest, ADesignsRowsGiveTheirRunsBackThroughSet) {
  const ScratchDir dir;
  // Bounds may be TOML numbers or strings: discount is given as text, the other two as numbers,
  // and both forms must match the options below.
  WriteText(dir / "design.toml",
            "runs = 2\nrounds = 30\nseed = 4\nscenario = \"C/I_Alt\"\ndesign = \"sobol:4\"\n"
            "design_seed = 9\n[[vary]]\nname = \"benefit\"\nfrom = 1\nto = 5\n"
            "[[vary]]\nname = \"discount\"\nfrom = \"0.8\"\nto = \"0.99\"\n"
            "[[vary]]\nname = \"selection\"\nfrom = 1\nto = 10\n");
  const CliResult fromFile = RunCli(dir, "sweep design.toml --output a.csv");
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  const CliResult options =
      RunCli(dir,
             "sweep --runs 2 --rounds 30 --seed 4 --scenario C/I_Alt --design sobol:4 "
             "--design-seed 9 --vary benefit=1:5 --vary discount=0.8:0.99 --vary selection=1:10 "
             "--output b.csv");
  ASSERT_EQ(options.exitCode, 0) << options.err;
  EXPECT_EQ(ReadText(dir / "a.csv"), ReadText(dir / "b.csv"));
  const auto rows = TextLines(ReadText(dir / "a.csv"));
  // Four points with two runs each give 8 rows, plus the header.
  ASSERT_EQ(rows.size(), 9u);
  const std::vector<std::string> settings = {"benefit", "discount", "selection"};
  // Outcome columns to compare by name. Whole rows could not be compared, since a batch of one run
  // numbers it run 0 of point 0 whatever place it had in the sweep.
  const std::vector<std::string> outcome = {"rounds", "g1", "g5", "g9", "s21"};
  for (std::size_t k = 1; k < rows.size(); ++k) {
    // Interleaved: run 0 of the four points, then run 1.
    EXPECT_EQ(FieldsNamed(rows[0], rows[k], {"point", "run"}),
              std::to_string((k - 1) % 4) + "," + std::to_string((k - 1) / 4));
    // Builds the options from the text in the row, such as " --set benefit=" followed by the
    // printed value. If the CSV rounded a sampled value, the repeated run would use a slightly
    // different one.
    std::string set;
    for (const std::string& name : settings) {
      set += " --set " + name + "=" + FieldsNamed(rows[0], rows[k], {name});
    }
    const CliResult batch =
        RunCli(dir, "batch --runs 1 --rounds 30 --scenario C/I_Alt --seed " +
                        FieldsNamed(rows[0], rows[k], {"seed"}) + set + " --output c.csv");
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    const auto again = TextLines(ReadText(dir / "c.csv"));
    ASSERT_EQ(again.size(), 2u);
    // The values must survive the trip from CSV to option and back unchanged, and the outcomes
    // checked next must then agree as well.
    EXPECT_EQ(FieldsNamed(again[0], again[1], settings), FieldsNamed(rows[0], rows[k], settings));
    EXPECT_EQ(FieldsNamed(again[0], again[1], outcome), FieldsNamed(rows[0], rows[k], outcome));
  }
}

// The indices of a Saltelli design's sweep: a table, a CSV of a row per outcome and setting,
// and a figure; rows of no such design get a message and exit code 2, and write nothing.
TEST(SweepCommandTest, SensitivityReadsASaltelliDesignsRows) {
  const ScratchDir dir;
  // With two settings a Saltelli design takes 2 + 2 points per base point, so saltelli:6 makes 24
  // points, and two runs of each make 48.
  const CliResult sweep =
      RunCli(dir,
             "sweep --runs 2 --rounds 20 --seed 7 --design saltelli:6 --vary benefit=1:3 "
             "--vary selection=1:5 --output s.csv");
  ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
  // Stays empty in builds without ZANTREL_CLI_HAS_PNG. The string then adds nothing to the command
  // and also serves below as the sign to skip the figure checks.
  std::string plot;
#ifdef ZANTREL_CLI_HAS_PNG
  plot = " --plot f.svg";
#endif
  const CliResult indices =
      RunCli(dir, "sensitivity s.csv --outcome rounds --outcome g5 --output i.csv" + plot);
  ASSERT_EQ(indices.exitCode, 0) << indices.err;
  EXPECT_THAT(indices.out, HasSubstr("6 base points x (2 + 2) = 24 points, 48 runs"));
  const auto rows = TextLines(ReadText(dir / "i.csv"));
  // Two outcomes times two settings give 4 rows after the header, grouped by outcome in the order
  // asked for. The last row is thus g5 with selection, and g5 appears under its readable name.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0],
            "outcome,setting,first,first_low,first_high,total,total_low,total_high,variance");
  EXPECT_THAT(rows[1], StartsWith("rounds,benefit,"));
  EXPECT_THAT(rows[4], StartsWith("won C_Alt 10.0,selection,"));
  if (!plot.empty()) {
    EXPECT_THAT(ReadText(dir / "f.svg"), HasSubstr("won C_Alt 10.0"));
    // A figure that cannot be written (a full disk) leaves no table behind either.
    fs::create_symlink("/dev/full", dir / "full.svg");
    const CliResult full = RunCli(dir, "sensitivity s.csv --output o.csv --plot full.svg");
    // A failed write exits with 1, unlike refused input, which exits with 2.
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_THAT(full.err, HasSubstr("No space left on device"));
    EXPECT_FALSE(fs::exists(dir / "o.csv"));
  }

  // A plain grid over one setting. Its 4 points are not a multiple of the 1 + 2 = 3 that a
  // Saltelli design takes per base point with one setting.
  ASSERT_EQ(RunCli(dir, "sweep --runs 1 --rounds 2 --seed 1 --vary benefit=1,2,3,4 --output g.csv")
                .exitCode,
            0);
  // Three separate reasons to refuse: rows of no Saltelli design, an unknown outcome, and an
  // output that is the input itself.
  for (const std::string& arguments : {std::string("sensitivity g.csv --output o.csv"),
                                       std::string("sensitivity s.csv "
                                                   "--outcome bonus --output o.csv"),
                                       std::string("sensitivity s.csv --output s.csv")}) {
    SCOPED_TRACE(arguments);
    const CliResult refused = RunCli(dir, arguments);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.err, HasSubstr("zantrel-cli: "));
    EXPECT_FALSE(fs::exists(dir / "o.csv"));
  }
}

}  // namespace
}  // namespace zantrel::cli::testing

namespace zantrel::cli::testing {
namespace {

// A sweep large enough to keep its closing table in a scratch file as it goes prints the table
// that summarize makes of its CSV in memory, and leaves no scratch file behind.
TEST(SweepCommandTest, ALargeSweepPrintsTheTableOfItsRows) {
  const ScratchDir dir;
  // The folder must exist before the sweep starts, as TMPDIR names it for scratch files. It starts
  // empty, so anything found there at the end was left by the sweep.
  fs::create_directories(dir / "tmp");
  // RunInDir takes a whole shell command, which lets the TMPDIR assignment stand before the
  // program's name. The range 0 to 99.99 in steps of 0.01 has 9999 steps and so 10000 points; one
  // run, two rounds and iterations=1 keep that many points quick.
  const CliResult sweep =
      RunInDir(dir, "TMPDIR=tmp " + std::string(ZANTREL_CLI) +
                        " sweep --runs 1 --seed 3 --rounds 2 --set iterations=1 --vary "
                        "benefit=0:0.01:99.99 --jobs 2 --output s.csv");
  ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
  EXPECT_THAT(sweep.out, ::testing::StartsWith("sweep of 10000 points: "));
  EXPECT_EQ(sweep.out, RunCli(dir, "summarize s.csv").out);
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

}  // namespace
}  // namespace zantrel::cli::testing
