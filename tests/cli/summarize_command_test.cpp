#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cli_process.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string Study(const ScratchDir& dir, const std::string& seedAndRuns, const std::string& csv) {
  const CliResult result = RunCli(dir, "batch --rounds 3 --scenario 0 --jobs 2 " + seedAndRuns +
                                           " --output " + (dir / csv).string());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

TEST(SummarizeCommandTest, PrintsTheBatchSummaryForItsCsvAndForTheCsvsOfItsParts) {
  const ScratchDir dir;
  const std::string whole = Study(dir, "--seed 70 --runs 6", "whole.csv");
  ASSERT_THAT(whole, StartsWith("study: scenario C_Alt, round limit 3\nruns: 6 (seeds 70..75)\n"));

  const CliResult same = RunCli(dir, "summarize " + (dir / "whole.csv").string());
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out, whole);
  EXPECT_EQ(same.err, "");

  // The same study split by seed ranges, as on two machines, then merged.
  Study(dir, "--seed 70 --runs 4", "a.csv");
  Study(dir, "--seed 74 --runs 2", "b.csv");
  const CliResult parts =
      RunCli(dir, "summarize " + (dir / "b.csv").string() + " " + (dir / "a.csv").string());
  ASSERT_EQ(parts.exitCode, 0) << parts.err;
  EXPECT_EQ(parts.out, whole);

  WriteText(dir / "joined.csv", ReadText(dir / "a.csv") + ReadText(dir / "b.csv"));
  const CliResult joined = RunCli(dir, "summarize - <" + (dir / "joined.csv").string());
  ASSERT_EQ(joined.exitCode, 0) << joined.err;
  EXPECT_EQ(joined.out, whole);
}

TEST(SummarizeCommandTest, MergedCsvsShowGapsAndRepeatedSeeds) {
  const ScratchDir dir;
  Study(dir, "--seed 70 --runs 2", "a.csv");
  Study(dir, "--seed 90 --runs 1", "b.csv");
  const std::string a = (dir / "a.csv").string();
  const CliResult result = RunCli(dir, "summarize " + a + " " + (dir / "b.csv").string() + " " + a);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out,
              HasSubstr("\nruns: 5 (seed ranges 70..71, 90; 2 runs repeat a seed already "
                        "counted)\n"));
}

TEST(SummarizeCommandTest, BadInputNamesTheFileAndLineAndExitsWithTwo) {
  const ScratchDir dir;
  Study(dir, "--seed 5 --runs 2", "good.csv");
  auto lines = TextLines(ReadText(dir / "good.csv"));
  WriteText(dir / "bad.csv", lines[0] + "\n" + lines[1] + "\n" + lines[2].substr(0, 20) + "\n");
  WriteText(dir / "header-only.csv", lines[0] + "\n");
  WriteText(dir / "run.csv", "round,s1,s2\n0,1,2\n");

  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"summarize", "files is required"},
      {"summarize " + (dir / "good.csv").string() + " " + (dir / "bad.csv").string(),
       (dir / "bad.csv").string() + ":3: expected 70 fields"},
      {"summarize " + (dir / "missing.csv").string(),
       "cannot read the study CSV \"" + (dir / "missing.csv").string() + "\""},
      {"summarize " + (dir / "header-only.csv").string(), "no runs to summarize"},
      {"summarize " + (dir / "run.csv").string(),
       (dir / "run.csv").string() + ":1: not a study CSV"},
      {"summarize " + dir.Path().string(),
       "cannot read the study CSV \"" + dir.Path().string() + "\": it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliResult result = RunCli(dir, c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(result.out, "");
  }
}

// Files from elsewhere: a spreadsheet's byte-order mark is read past; a bad field's control
// bytes are escaped rather than written to the terminal; a line too long to be a row ends the
// reading at once, so that no input can make the command grow.
// Bytes of a damaged CSV that are not UTF-8 are shown escaped by summarize and by a resume that
// refuses the file, never written raw to the terminal.
TEST(SummarizeCommandTest, BytesThatAreNotUtf8AreShownEscaped) {
  const ScratchDir dir;
  Study(dir, "--seed 70 --runs 2", "good.csv");
  const std::string good = ReadText(dir / "good.csv");
  const auto at = good.find("round-limit");
  ASSERT_NE(at, std::string::npos);
  const std::string bad = good.substr(0, at) + "round-l\xE9mit" + good.substr(at + 11);
  for (const std::string& command :
       {std::string("summarize bad.csv"),
        std::string(
            "batch --rounds 3 --scenario 0 --seed 70 --runs 2 --output bad.csv --resume")}) {
    SCOPED_TRACE(command);
    WriteText(dir / "bad.csv", bad);
    const CliResult result = RunCli(dir, command);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr("round-l\\xE9mit"));
    EXPECT_EQ(result.err.find('\xE9'), std::string::npos) << result.err;
    EXPECT_EQ(ReadText(dir / "bad.csv"), bad);
  }
}

TEST(SummarizeCommandTest, FilesFromElsewhere) {
  const ScratchDir dir;
  const std::string table = Study(dir, "--seed 5 --runs 2", "good.csv");
  const std::string good = ReadText(dir / "good.csv");
  WriteText(dir / "mark.csv", "\xEF\xBB\xBF" + good);
  const CliResult mark = RunCli(dir, "summarize mark.csv");
  EXPECT_EQ(mark.exitCode, 0) << mark.err;
  EXPECT_EQ(mark.out, table);

  const auto lines = TextLines(good);
  std::string row = lines[1];
  std::size_t seedAt = 0;  // after scenario, round_limit, point, 9 settings and run
  for (int comma = 0; comma < 13; ++comma) seedAt = row.find(',', seedAt) + 1;
  row.insert(seedAt, std::string("\0\x1B[2J", 5));
  WriteText(dir / "control.csv", lines[0] + "\n" + row + "\n");
  // The same bytes in a column that names the study.
  WriteText(dir / "study.csv", lines[0] + "\n" + std::string("C_Alt,\x1B[2J", 10) +
                                   lines[1].substr(lines[1].find(',', 6)) + "\n");
  WriteText(dir / "zeros", std::string(1 << 20, '\0'));
  struct Case {
    std::string file;
    std::string message;
  };
  for (const Case& c : {Case{"control.csv",
                             "control.csv:2: seed must be a whole number from 0 to "
                             "18446744073709551615, not \"\\x00\\x1B[2J5\""},
                        Case{"study.csv",
                             "study.csv:2: the row names no valid study: rounds must be a "
                             "whole number from 1 to 2147483647, not \"\\x1B[2J\""},
                        Case{"zeros", "zeros:1: the line is longer than 65536 bytes"}}) {
    SCOPED_TRACE(c.file);
    const CliResult result = RunCli(dir, "summarize " + c.file);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(result.err.find_first_of(std::string("\0\x1B", 2)), std::string::npos);
    EXPECT_LT(result.err.size(), 200u);
  }
}

// Rows name their study: runs of other settings are summarized apart, never mixed; a sweep's
// CSV gives the table of its points, and with a batch's stacked on it, a row for the batch's
// settings.
TEST(SummarizeCommandTest, StudiesOfOtherSettingsAreKeptApart) {
  const ScratchDir dir;
  Study(dir, "--seed 70 --runs 2", "a.csv");
  const CliResult other = RunCli(dir,
                                 "batch --rounds 3 --scenario 0 --seed 70 --runs 2 --set "
                                 "benefit=3 --output " +
                                     (dir / "b.csv").string());
  ASSERT_EQ(other.exitCode, 0) << other.err;
  const CliResult both =
      RunCli(dir, "summarize " + (dir / "a.csv").string() + " " + (dir / "b.csv").string());
  ASSERT_EQ(both.exitCode, 0) << both.err;
  EXPECT_THAT(both.out, StartsWith("The rows belong to 2 studies with different settings"));
  EXPECT_THAT(both.out, HasSubstr("study: scenario C_Alt, round limit 3\nruns: 2 (seeds 70..71)"));
  EXPECT_THAT(both.out,
              HasSubstr("study: scenario C_Alt, round limit 3, benefit=3\nruns: 2 (seeds 70..71)"));

  const CliResult sweep = RunCli(dir,
                                 "sweep --rounds 3 --scenario 0 --seed 70 --runs 2 --vary "
                                 "benefit=2,3 --output " +
                                     (dir / "s.csv").string());
  ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
  const CliResult table = RunCli(dir, "summarize " + (dir / "s.csv").string());
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_EQ(table.out, sweep.out);
  // The batch's runs have the settings and seeds of the sweep's point 0: they are its runs again,
  // counted into that point and named as given twice.
  const CliResult mixed =
      RunCli(dir, "summarize " + (dir / "s.csv").string() + " " + (dir / "a.csv").string());
  EXPECT_EQ(mixed.exitCode, 0) << mixed.err;
  EXPECT_THAT(mixed.out, StartsWith("sweep of 2 points"));
  EXPECT_THAT(mixed.out, HasSubstr("\n    0  2            4 "));
  EXPECT_THAT(mixed.err,
              HasSubstr("has 2 runs more than once: run 0 of point 0, run 1 of point 0, first in"));
  // So are those of the batch of benefit=3, at point 0 in its file: they are point 1's runs.
  const CliResult stacked =
      RunCli(dir, "summarize " + (dir / "s.csv").string() + " " + (dir / "b.csv").string());
  EXPECT_EQ(stacked.exitCode, 0) << stacked.err;
  EXPECT_THAT(stacked.err,
              HasSubstr("has 2 runs more than once: run 0 of point 1, run 1 of point 1, first in"));

  // Two points of the same settings (point 1's benefit written as point 0's) stay two points,
  // each of its own 2 runs.
  std::string same;
  for (std::string line : TextLines(ReadText(dir / "s.csv"))) {
    if (line.rfind("C_Alt,3,1,", 0) == 0) {
      // benefit is the seventh field: scenario,round_limit,point,agents,iterations,discount,benefit
      std::size_t at = 0;
      for (int field = 0; field < 6; ++field) at = line.find(',', at) + 1;
      line.replace(at, line.find(',', at) - at, "2");
    }
    same += line + '\n';
  }
  WriteText(dir / "same.csv", same);
  const CliResult apart = RunCli(dir, "summarize " + (dir / "same.csv").string());
  ASSERT_EQ(apart.exitCode, 0) << apart.err;
  EXPECT_THAT(apart.out, HasSubstr("\n    0      2 "));
  EXPECT_THAT(apart.out, HasSubstr("\n    1      2 "));
}

}  // namespace
}  // namespace zantrel::cli::testing
