#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <chrono>
#include <thread>

#include "cli_process.hpp"
#include "summary_table.hpp"

namespace zantrel::cli::testing {

using studies::GroupName;
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(BatchCommandTest, ResultsDoNotDependOnTheNumberOfJobs) {
  const ScratchDir dir;
  // Five-round runs of the C_Alt scenario take unequal times, so with several threads runs
  // finish out of order.
  const std::string study = "batch --runs 5 --seed 40 --rounds 5 --scenario C_Alt";
  const CliResult one = RunCli(dir, study + " --jobs 1 --output " + (dir / "1.csv").string());
  ASSERT_EQ(one.exitCode, 0) << one.err;
  for (const std::string jobs : {"2", "3", "16"}) {
    SCOPED_TRACE("--jobs " + jobs);
    const CliResult many =
        RunCli(dir, study + " --jobs " + jobs + " --output " + (dir / "n.csv").string());
    ASSERT_EQ(many.exitCode, 0) << many.err;
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(ReadText(dir / "n.csv"), ReadText(dir / "1.csv"));
  }

  const auto rows = TextLines(ReadText(dir / "1.csv"));
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_THAT(rows[0], StartsWith("scenario,round_limit,point,agents,iterations,discount,benefit,"
                                  "selection,mutation,stop,error,update,run,seed,rounds,"
                                  "stopped_by,g1,"));
  for (int run = 0; run < 5; ++run) {
    const auto fields = CsvFields(rows[run + 1]);
    ASSERT_EQ(fields.size(), 70u);
    // Every row names its study and every setting, at its default too.
    EXPECT_EQ(FieldsNamed(rows[0], rows[run + 1],
                          {"scenario", "round_limit", "point", "agents", "discount", "mutation",
                           "stop", "update", "run", "seed"}),
              "C_Alt,5,0,100,0.95,0.015,steady+uniform-group+uniform-gift,truncation," +
                  std::to_string(run) + "," + std::to_string(40 + run));
  }
  EXPECT_THAT(one.out,
              StartsWith("study: scenario C_Alt, round limit 5\nruns: 5 (seeds 40..44)\n"));
  EXPECT_THAT(one.err, HasSubstr("batch: 5/5 runs"));
}

// Each batch row is the outcome of `run` with that row's seed: its last CSV row and its summary.
TEST(BatchCommandTest, EachRowEqualsTheEndOfARunWithTheSameSeed) {
  struct Case {
    std::string scenario;
    int rounds;
  };
  // "5% C_Alts" mostly ends early by a uniform group; "C_Alt" mutates and hits the round limit.
  for (const Case& c : {Case{"'5% C_Alts'", 40}, Case{"C_Alt", 3}}) {
    SCOPED_TRACE(c.scenario);
    const ScratchDir dir;
    const std::string settings =
        " --scenario " + c.scenario + " --rounds " + std::to_string(c.rounds);
    const CliResult batch = RunCli(
        dir, "batch --runs 3 --seed 900 --jobs 2 --output " + (dir / "b.csv").string() + settings);
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    const auto rows = TextLines(ReadText(dir / "b.csv"));
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i) {
      const auto row = CsvFields(rows[i + 1]);
      ASSERT_EQ(row.size(), 70u);
      const CliResult run = RunCli(dir, "run --seed " + std::to_string(900 + i) + settings);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const auto last = CsvFields(TextLines(run.out).back());
      ASSERT_EQ(last.size(), 46u);
      EXPECT_EQ(row[14], last[0]) << "rounds";
      for (int s = 1; s <= 45; ++s) EXPECT_EQ(row[24 + s], last[s]) << "s" << s;
      EXPECT_THAT(run.err, HasSubstr("stopped by: " + row[15] + "\n"));
      std::string groups = "final group counts:";
      for (int g = 1; g <= 9; ++g)
        groups += (g == 1 ? " " : ", ") + GroupName(g) + " " + row[15 + g];
      EXPECT_THAT(run.err, HasSubstr(groups + "\n"));
    }
  }
}

// Without --seed the seed is drawn from the system's entropy source, not from the clock: two
// commands started together get unrelated seeds, neither of them the time in milliseconds.
TEST(BatchCommandTest, WithoutASeedTheSeedIsDrawnPrintedAndUsed) {
  const ScratchDir dir;
  const auto seedOf = [](const CliResult& result) {
    const auto at = result.err.find("seed: ");
    EXPECT_NE(at, std::string::npos) << result.err;
    return at == std::string::npos ? std::uint64_t{0}
                                   : std::uint64_t{std::stoull(result.err.substr(at + 6))};
  };
  const auto nowMilliseconds = [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
  };
  const std::uint64_t day = 24 * 60 * 60 * 1000;
  for (const std::string command : {"batch --runs 2 --rounds 1", "run --rounds 1"}) {
    SCOPED_TRACE(command);
    const CliResult first = RunCli(dir, command);
    const CliResult second = RunCli(dir, command);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::uint64_t seed = seedOf(first);
    EXPECT_NE(seed, seedOf(second));
    const std::uint64_t now = nowMilliseconds();
    for (const std::uint64_t drawn : {seed, seedOf(second)}) {
      EXPECT_FALSE(drawn >= now - day && drawn <= now + day) << drawn << " is the clock's time";
    }
    if (command.starts_with("batch")) {
      EXPECT_THAT(first.out, HasSubstr("\nruns: 2 (seeds " + std::to_string(seed) + ".." +
                                       std::to_string(seed + 1) + ")\n"));
    }
  }
}

// A folder that takes no new files: a study's rows, written into the file itself, go into an
// existing writable file there; what needs a new file (a new rows file, or `run`, which writes
// beside the file and renames) is refused before anything runs. Root may write anywhere, so as
// root the commands run as the user nobody.
TEST(BatchCommandTest, RowsGoIntoAnExistingFileOfAFolderThatTakesNoNewFiles) {
  const ScratchDir dir;
  const fs::path folder = dir / "read-only";
  fs::create_directories(folder);
  WriteText(folder / "rows.csv", "old rows\n");
  std::string as;
  if (geteuid() == 0) {
    ASSERT_EQ(chown((folder / "rows.csv").c_str(), 65534, 65534), 0);
    fs::permissions(dir.Path(), fs::perms::others_exec, fs::perm_options::add);
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const std::string study = "batch --runs 2 --seed 3 --rounds 2 --output ";
  const CliResult rows = RunInDir(dir, as + ZANTREL_CLI + " " + study + "read-only/rows.csv");
  EXPECT_EQ(rows.exitCode, 0) << rows.err;
  EXPECT_EQ(TextLines(ReadText(folder / "rows.csv")).size(), 3u);

  for (const std::string& refused :
       {study + "read-only/new.csv", std::string("run --rounds 2 --output read-only/rows.csv")}) {
    SCOPED_TRACE(refused);
    const CliResult result = RunInDir(dir, as + ZANTREL_CLI + " " + refused);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr("cannot write the output file \"read-only/"));
  }
  EXPECT_FALSE(fs::exists(folder / "new.csv"));
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
}

#ifdef ZANTREL_CLI_HAS_PNG
// A full device (/dev/full behind a name with the figure's extension) is reported with the
// system's reason, as the CSV writers report it, by plot (PNG and SVG) and by run --png.
TEST(BatchCommandTest, FiguresOnAFullDeviceSayThatItIsFull) {
  const ScratchDir dir;
  ASSERT_EQ(RunCli(dir, "batch --runs 3 --seed 2 --rounds 3 --output study.csv").exitCode, 0);
  for (const char* name : {"full.png", "full.svg"}) fs::create_symlink("/dev/full", dir / name);
  for (const std::string command :
       {"plot study.csv --output full.png", "plot study.csv --output full.svg",
        "run --rounds 3 --seed 1 --png full.png"}) {
    SCOPED_TRACE(command);
    const CliResult result = RunCli(dir, command);
    EXPECT_EQ(result.exitCode, 1);
    const std::string name = command.substr(command.size() - 8);
    EXPECT_THAT(result.err, HasSubstr("zantrel-cli: cannot write the output file \"" + name +
                                      "\": No space left on device\n"));
    EXPECT_THAT(result.err, ::testing::Not(HasSubstr("libpng")));
  }
}
#endif

TEST(BatchCommandTest, BadInputIsNamedWithTheValidValuesAndExitsWithTwo) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"bach --runs 2",
       "unknown command \"bach\": use run, batch, sweep, invasion, summarize, "
       "plot or sensitivity"},
      {"batch", "--runs is required"},
      {"batch --runs 0", "--runs must be a whole number from 1 to 2147483647, not \"0\""},
      {"batch --runs many", "--runs must be a whole number from 1"},
      {"batch --runs 2 --jobs 0", "--jobs must be a whole number from 1 to 2147483647, not \"0\""},
      {"batch --runs 2 --jobs two", "--jobs must be a whole number from 1"},
      {"batch --runs 2 --scenario C_Alts",
       "unknown scenario \"C_Alts\": use one of \"C_Alt\", \"5% C_Alts\", \"C/I_Alt\", "
       "\"5% I_Alt\" or its index 0 to 3"},
      {"batch --runs 2 --rounds 0", "--rounds must be a whole number from 1"},
      {"batch --runs 2 --seed -3", "--seed must be a whole number from 0 to 18446744073709551615"},
      {"batch --runs 2 --seed 18446744073709551615", "goes past the largest seed"},
      {"batch --runs 2 --speed 3", "--speed"},
      {"batch --runs 2 --measures",
       "--measures adds columns to the trajectories: give --trajectories FILE too"},
      {"sweep --runs 2 --vary benefit=2,3 --strategy-counts",
       "--strategy-counts adds columns to the trajectories: give --trajectories FILE too"},
      {"batch --runs 2 --output /nonexistent-zantrel-dir/out.csv",
       "cannot write the output file \"/nonexistent-zantrel-dir/out.csv\": its folder "
       "\"/nonexistent-zantrel-dir\" does not exist"},
      {"batch --runs 2 --output .", "cannot write the output file \".\": it is a folder"},
      {"batch --runs 2 --output ''", "--output needs the name of a file to write"},
      {"batch --runs 2 --output x.csv --trajectories ./x.csv",
       "--output \"x.csv\" and --trajectories \"./x.csv\" name the same file: give each its own"},
      {"batch --runs ''", "--runs must be a whole number from 1"},
      {"batch --runs 2 --seed ''", "--seed must be a whole number from 0"},
      {"batch --runs 2 --runs 3", "--runs is given 2 times: give it once"},
      {"batch --runs 2 --output x.csv --resume --resume",
       "--resume is given 2 times: give it once"},
      {"batch --runs 2 --jobs --seed 4", "--jobs: expected N but got the option \"--seed\""},
      {"batch --runs 2 --shard 0/2",
       "--shard must be K/N, part K of N interleaved parts, with N a whole number from 1 to "
       "2147483647 and K from 1 to N (such as 3/8), not \"0/2\""},
      {"batch --runs 2 --shard 3/2", "--shard must be K/N"},
      {"batch --runs 2 --shard 2", "--shard must be K/N"},
      {"batch --runs 2 --shard 1/-2", "--shard must be K/N"},
      {"batch --runs 2 --shard 1/3",
       "--shard 1/3: the study has only 2 runs, so some of 3 parts would be empty: use at most 2 "
       "parts"},
      {"batch --runs 2 --resume", "--resume continues the rows of --output FILE: give --output"},
      // A batch has no points: the setting alone is named.
      {"batch --runs 2 --set benefit=200",
       "zantrel-cli: setting benefit=200: a decimal number b with 0 <= b <= 100"},
#ifdef ZANTREL_CLI_HAS_PNG
      {"batch --runs 2 --rounds 5001 --output r.csv --trajectories t.csv --plot f.svg",
       "--plot draws the trajectories of up to 5000 rounds, and this batch runs up to 5001"},
#endif
  };
  const ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliResult result = RunCli(dir, c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(result.out, "");
  }
}

// Values that hold control bytes, NUL, invisible characters or a megabyte are shown escaped and
// cut in every refusal, so that no message can set the terminal's title, read backwards or flood
// it.
TEST(BatchCommandTest, RefusalsShowValuesEscapedAndCut) {
  const ScratchDir dir;
  // For the shell: 1, ESC ]0;pwned BEL, which would set a terminal's title.
  const std::string title = "\"$(printf '1\\033]0;pwned\\007')\"";
  WriteText(dir / "e.toml", "runs = 2\n[set]\nbenefit = \"2\\u0000junk\\u001b]0;x\"\n");
  WriteText(dir / "long", "benefit=" + std::string(100000, '9'));
  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"batch --runs 2 --seed " + title,
       "--seed must be a whole number from 0 to "
       "18446744073709551615, not \"1\\x1B]0;pwned\\x07\""},
      {"batch --runs 2 --rounds " + title, "not \"1\\x1B]0;pwned\\x07\""},
      {"batch --runs 2 --jobs " + title, "not \"1\\x1B]0;pwned\\x07\""},
      {"batch --runs " + title, "not \"1\\x1B]0;pwned\\x07\""},
      {"batch --runs 2 --set benefit=" + title, "setting benefit=1\\x1B]0;pwned\\x07: a decimal"},
      {"batch --runs 2 --set \"$(printf 'bene\\033fit=2')\"", "unknown setting \"bene\\x1Bfit\""},
      {"sweep e.toml", "setting benefit=2\\x00junk\\x1B]0;x: a decimal number"},
      {"batch --runs 2 --set \"$(cat long)\"",
       "setting benefit=" + std::string(192, '9') + "... (100009 bytes) a decimal number"},
      // A right-to-left override (U+202E), which would make the refusal read backwards, and a
      // zero-width space, which would hide a difference: shown escaped.
      {"batch --runs 2 --scenario \"$(printf '\342\200\256tlA_C')\"",
       "unknown scenario \"\\u202EtlA_C\""},
      {"summarize \"$(printf 'rows\342\200\213.csv')\"", "rows\\u200B.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliResult result = RunCli(dir, c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_LT(result.err.size(), 1000u);
    for (const char byte : result.err) {
      EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << int{byte};
    }
    EXPECT_EQ(result.err.find("\xE2\x80"), std::string::npos) << "a raw invisible character";
  }
}

// Worker threads that the system will not start (here: each would need a stack larger than the
// memory there is) refuse the study before any run, naming the threads asked for, the failure and
// the limits that may have been met; no file is left.
TEST(BatchCommandTest, JobsTheSystemCannotStartAreRefusedNamingItsLimits) {
#ifdef ZANTREL_SANITIZED
  GTEST_SKIP() << "the sanitizers' own stacks do not take a stack limit this large";
#endif
  const ScratchDir dir;
  const CliResult result = RunInDir(dir, "ulimit -s 100000000 && " + std::string(ZANTREL_CLI) +
                                             " batch --runs 20 --jobs 8 --rounds 2 --seed 1 "
                                             "--output j.csv");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err, HasSubstr("zantrel-cli: --jobs 8: cannot start worker thread 1 of 8: "));
  EXPECT_THAT(result.err, HasSubstr("the system's limits: "));
  EXPECT_THAT(result.err, HasSubstr("97656 MiB of stack per thread (ulimit -s)"));
  EXPECT_FALSE(fs::exists(dir / "j.csv"));
}

// A study stopped part-way keeps each run it finished, as whole rows that summarize reads, and
// says how many it kept where and how to go on; it ends by the signal, as a shell expects.
TEST(BatchCommandTest, AStudyCutShortKeepsItsFinishedRuns) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    const ScratchDir dir;
    const fs::path csv = dir / "cut.csv";
    const std::string command = "exec " + std::string(ZANTREL_CLI) +
                                " batch --runs 10000 --seed 3 --rounds 2 --jobs 2 --output " +
                                csv.string() + " >/dev/null 2>" + (dir / "err").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (const int s : {SIGINT, SIGTERM}) ::signal(s, SIG_DFL);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (TextLines(ReadText(csv)).size() < 4 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the study ended before it was stopped";
    EXPECT_EQ(WTERMSIG(status), signal);

    const std::string text = ReadText(csv);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last row was cut";
    const auto rows = TextLines(text);
    ASSERT_GE(rows.size(), 4u);
    ASSERT_LT(rows.size(), 10001u) << "the study was not cut short";
    EXPECT_THAT(ReadText(dir / "err"),
                HasSubstr("zantrel-cli: stopped by " +
                          std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") + ": " +
                          std::to_string(rows.size() - 1) + " runs of 10000 kept in " +
                          csv.string() + "; the same command with --resume continues the study\n"));
    const CliResult summary = RunCli(dir, "summarize " + csv.string());
    ASSERT_EQ(summary.exitCode, 0) << summary.err;
    EXPECT_THAT(summary.out, StartsWith("study: scenario C/I_Alt, round limit 2\nruns: " +
                                        std::to_string(rows.size() - 1) + " (seeds 3.." +
                                        std::to_string(3 + rows.size() - 2) + ")\n"));
  }
}

}  // namespace
}  // namespace zantrel::cli::testing
