#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <chrono>
#include <thread>

#include "cli_process.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;

// Every output that another writer holds is refused before anything is run or written, naming
// the file; the file is left as that writer has it.
TEST(OutputLockTest, AnOutputAnotherProcessWritesIsRefusedAtOnce) {
  struct Case {
    std::string name;
    std::string locked;  // the output held by the other writer
    std::string arguments;
  };
  const std::string batch = "batch --runs 2 --seed 3 --rounds 3 --jobs 1";
  const std::vector<Case> cases = {
      {"rows", "d.csv", batch + " --output d.csv"},
      {"rows resumed", "d.csv",
       "batch --runs 4 --seed 3 --rounds 3 --jobs 1 --output d.csv --resume"},
      {"trajectories", "t.csv", batch + " --output d.csv --trajectories t.csv"},
      {"trajectories resumed", "t.csv",
       "batch --runs 4 --seed 3 --rounds 3 --jobs 1 --output d.csv --trajectories t.csv --resume"},
      {"sweep rows", "d.csv",
       "sweep --runs 2 --seed 3 --rounds 3 --vary benefit=2,3 --jobs 1 --output d.csv"},
      {"a run's CSV", "r.csv", "run --seed 3 --rounds 3 --output r.csv"},
#ifdef ZANTREL_CLI_HAS_PNG
      {"a study's figure", "f.svg", batch + " --output d.csv --plot f.svg"},
      {"a figure", "f.svg", "plot first.csv --output f.svg"},
      {"a run's figure", "f.svg", "run --seed 3 --rounds 3 --png f.png --plot f.svg"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    // An earlier start of the study, to resume, plot or overwrite.
    ASSERT_EQ(RunCli(dir, batch + " --output first.csv --trajectories first-t.csv").exitCode, 0);
    fs::copy_file(dir / "first.csv", dir / "d.csv");
    fs::copy_file(dir / "first-t.csv", dir / "t.csv");
    WriteText(dir / "r.csv", "theirs\n");
    WriteText(dir / "f.svg", "theirs\n");
    const std::string before = ReadText(dir / c.locked);
    const std::string rowsBefore = ReadText(dir / "d.csv");
    const ForeignWriter other(dir / c.locked);
    ASSERT_TRUE(other.Locked());
    const CliResult result = RunCli(dir, c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr("cannot write the output file \"" + c.locked +
                                      "\": another process is writing it"));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadText(dir / c.locked), before);
    EXPECT_EQ(ReadText(dir / "d.csv"), rowsBefore);  // no study ran
  }
}

// Two studies started into one file, the second while the first runs: the second is refused at
// once, whether the file existed before or the first one made it.
TEST(OutputLockTest, ASecondStudyIntoTheSameFileIsRefusedWhileTheFirstRuns) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "existing file" : "new file");
    const ScratchDir dir;
    if (existed) WriteText(dir / "d.csv", "older\n");
    // Runs long enough (thousands of rounds) to be running still when the second one starts.
    const std::string slow = std::string(ZANTREL_CLI) +
                             " batch --runs 4 --jobs 1 --seed 1 --rounds 3000 --set stop=none "
                             "--output d.csv";
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
      if (chdir(dir.Path().c_str()) != 0) _exit(127);
      execl("/bin/sh", "sh", "-c", ("exec " + slow + " >/dev/null 2>first.err").c_str(), nullptr);
      _exit(127);
    }
    // The first holds the file from before it says its seed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadText(dir / "first.err").find("seed:") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const CliResult second = RunCli(dir, "batch --runs 2 --seed 9 --rounds 3 --output d.csv");
    kill(first, SIGKILL);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_THAT(second.err,
                HasSubstr("cannot write the output file \"d.csv\": another process is writing it"));
    // As the first left it before its first run ended: no row of the second.
    EXPECT_EQ(ReadText(dir / "d.csv"), existed ? "older\n" : "");
  }
}

// "-" reads stdin: an output that is the file behind it is refused as for any input path.
TEST(OutputGuardTest, AnOutputOverTheFileOnStdinIsRefused) {
  const ScratchDir dir;
  ASSERT_EQ(RunCli(dir, "batch --runs 2 --seed 3 --rounds 3 --output b.csv").exitCode, 0);
  const std::string rows = ReadText(dir / "b.csv");
  fs::create_symlink("b.csv", dir / "l.svg");
  fs::create_hard_link(dir / "b.csv", dir / "h.svg");
  for (const std::string output : {"l.svg", "h.svg"}) {
    SCOPED_TRACE(output);
    const CliResult result = RunCli(dir, "plot - --output " + output + " < b.csv");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr("--output \"" + output +
                                      "\" is the study CSV \"-\" (stdin), which the command "
                                      "reads"));
    EXPECT_EQ(ReadText(dir / "b.csv"), rows);
  }
}

}  // namespace
}  // namespace zantrel::cli::testing
