// The model's variants, `error` and `update`, through every command that runs or reads studies:
// the rows name them, the readers read them back, and a study of them resumes and plots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_process.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Three rules by three error values (0, 0.5 and 1) make nine points, and two runs of each make 18
// rows. The tests below that use this sweep rely on those counts and on the base seed 3, so a
// change here means working out their row numbers again.
const std::string VariantSweep =
    "sweep --runs 2 --seed 3 --rounds 4 --scenario C_Alt --set iterations=30 --vary "
    "update=truncation,imitation,moran --vary error=0:0.5:1 --jobs 2";

TEST(VariantStudyTest, SweepRowsNameTheRuleAndErrorAndAreReadBack) {
  const ScratchDir dir;
  // The output name is relative and is read back below through dir, so the command has to work
  // inside the scratch directory.
  const CliResult sweep = RunCli(dir, VariantSweep + " --output s.csv");
  ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
  const auto rows = TextLines(ReadText(dir / "s.csv"));
  // One header line plus 18 rows. This has to be an ASSERT, because the fixed indexes below would
  // run past the end of a shorter file.
  ASSERT_EQ(rows.size(), 1u + 3u * 3u * 2u);
  const std::vector<std::string> named = {"point", "scenario", "round_limit", "iterations",
                                          "error", "update",   "run",         "seed"};
  // The last --vary moves fastest: error within each rule.
  EXPECT_EQ(FieldsNamed(rows[0], rows[1], named), "0,C_Alt,4,30,0,truncation,0,3");
  // Row index is 1 + 2 * point + run, so point 1, run 1 is row 4. The seed is the base seed plus
  // the run number, 3 + 1 = 4, and starts again at 3 for the next point.
  EXPECT_EQ(FieldsNamed(rows[0], rows[4], named), "1,C_Alt,4,30,0.5,truncation,1,4");
  EXPECT_EQ(FieldsNamed(rows[0], rows[9], named), "4,C_Alt,4,30,0.5,imitation,0,3");
  EXPECT_EQ(FieldsNamed(rows[0], rows[18], named), "8,C_Alt,4,30,1,moran,1,4");
  EXPECT_THAT(sweep.out, HasSubstr("update"));
  EXPECT_THAT(sweep.out, HasSubstr("  moran  "));

  // A row is the run of `run` with the same settings and seed.
  const auto row = CsvFields(rows[9]);
  // Repeats row 9: point 4 is imitation at error 0.5, and run 0 uses the base seed 3 itself.
  const CliResult run = RunCli(dir,
                               "run --scenario C_Alt --rounds 4 --seed 3 --set iterations=30 "
                               "--set error=0.5 --set update=imitation");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("settings: iterations=30, error=0.5, update=imitation\n"));
  // The output of run holds two lines besides one per round. The round count is taken from the row
  // by position, so a column added before index 14 would shift it.
  EXPECT_EQ(std::to_string(TextLines(run.out).size() - 2), row[14]) << "rounds";

  // summarize reads the rows back into the same points.
  const CliResult summary = RunCli(dir, "summarize s.csv");
  ASSERT_EQ(summary.exitCode, 0) << summary.err;
  // The report has to be rebuilt from the CSV alone, so whatever sweep prints must be recoverable
  // from the rows.
  EXPECT_EQ(summary.out, sweep.out);

#ifdef ZANTREL_CLI_HAS_PNG
  // A figure of one rule across the errors, and of the rules at one error, by name.
  const CliResult byError = RunCli(dir, "plot s.csv --where update=moran --output e.svg");
  // Each filter fixes one of the two varied settings and leaves the other to spread over the
  // figure.
  ASSERT_EQ(byError.exitCode, 0) << byError.err;
  const CliResult byRule = RunCli(dir, "plot s.csv --where error=0.5 --output r.svg");
  ASSERT_EQ(byRule.exitCode, 0) << byRule.err;
  EXPECT_THAT(ReadText(dir / "r.svg"), HasSubstr("imitation"));
#endif
}

TEST(VariantStudyTest, ACutSweepOfTheVariantsResumesToTheWholeStudy) {
  const ScratchDir dir;
  const CliResult whole = RunCli(dir, VariantSweep + " --output whole.csv");
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const std::string rows = ReadText(dir / "whole.csv");
  std::size_t cut = 0;
  // Steps past eight newlines, the header's and those of seven rows, leaving cut at the start of
  // the eighth row. The file must have that many lines: a failed find gives npos, and npos + 1
  // wraps to 0.
  for (int line = 0; line < 8; ++line) cut = rows.find('\n', cut) + 1;
  WriteText(dir / "cut.csv", rows.substr(0, cut + 11));  // seven rows and part of the eighth
  const CliResult resumed = RunCli(dir, VariantSweep + " --output cut.csv --resume");
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  // The broken eighth row does not count as done, so its run is played again: 18 - 7 = 11.
  EXPECT_THAT(resumed.err, HasSubstr("resume: 7 of 18 runs already in cut.csv, 11 to run\n"));
  // Equality with the uncut file means the partial row is gone and the new rows stand in study
  // order, even with two jobs.
  EXPECT_EQ(ReadText(dir / "cut.csv"), rows);
  EXPECT_EQ(resumed.out, whole.out);
}

TEST(VariantStudyTest, ExperimentFilesAndBatchesTakeTheVariants) {
  const ScratchDir dir;
  // The from, step and to keys say the same as error=0:0.1:0.2 on the command line below, which
  // must give an identical CSV.
  WriteText(dir / "errors.toml",
            "scenario = \"C/I_Alt\"\nrounds = 3\nruns = 2\nseed = 9\n[set]\nupdate = \"moran\"\n"
            "iterations = 20\n[[vary]]\nname = \"error\"\nfrom = 0\nstep = 0.1\nto = 0.2\n");
  const CliResult fromFile = RunCli(dir, "sweep errors.toml --output a.csv");
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  const CliResult options = RunCli(dir,
                                   "sweep --runs 2 --seed 9 --rounds 3 --scenario C/I_Alt --set "
                                   "update=moran --set iterations=20 --vary error=0:0.1:0.2 "
                                   "--output b.csv");
  ASSERT_EQ(options.exitCode, 0) << options.err;
  EXPECT_EQ(ReadText(dir / "a.csv"), ReadText(dir / "b.csv"));
  const auto rows = TextLines(ReadText(dir / "a.csv"));
  // Three error values by two runs, plus the header. Row 3 is therefore the first run of point 1,
  // at error 0.1.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(FieldsNamed(rows[0], rows[3],
                        {"point", "scenario", "round_limit", "iterations", "error", "update", "run",
                         "seed"}),
            "1,C/I_Alt,3,20,0.1,moran,0,9");

  const CliResult batch =
      RunCli(dir,
             "batch --runs 2 --seed 4 --rounds 3 --set update=imitation --set error=0.05 "
             "--set iterations=20 --output c.csv");
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  // Settings are listed in a fixed order, not the order given: update comes first on the command
  // line and last here.
  EXPECT_THAT(batch.out, StartsWith("study: scenario C/I_Alt, round limit 3, iterations=20, "
                                    "error=0.05, update=imitation\n"));
  const auto batchRows = TextLines(ReadText(dir / "c.csv"));
  // FieldsNamed returns fields in the order asked for, so point follows round_limit here, unlike
  // in the sweeps above.
  EXPECT_EQ(FieldsNamed(batchRows[0], batchRows[1],
                        {"scenario", "round_limit", "point", "iterations", "error", "update", "run",
                         "seed"}),
            "C/I_Alt,3,0,20,0.05,imitation,0,4");
  const CliResult summary = RunCli(dir, "summarize c.csv");
  ASSERT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_EQ(summary.out, batch.out);
}

TEST(VariantStudyTest, TheDefaultsSpelledOutAreTheDefaultRun) {
  const ScratchDir dir;
  const CliResult plain = RunCli(dir, "run --seed 8 --rounds 3 --agents --payoffs");
  const CliResult spelled = RunCli(
      dir, "run --seed 8 --rounds 3 --agents --payoffs --set error=0 --set update=truncation");
  ASSERT_EQ(spelled.exitCode, 0) << spelled.err;
  // Compares the complete output, so the defaults must match in effect as well as in name.
  EXPECT_EQ(spelled.out, plain.out);
  EXPECT_EQ(spelled.err, plain.err);  // no setting named: they are the defaults
}

TEST(VariantStudyTest, BadValuesAreNamedWithTheValidOnes) {
  const ScratchDir dir;
  struct Case {
    std::string arguments;
    std::string message;
  };
  // In the two sweeps only the last value is bad: 0:0.5:1.5 expands to 0, 0.5, 1 and 1.5. One such
  // value must reject the whole study before any run is written.
  const std::vector<Case> cases = {
      {"sweep --runs 2 --vary update=truncation,pairwise",
       "update=pairwise: use truncation, imitation, moran, moran-bd or fermi"},
      {"sweep --runs 2 --vary error=0:0.5:1.5", "error=1.5: a decimal number e with 0 <= e <= 1"},
      {"batch --runs 2 --set update=", "setting update has an empty value"},
      {"run --set error=-0.1", "error=-0.1: a decimal number e with 0 <= e <= 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliResult result = RunCli(dir, c.arguments + " --output out.csv");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    // The cases share one directory, so a file left by one case would fail the later ones too.
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
  }
}

}  // namespace
}  // namespace zantrel::cli::testing
