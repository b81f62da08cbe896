// `zantrel-cli invasion`: a sweep over the starts of every ordered pair, run and read back as
// sweeps are.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_process.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string Invasion =
    "invasion --strategies 41,1,21 --runs 5 --seed 9 --rounds 60 --set agents=12 "
    "--set iterations=5 --set update=imitation";

// Its rows are those of the sweep over the same starts with stop=uniform-strategy, no mutation,
// one event a round and independent seeds, byte for byte, whatever the number of jobs; its table is
// the one summarize makes of them.
TEST(InvasionCommandTest, RowsAreThoseOfTheSweepOverTheSameStarts) {
  const ScratchDir dir;
  const CliResult invasion = RunCli(dir, Invasion + " --jobs 1 --output invasion.csv");
  ASSERT_EQ(invasion.exitCode, 0) << invasion.err;
  const CliResult sweep =
      RunCli(dir,
             "sweep --runs 5 --seed 9 --rounds 60 --set agents=12 --set iterations=5 "
             "--set update=imitation --set stop=uniform-strategy --set mutation=0 "
             "--set selection=1 --seeds independent --jobs 3 "
             "--vary start=1:11+21:1,1:11+41:1,1:1+21:11,21:11+41:1,1:1+41:11,21:1+41:11 "
             "--output sweep.csv");
  ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
  const std::string rows = ReadText(dir / "invasion.csv");
  EXPECT_EQ(ReadText(dir / "sweep.csv"), rows);
  EXPECT_EQ(TextLines(rows).size(), 1u + 6u * 5u);
  const CliResult jobs = RunCli(dir, Invasion + " --jobs 4 --output jobs.csv");
  ASSERT_EQ(jobs.exitCode, 0) << jobs.err;
  EXPECT_EQ(ReadText(dir / "jobs.csv"), rows);
  EXPECT_EQ(jobs.out, invasion.out);
  // The sweep's own command and summarize both know the study for what it is.
  EXPECT_EQ(sweep.out, invasion.out);
  const CliResult summary = RunCli(dir, "summarize invasion.csv");
  ASSERT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_EQ(summary.out, invasion.out);
  EXPECT_THAT(invasion.out, HasSubstr("resident mutant"));
  EXPECT_THAT(invasion.err, HasSubstr("invasion: 6 ordered pairs x 5 runs (seeds independent: "
                                      "pair p's from 9 + p x 2^32)"));
  // Every row ran until one strategy held every agent, or to its round limit.
  const std::vector<std::string> lines = TextLines(rows);
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    const std::string stop = FieldsNamed(lines[0], line, {"stopped_by"});
    EXPECT_TRUE(stop == "uniform-strategy" || stop == "round-limit" ||
                stop == "round-limit+uniform-strategy")
        << line;
  }
}

// The tables of other studies show uniform-strategy where it ended a run, in line with the
// other rules, and rows name it as they name the others.
TEST(InvasionCommandTest, OtherStudiesNameTheRuleWhereItEndedARun) {
  const ScratchDir dir;
  const CliResult batch =
      RunCli(dir,
             "batch --runs 4 --seed 2 --rounds 80 --set start=1:11,21:1 --set iterations=5 "
             "--set stop=steady,uniform-strategy --output b.csv");
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  EXPECT_THAT(batch.out, HasSubstr("\nuniform-strategy    4   100.0\n"));
  EXPECT_THAT(batch.out, HasSubstr("\nsteady              0     0.0\n"));
  EXPECT_THAT(ReadText(dir / "b.csv"), HasSubstr(",steady+uniform-strategy,"));
  const CliResult without = RunCli(dir, "batch --runs 2 --seed 2 --rounds 3 --scenario C_Alt");
  EXPECT_THAT(without.out, Not(HasSubstr("uniform-strategy")));
}

// Parts run apart summarize to the whole study's table.
TEST(InvasionCommandTest, ShardsSummarizeToTheWholeStudy) {
  const ScratchDir dir;
  const CliResult whole = RunCli(dir, Invasion + " --output whole.csv");
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  std::string parts;
  for (const std::string part : {"1/3", "2/3", "3/3"}) {
    const std::string file = "part" + part.substr(0, 1) + ".csv";
    const CliResult result = RunCli(dir, Invasion + " --shard " + part + " --output " + file);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    parts += " " + file;
  }
  const CliResult merged = RunCli(dir, "summarize" + parts);
  ASSERT_EQ(merged.exitCode, 0) << merged.err;
  EXPECT_EQ(merged.out, whole.out);
  EXPECT_EQ(merged.err, "");
  // One part alone is a table of its own runs, and the runs it lacks are named.
  const CliResult one = RunCli(dir, "summarize part2.csv");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_THAT(one.out, HasSubstr("resident mutant"));
  EXPECT_NE(one.out, whole.out);
  EXPECT_THAT(one.err, HasSubstr("warning:"));
}

const std::string Sampled =
    "invasion --strategies 1,21,41 --rounds-per-mix 6 --set agents=12 --set iterations=5 "
    "--set update=moran";

// Without --runs a study of one event a round samples rounds: its rows are the same for any
// jobs, its parts summarize to its table, it resumes after a cut to the same rows, and summarize
// and plot read it back.
TEST(InvasionCommandTest, SampledRoundsAreAStudyLikeTheOthers) {
  const ScratchDir dir;
  const CliResult one = RunCli(dir, Sampled + " --seed 4 --jobs 1 --output one.csv");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_THAT(one.err, HasSubstr("invasion: 3 pairs x 11 mixes x 6 sampled rounds (each its own "
                                 "seed, 4..201), jobs: 1\n"));
  EXPECT_THAT(one.out, HasSubstr("among 12 agents from sampled rounds: agents=12, iterations=5,"));
  // A sampled round is one round: the round limit and the stop rules play no part in it.
  EXPECT_THAT(one.out, Not(HasSubstr("round limit")));
  EXPECT_THAT(one.out, Not(HasSubstr("stop=")));
  EXPECT_THAT(one.out, HasSubstr("from the same 1000 resamples (seed 1)"));
  const std::string rows = ReadText(dir / "one.csv");
  EXPECT_EQ(TextLines(rows).size(), 1u + 3u * 11u * 6u);
  const CliResult jobs = RunCli(dir, Sampled + " --seed 4 --jobs 3 --output jobs.csv");
  ASSERT_EQ(jobs.exitCode, 0) << jobs.err;
  EXPECT_EQ(ReadText(dir / "jobs.csv"), rows);
  EXPECT_EQ(jobs.out, one.out);
  // The same study written by an experiment file.
  WriteText(dir / "rounds.toml",
            "seed = 4\n[set]\nagents = 12\niterations = 5\nupdate = \"moran\"\n[invasion]\n"
            "strategies = [1, 21, 41]\nmethod = \"rounds\"\nrounds_per_mix = 6\n");
  ASSERT_EQ(RunCli(dir, "invasion rounds.toml --output file.csv").exitCode, 0);
  EXPECT_EQ(ReadText(dir / "file.csv"), rows);

  std::string parts;
  for (const char* part : {"1/4", "2/4", "3/4", "4/4"}) {
    const std::string name = "part" + std::string(1, part[0]) + ".csv";
    ASSERT_EQ(RunCli(dir, Sampled + " --seed 4 --shard " + part + " --output " + name).exitCode, 0);
    parts += " " + name;
  }
  const CliResult merged = RunCli(dir, "summarize" + parts);
  ASSERT_EQ(merged.exitCode, 0) << merged.err;
  EXPECT_EQ(merged.out, one.out);
  EXPECT_EQ(merged.err, "");
  const CliResult missing = RunCli(dir, "summarize part1.csv part3.csv");
  EXPECT_THAT(missing.err, HasSubstr("the study of sampled rounds from seed 4 (197 rounds as far "
                                     "as its rows go) misses 98 of its 197 rounds: sample 1, "
                                     "sample 3, "));

  const auto lines = TextLines(rows);
  WriteText(dir / "cut.csv",
            lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3].substr(0, 40));
  const CliResult resumed = RunCli(dir, Sampled + " --seed 4 --output cut.csv --resume");
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_THAT(resumed.err, HasSubstr("resume: 2 of 198 rounds already in cut.csv, 196 to run\n"));
  EXPECT_EQ(ReadText(dir / "cut.csv"), rows);
  // Another seed is another study.
  WriteText(dir / "other.csv", lines[0] + "\n" + lines[1] + "\n");
  const CliResult other = RunCli(dir, Sampled + " --seed 5 --output other.csv --resume");
  EXPECT_EQ(other.exitCode, 2);
  EXPECT_THAT(other.err, HasSubstr("has seed 4 where this study's run 0 has seed 5"));

  // The documentation's whole diagram reads, cut down to a few rounds of 9 agents.
  const CliResult example =
      RunCli(dir, "invasion " + std::string(ZANTREL_SOURCE_DIR) +
                      "/examples/invasion-rounds.toml --rounds-per-mix 1 --set agents=9 --set "
                      "iterations=1");
  ASSERT_EQ(example.exitCode, 0) << example.err;
  EXPECT_THAT(example.err, HasSubstr("invasion: 990 pairs x 8 mixes x 1 sampled round"));
  EXPECT_THAT(example.err, HasSubstr("warning: 7920 of the 7920 mixes (a pair at one count of "
                                     "mutants) hold one sampled round each"));
  EXPECT_THAT(one.err, Not(HasSubstr("warning")));

#ifdef ZANTREL_CLI_HAS_PNG
  const CliResult plot = RunCli(dir, "plot one.csv --output one.svg");
  ASSERT_EQ(plot.exitCode, 0) << plot.err;
  EXPECT_THAT(ReadText(dir / "one.svg"), HasSubstr("sampled rounds"));
#endif
}

// An experiment file with an [invasion] table is the same study as the options.
TEST(InvasionCommandTest, AnExperimentFileGivesTheSameStudy) {
  const ScratchDir dir;
  WriteText(dir / "study.toml",
            "runs = 5\nseed = 9\nrounds = 60\n[set]\nagents = 12\niterations = 5\n"
            "update = \"imitation\"\n[invasion]\nstrategies = [1, 21, 41]\nmutants = 1\n");
  const CliResult file = RunCli(dir, "invasion study.toml --output file.csv");
  ASSERT_EQ(file.exitCode, 0) << file.err;
  ASSERT_EQ(RunCli(dir, Invasion + " --output options.csv").exitCode, 0);
  EXPECT_EQ(ReadText(dir / "file.csv"), ReadText(dir / "options.csv"));
  // The documentation's worked example reads, cut short.
  const CliResult example = RunCli(dir, "invasion " + std::string(ZANTREL_SOURCE_DIR) +
                                            "/examples/invasion.toml --runs 1 --rounds 3");
  ASSERT_EQ(example.exitCode, 0) << example.err;
  EXPECT_THAT(example.err, HasSubstr("invasion: 110 ordered pairs x 1 run (seeds independent"));
  const CliResult sweep = RunCli(dir, "sweep study.toml");
  EXPECT_EQ(sweep.exitCode, 2);
  EXPECT_THAT(sweep.err, HasSubstr("run it with zantrel-cli invasion"));
}

// Pairs that the round limit leaves undecided are counted and warned of, never dropped.
TEST(InvasionCommandTest, UndecidedRunsAreCountedAndWarnedOf) {
  const ScratchDir dir;
  const CliResult result = RunCli(dir,
                                  "invasion --strategies 21,41 --runs 20 --seed 1 --rounds 2 "
                                  "--set agents=12 --set iterations=5 --set update=moran");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.err, HasSubstr("zantrel-cli: warning: s21 invaded by s41: "));
  EXPECT_THAT(result.err, HasSubstr("reached the round limit undecided, more than 1 %"));
  const auto lines = TextLines(result.out);
  int pairs = 0;
  for (const std::string& line : lines) {
    if (line.rfind("s21 ", 0) == 0 || line.rfind("s41 ", 0) == 0) {
      if (line.find("v1") != std::string::npos) continue;  // the stationary shares
      ++pairs;
      EXPECT_THAT(line, HasSubstr("    20 "));  // every run is in the row
    }
  }
  EXPECT_EQ(pairs, 2);
}

TEST(InvasionCommandTest, BadInputIsRefusedWithTheValidValues) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::string base = "invasion --runs 2 --rounds 5 ";
  for (const Case& c : std::vector<Case>{
           {base + "--strategies 1,6 --set mutation=0.01",
            "mutation=0.01 is not for it; leave it out or set it to 0"},
           {base + "--strategies 1,6 --scenario C_Alt", "leave out --scenario"},
           {base + "--strategies 1,6 --set stop=steady", "stop=steady is not for it"},
           {base + "--strategies 1,1", "names strategy 1 twice"},
           {base + "--strategies 1,46", "\"46\" is no strategy id; give two to 45 strategy ids"},
           {base + "--strategies 3", "names one strategy"},
           // Ids are joined by commas alone: "1+2" is no list of two.
           {base + "--strategies 1+2", "\"1+2\" is no strategy id"},
           {base + "inv.toml",
            "inv.toml:2: strategies must be a list of strategy ids, whole "
            "numbers such as [1, 6, 21, 41], not \"21\""},
           {base + "--strategies 1,6 --mutants 50", "at most 49 of 100 agents"},
           {base, "--strategies is required"},
           {base + "--strategies 1,6 --vary benefit=1,2", "--vary"},
           {base + "--strategies 1,6 --design lhs:4", "--design"},
           {base + "--strategies 1,6 --method fast", "--method \"fast\": use runs"},
           {base + "--strategies 1,6 --method rounds", "--runs is for --method runs"},
           {base + "--strategies 1,6 --rounds-per-mix 9",
            "--rounds-per-mix is for --method rounds"},
           {"invasion --strategies 1,6 --set update=imitation --method rounds",
            "update=imitation moves every agent at a round end"},
           {"invasion --strategies 1,6 --set selection=2 --rounds-per-mix 9",
            "--rounds-per-mix is for --method rounds"},
           {"invasion --strategies 1,6 --mutants 2 --method rounds",
            "--mutants 2 is for --method runs"},
           {"invasion --strategies 1,6 --trajectories t.csv",
            "--trajectories is for --method runs"},
       }) {
    SCOPED_TRACE(c.arguments);
    const ScratchDir dir;
    WriteText(dir / "inv.toml", "[invasion]\nstrategies = [1, \"21\"]\n");
    const CliResult result = RunCli(dir, c.arguments + " --output never.csv");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(dir / "never.csv"));
  }
}

}  // namespace
}  // namespace zantrel::cli::testing
