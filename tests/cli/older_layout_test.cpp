// Study CSVs of the older layout, as the release before the common layout wrote them
// (tests/cli/older_layout): read, drawn and resumed by this build as the same study in the common
// layout; and the files of any two studies stacked into one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_process.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;

const fs::path Older = fs::path(ZANTREL_SOURCE_DIR) / "tests" / "cli" / "older_layout";

struct OlderStudy {
  const char* name;
  const char* command;  // the command that wrote the older files, without its outputs
  const char* rows;
  const char* trajectories;
};

const OlderStudy OlderStudies[] = {
    {"batch", "batch --scenario C_Alt --rounds 20 --runs 4 --seed 10 --jobs 1 --set benefit=3",
     "batch.csv", "batch-trajectories.csv"},
    {"sweep",
     "sweep --rounds 10 --runs 3 --seed 13 --jobs 1 --vary benefit=1.5,3 --set mutation=0.01",
     "sweep.csv", "sweep-trajectories.csv"},
};

// The byte offset just past the first `lines` lines of `text`.
std::size_t PastLines(const std::string& text, int lines) {
  std::size_t at = 0;
  for (int k = 0; k < lines; ++k) at = text.find('\n', at) + 1;
  return at;
}

// The same study written now, in the common layout, summarizes and draws as its older file.
TEST(OlderLayoutTest, OlderFilesReadAsTheSameStudyInTheCommonLayout) {
  for (const OlderStudy& study : OlderStudies) {
    SCOPED_TRACE(study.name);
    const ScratchDir dir;
    const CliResult now = RunCli(dir, std::string(study.command) + " --output now.csv");
    ASSERT_EQ(now.exitCode, 0) << now.err;
    const std::string older = ReadText(Older / study.rows);
    const std::string common = ReadText(dir / "now.csv");
    ASSERT_NE(TextLines(older)[0], TextLines(common)[0]);  // the layouts differ
    ASSERT_EQ(TextLines(older).size(), TextLines(common).size());

    const CliResult fromOlder = RunCli(dir, "summarize " + (Older / study.rows).string());
    ASSERT_EQ(fromOlder.exitCode, 0) << fromOlder.err;
    const CliResult fromCommon = RunCli(dir, "summarize now.csv");
    EXPECT_EQ(fromOlder.out, fromCommon.out);
    EXPECT_EQ(fromOlder.out, now.out);  // and as the study itself summarized its runs
    EXPECT_EQ(fromOlder.err, "");

#ifdef ZANTREL_CLI_HAS_PNG
    // The figures of both, with the rounds of one point, are the same drawing.
    const CliResult withTrajectories =
        RunCli(dir, std::string(study.command) + " --output now.csv --trajectories now-t.csv");
    ASSERT_EQ(withTrajectories.exitCode, 0) << withTrajectories.err;
    EXPECT_EQ(ReadText(dir / "now-t.csv"), ReadText(Older / study.trajectories));
    const std::string where = std::string(study.name) == "sweep" ? " --where benefit=3" : "";
    const CliResult plotOlder =
        RunCli(dir, "plot " + (Older / study.rows).string() + " --trajectories " +
                        (Older / study.trajectories).string() + where + " --output older.svg");
    ASSERT_EQ(plotOlder.exitCode, 0) << plotOlder.err;
    const CliResult plotCommon =
        RunCli(dir, "plot now.csv --trajectories now-t.csv" + where + " --output common.svg");
    ASSERT_EQ(plotCommon.exitCode, 0) << plotCommon.err;
    EXPECT_EQ(ReadText(dir / "older.svg"), ReadText(dir / "common.svg"));
#endif
  }
}

// An older file cut short is continued in its own layout, never with rows of the common one: the
// result is the file the older release wrote, byte for byte, trajectories too.
TEST(OlderLayoutTest, ACutOlderFileResumesInItsOwnLayout) {
  for (const OlderStudy& study : OlderStudies) {
    SCOPED_TRACE(study.name);
    const ScratchDir dir;
    const std::string rows = ReadText(Older / study.rows);
    const std::string trajectories = ReadText(Older / study.trajectories);
    const std::vector<std::string> trajectoryLines = TextLines(trajectories);
    // Two runs kept: their rows, and their trajectories up to the last line of the second run.
    std::size_t keptTrajectoryLines = 1;
    int runsSeen = 0;
    for (std::string last; keptTrajectoryLines < trajectoryLines.size(); ++keptTrajectoryLines) {
      const std::vector<std::string> fields = CsvFields(trajectoryLines[keptTrajectoryLines]);
      const std::string run =
          std::string(study.name) == "sweep" ? fields[0] + "," + fields[1] : fields[0];
      if (run != last && ++runsSeen == 3) break;
      last = run;
    }
    WriteText(dir / "rows.csv", rows.substr(0, PastLines(rows, 3) + 7));  // and part of a row
    WriteText(
        dir / "t.csv",
        trajectories.substr(0, PastLines(trajectories, static_cast<int>(keptTrajectoryLines))));
    const CliResult resumed = RunCli(
        dir, std::string(study.command) + " --output rows.csv --trajectories t.csv --resume");
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_THAT(resumed.err, HasSubstr("2 of "));
    EXPECT_EQ(ReadText(dir / "rows.csv"), rows);
    EXPECT_EQ(ReadText(dir / "t.csv"), trajectories);
  }
}

// The files of a batch and of a sweep share their header: stacked with cat minus the second
// header, they are read as the runs of both, each point with its own settings.
TEST(OlderLayoutTest, FilesOfAnyTwoStudiesStack) {
  const ScratchDir dir;
  ASSERT_EQ(RunCli(dir, std::string(OlderStudies[0].command) + " --output b.csv").exitCode, 0);
  ASSERT_EQ(RunCli(dir, std::string(OlderStudies[1].command) + " --output s.csv").exitCode, 0);
  const std::string batch = ReadText(dir / "b.csv");
  const std::string sweep = ReadText(dir / "s.csv");
  ASSERT_EQ(TextLines(batch)[0], TextLines(sweep)[0]);
  WriteText(dir / "both.csv", batch + sweep.substr(PastLines(sweep, 1)));
  const CliResult both = RunCli(dir, "summarize both.csv");
  ASSERT_EQ(both.exitCode, 0) << both.err;
  // Three points: the batch's and the sweep's two, each with its settings and its runs.
  EXPECT_THAT(both.out, HasSubstr("sweep of 3 points\n"));
  EXPECT_THAT(both.out, HasSubstr("    0  C_Alt     20           3        0.015         4"));
  EXPECT_THAT(both.out, HasSubstr("    1  C/I_Alt   10           3        0.01          3"));
  // Rows of other settings at the same point and run are not one run given twice.
  EXPECT_EQ(both.err, "");

  // Files of the older layout tell batches and sweeps apart, and keep them apart.
  const CliResult older = RunCli(
      dir, "summarize " + (Older / "batch.csv").string() + " " + (Older / "sweep.csv").string());
  EXPECT_EQ(older.exitCode, 2);
  EXPECT_THAT(older.err, HasSubstr("summarize the CSVs of batches and of sweeps apart"));

  // The same file given twice is.
  const CliResult twice = RunCli(dir, "summarize b.csv b.csv");
  ASSERT_EQ(twice.exitCode, 0) << twice.err;
  EXPECT_THAT(twice.err, HasSubstr("has 4 runs more than once"));
}

}  // namespace
}  // namespace zantrel::cli::testing
