#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "cli_process.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;

// The byte offsets just past each group of consecutive lines that share their first `fields`
// fields: past each run of a trajectory CSV (fields 1 for a batch, 2 for a sweep) or, with
// fields 0, past each line.
std::vector<std::size_t> GroupEnds(const std::string& text, int fields) {
  std::vector<std::size_t> ends;
  std::string previous;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at) + 1;
    std::size_t key = at;
    for (int f = 0; f < fields; ++f) key = text.find(',', key) + 1;
    const std::string prefix = text.substr(at, key - at);
    if (fields == 0 || ends.empty() || prefix != previous) {
      ends.push_back(end);
    } else {
      ends.back() = end;
    }
    previous = prefix;
    at = end;
  }
  return ends;
}

struct Study {
  std::string name;
  std::string command;  // without its outputs
  int keyFields;        // of a trajectory line that name its run
};

const Study Studies[] = {
    {"batch", "batch --runs 6 --seed 5 --rounds 4 --scenario C_Alt --jobs 2", 1},
    {"sweep", "sweep --runs 3 --seed 21 --rounds 5 --scenario C_Alt --vary benefit=2,3 --jobs 2",
     2},
    {"invasion",
     "invasion --strategies 1,21,41 --runs 2 --seed 3 --rounds 30 --set agents=12 "
     "--set iterations=5 --jobs 2",
     2},
};

// A study stopped at any point, even inside a line, and then resumed ends with the files and the
// summary of the same study run without a stop. The cuts are where a stopped process can leave
// its files: rows and trajectories are written run by run, the trajectories after the row.
TEST(StudyResumeTest, ACutStudyResumedEndsAsIfItHadNotStopped) {
  for (const Study& study : Studies) {
    SCOPED_TRACE(study.name);
    const ScratchDir dir;
    const CliResult whole =
        RunCli(dir, study.command + " --output whole.csv --trajectories whole-t.csv");
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::string rows = ReadText(dir / "whole.csv");
    const std::string trajectories = ReadText(dir / "whole-t.csv");
    const auto rowEnds = GroupEnds(rows, 0);  // [0] is the header
    const auto runEnds = GroupEnds(trajectories, study.keyFields);
    const auto runs = static_cast<int>(rowEnds.size()) - 1;
    ASSERT_EQ(static_cast<int>(runEnds.size()) - 1, runs);

    const std::size_t firstLineOfRun3 = trajectories.find('\n', runEnds[2]) + 1;
    ASSERT_LT(firstLineOfRun3, runEnds[3]);
    struct Cut {
      std::string what;
      std::size_t rows, trajectories;
      int done;  // runs kept
    };
    const std::vector<Cut> cuts = {
        {"nothing written", 0, 0, 0},
        {"inside the headers", 10, 5, 0},
        {"the headers", rowEnds[0], runEnds[0], 0},
        {"inside the first row", rowEnds[0] + 20, runEnds[0], 0},
        {"two runs", rowEnds[2], runEnds[2], 2},
        {"a row ahead of its trajectory, cut inside a line", rowEnds[3], runEnds[2] + 7, 2},
        {"a row ahead of its trajectory, cut between lines", rowEnds[3], firstLineOfRun3, 2},
        {"inside the last row", rowEnds[runs] - 3, runEnds[runs - 1], runs - 1},
        {"all of it", rowEnds[runs], runEnds[runs], runs},
    };
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(cut.what);
      if (cut.rows == 0) {
        fs::remove(dir / "cut.csv");
        fs::remove(dir / "cut-t.csv");
      } else {
        WriteText(dir / "cut.csv", rows.substr(0, cut.rows));
        WriteText(dir / "cut-t.csv", trajectories.substr(0, cut.trajectories));
      }
      const CliResult resumed =
          RunCli(dir, study.command + " --output cut.csv --trajectories cut-t.csv --resume");
      ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
      EXPECT_THAT(resumed.err, HasSubstr("resume: " + std::to_string(cut.done) + " of " +
                                         std::to_string(runs) + " runs already in cut.csv, " +
                                         std::to_string(runs - cut.done) + " to run\n"));
      EXPECT_EQ(resumed.out, whole.out);
      EXPECT_EQ(ReadText(dir / "cut.csv"), rows);
      EXPECT_EQ(ReadText(dir / "cut-t.csv"), trajectories);
    }
  }
}

// Stopped for real, by SIGKILL (a node lost, a job's time limit past its grace), at a few
// points: the resumed study still ends as the whole one.
TEST(StudyResumeTest, AKilledStudyResumedEndsAsIfItHadNotStopped) {
  const ScratchDir dir;
  const std::string study = "batch --runs 1500 --seed 8 --rounds 2 --jobs 2";
  const CliResult whole = RunCli(dir, study + " --output whole.csv --trajectories whole-t.csv");
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  for (const std::size_t rowsBeforeKill : {3u, 300u}) {
    SCOPED_TRACE(rowsBeforeKill);
    fs::remove(dir / "cut.csv");
    fs::remove(dir / "cut-t.csv");
    const std::string command = "exec " + std::string(ZANTREL_CLI) + " " + study + " --output " +
                                (dir / "cut.csv").string() + " --trajectories " +
                                (dir / "cut-t.csv").string() + " >/dev/null 2>&1";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (TextLines(ReadText(dir / "cut.csv")).size() < rowsBeforeKill &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the study ended before it was killed";
    ASSERT_LT(ReadText(dir / "cut.csv").size(), ReadText(dir / "whole.csv").size());

    const CliResult resumed =
        RunCli(dir, study + " --output cut.csv --trajectories cut-t.csv --resume");
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(resumed.out, whole.out);
    EXPECT_EQ(ReadText(dir / "cut.csv"), ReadText(dir / "whole.csv"));
    EXPECT_EQ(ReadText(dir / "cut-t.csv"), ReadText(dir / "whole-t.csv"));
  }
}

// A study whose files pass a file size limit (ulimit -f) ends there with exit 1, saying why and
// what is kept, rather than dying by SIGXFSZ without a word; resumed, it ends as the whole one.
TEST(StudyResumeTest, AStudyPastAFileSizeLimitSaysWhatIsKeptAndResumes) {
  const ScratchDir dir;
  const std::string study = "batch --runs 400 --seed 8 --rounds 2 --jobs 2";
  const CliResult whole = RunCli(dir, study + " --output whole.csv --trajectories whole-t.csv");
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const CliResult limited =
      RunInDir(dir, "(ulimit -f 40; exec " + std::string(ZANTREL_CLI) + " " + study +
                        " --output cut.csv --trajectories cut-t.csv)");
  EXPECT_EQ(limited.exitCode, 1) << limited.err;
  EXPECT_THAT(limited.err, HasSubstr(" failed: File too large; "));
  EXPECT_THAT(limited.err, ::testing::ContainsRegex(
                               " runs? of 400 kept in cut.csv and cut-t.csv; the same command "
                               "with --resume continues the study"));
  const CliResult resumed =
      RunCli(dir, study + " --output cut.csv --trajectories cut-t.csv --resume");
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_EQ(resumed.out, whole.out);
  EXPECT_EQ(ReadText(dir / "cut.csv"), ReadText(dir / "whole.csv"));
  EXPECT_EQ(ReadText(dir / "cut-t.csv"), ReadText(dir / "whole-t.csv"));
}

// Files that are not this study's are refused with a message naming what differs, and left as
// they were.
TEST(StudyResumeTest, FilesOfAnotherStudyAreRefusedAndLeftAlone) {
  const ScratchDir dir;
  const auto sweepOf = [](const std::string& seed, const std::string& scenario,
                          const std::string& benefits) {
    return "sweep --runs 3 --seed " + seed + " --rounds 5 --scenario " + scenario +
           " --vary benefit=" + benefits + " --jobs 2";
  };
  const auto batchOf = [](const std::string& runs) {
    return "batch --runs " + runs + " --seed 5 --rounds 4 --scenario C_Alt --jobs 2";
  };
  const std::string sweep = sweepOf("21", "C_Alt", "2,3");
  const std::string batch = batchOf("4");
  ASSERT_EQ(RunCli(dir, sweep + " --output sweep.csv --trajectories sweep-t.csv").exitCode, 0);
  ASSERT_EQ(RunCli(dir, batch + " --output batch.csv --trajectories batch-t.csv").exitCode, 0);
  // A row whose counts were changed by hand: g1 one more, g9 one less.
  std::vector<std::string> lines = TextLines(ReadText(dir / "batch.csv"));
  std::vector<std::string> fields = CsvFields(lines[2]);
  fields[16] = std::to_string(std::stoi(fields[16]) + 1);  // g1
  std::string edited = fields[0];
  for (std::size_t k = 1; k < fields.size(); ++k) edited += "," + fields[k];
  WriteText(dir / "edited.csv", lines[0] + "\n" + lines[1] + "\n" + edited + "\n");
  WriteText(dir / "other.txt", "hello\n");
  WriteText(dir / "long.csv", std::string(100000, 'x'));

  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {sweepOf("22", "C_Alt", "2,3") + " --output sweep.csv",
       "line 2 has seed 21 where this study's run 0 has seed 22: give the --seed of the study "
       "that wrote it, or leave --seed out"},
      {sweepOf("21", "C/I_Alt", "2,3") + " --output sweep.csv",
       "line 2 names another study: \"C_Alt,5,0,100,300,0.95,2,5,0.015,steady+uniform-group+"
       "uniform-gift,0,truncation\" where this study's run 0 of point 0 has \"C/I_Alt,5,0,100,"
       "300,0.95,2,5,0.015,steady+uniform-group+uniform-gift,0,truncation\""},
      {sweepOf("21", "C_Alt", "3,4") + " --output sweep.csv", "line 2 names another study"},
      {sweep + " --shard 2/2 --output sweep.csv",
       "line 2 is run 0 of point 0 where this study has run 1 of point 0"},
      // Batches and sweeps share their header; the rows tell them apart.
      {batch + " --output sweep.csv", "line 2 names another study"},
      {batchOf("3") + " --output batch.csv", "line 5 is one row more than the 3 runs"},
      // Every row is checked as summarize checks it, with the same message.
      {batch + " --output edited.csv",
       "edited.csv:3: the group counts g1..g9 add up to 101, not 100, the study's number of "
       "agents"},
      {batch + " --output other.txt", "other.txt:1: not a study CSV: expected the header"},
      {batch + " --output long.csv", "line 1 is longer than 65536 bytes: not a study CSV"},
      {batch + " --output batch.csv --trajectories sweep-t.csv",
       "\"sweep-t.csv\": it holds no trajectories of this study"},
      // Rows without their trajectories are not a study cut short: its 4 rows are kept.
      {batch + " --output batch.csv --trajectories new-t.csv",
       "cannot resume: \"batch.csv\" holds 4 runs but \"new-t.csv\" holds the trajectories of 0 "
       "of them"},
      {batch, "--resume continues the rows of --output FILE: give --output"},
      {batch + " --output /dev/null", "\"/dev/null\" must be a regular file"},
  };
  const std::vector<std::string> files = {"sweep.csv",  "sweep-t.csv", "batch.csv", "batch-t.csv",
                                          "edited.csv", "other.txt",   "long.csv"};
  std::vector<std::string> before;
  for (const std::string& file : files) before.push_back(ReadText(dir / file));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliResult result = RunCli(dir, c.arguments + " --resume");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(result.out, "");
    for (std::size_t k = 0; k < files.size(); ++k) {
      EXPECT_EQ(ReadText(dir / files[k]), before[k]) << files[k] << " was changed";
    }
  }
}

// A part of a study is one of N interleaved parts; the parts together are the study: their
// summary is the whole study's, their rows are its rows. A part missing or given twice is named.
TEST(StudyShardTest, PartsMergeIntoTheWholeStudyAndGapsAreNamed) {
  for (const Study& study : Studies) {
    SCOPED_TRACE(study.name);
    const ScratchDir dir;
    const CliResult whole = RunCli(dir, study.command + " --output whole.csv");
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    constexpr int Parts = 4;
    std::string files;
    std::vector<std::string> rows;
    for (int k = 1; k <= Parts; ++k) {
      const std::string part = "part-" + std::to_string(k) + ".csv";
      const CliResult result = RunCli(dir, study.command + " --shard " + std::to_string(k) + "/" +
                                               std::to_string(Parts) + " --output " + part);
      ASSERT_EQ(result.exitCode, 0) << result.err;
      EXPECT_THAT(result.err, HasSubstr("shard: " + std::to_string(k) + "/4, "));
      files += " " + part;
      const auto lines = TextLines(ReadText(dir / part));
      rows.insert(rows.end(), lines.begin() + 1, lines.end());
    }
    // The parts interleave: sorted by point and run, their rows are the whole study's.
    const auto runOf = [&](const std::string& row) {
      const auto fields = CsvFields(row);
      const std::size_t run = fields.size() - 58;  // run,seed,rounds,stopped_by,g1..g9,s1..s45
      return std::make_pair(std::stoi(fields[2]), std::stoi(fields[run]));  // point, run
    };
    std::sort(rows.begin(), rows.end(),
              [&](const std::string& a, const std::string& b) { return runOf(a) < runOf(b); });
    const auto wholeLines = TextLines(ReadText(dir / "whole.csv"));
    EXPECT_EQ(rows, std::vector<std::string>(wholeLines.begin() + 1, wholeLines.end()));

    const CliResult merged = RunCli(dir, "summarize" + files);
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(merged.out, whole.out);
    EXPECT_EQ(merged.err, "");

    struct Case {
      std::string files;
      std::string warning;
    };
    const std::vector<Case> cases = {
        {"part-2.csv part-3.csv part-4.csv",
         "misses 2 of its 6 runs: run 0, run 4 (these are the runs of --shard 1/4)"},
        {"part-1.csv part-2.csv part-3.csv part-4.csv part-2.csv",
         "more than once: run 1, run 5, first in \"part-2.csv\" (these are the runs of --shard "
         "2/4)"},
        {"whole.csv part-4.csv", "more than once:"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.files);
      const CliResult result = RunCli(dir, "summarize " + c.files);
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_THAT(result.err, HasSubstr("zantrel-cli: warning: "));
      if (study.keyFields == 1) {
        EXPECT_THAT(result.err, HasSubstr(c.warning));
      }
      EXPECT_NE(result.out, "");
    }
  }
}

}  // namespace
}  // namespace zantrel::cli::testing

namespace zantrel::cli::testing {
namespace {

// A study CSV changed by hand is taken or refused alike by every reader of it, with the same
// message: summarize, plot and --resume (and Python's read_study) check rows with one check.
// Line ends of Windows and a byte-order mark are read everywhere, and resume continues such a
// file to the rows of the whole study.
TEST(StudyRowCheckTest, EveryReaderTakesOrRefusesAHandEditAlike) {
  const std::string study = "batch --seed 5 --rounds 4 --scenario C_Alt --set stop=none --jobs 1";
  struct Case {
    std::string name;
    std::function<std::string(std::string)> edit;  // of the whole file's text
    std::string message;                           // empty: every reader takes it
  };
  // The first row's field `k`, set to `value`.
  const auto field = [](int k, std::string value) {
    return [k, value](std::string text) {
      std::vector<std::string> lines = TextLines(text);
      std::vector<std::string> fields = CsvFields(lines[1]);
      fields[static_cast<std::size_t>(k)] = value;
      std::string row = fields[0];
      for (std::size_t f = 1; f < fields.size(); ++f) row += "," + fields[f];
      std::string joined;
      for (std::size_t l = 0; l < lines.size(); ++l) joined += (l == 1 ? row : lines[l]) + "\n";
      return joined;
    };
  };
  const std::vector<Case> cases = {
      {"rounds past the limit", field(14, "5"), ":2: rounds 5 is past the round limit 4"},
      {"rounds lowered", field(14, "3"),
       ":2: stopped_by round-limit cannot have ended a run of 3 rounds with round limit 4"},
      {"a rule the settings cannot give", field(15, "steady+round-limit"),
       ":2: stopped_by steady+round-limit cannot have ended a run of 4 rounds"},
      {"Windows line ends",
       [](std::string text) {
         std::string crlf;
         for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return crlf;
       },
       ""},
      {"a byte-order mark", [](std::string text) { return "\xEF\xBB\xBF" + text; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    ASSERT_EQ(RunCli(dir, study + " --runs 2 --output whole.csv").exitCode, 0);
    ASSERT_EQ(RunCli(dir, study + " --runs 3 --output whole3.csv").exitCode, 0);
    WriteText(dir / "b.csv", c.edit(ReadText(dir / "whole.csv")));
    const std::string edited = ReadText(dir / "b.csv");
    std::vector<std::pair<std::string, CliResult>> results = {
        {"summarize", RunCli(dir, "summarize b.csv")},
        {"summarize -", RunCli(dir, "summarize - < b.csv")},
#ifdef ZANTREL_CLI_HAS_PNG
        {"plot", RunCli(dir, "plot b.csv --output f.svg")},
#endif
    };
    if (!c.message.empty())
      results.emplace_back("resume", RunCli(dir, study + " --runs 3 --output b.csv --resume"));
    for (const auto& [reader, result] : results) {
      SCOPED_TRACE(reader);
      if (c.message.empty()) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
      } else {
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_THAT(result.err, HasSubstr(c.message));
      }
    }
    if (!c.message.empty()) {
      EXPECT_EQ(ReadText(dir / "b.csv"), edited);
      continue;
    }
    // Taken: continued by resume to the rows of the whole study.
    const CliResult resumed = RunCli(dir, study + " --runs 3 --output b.csv --resume");
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(resumed.out, RunCli(dir, "summarize whole3.csv").out);
    EXPECT_EQ(RunCli(dir, "summarize b.csv").out, RunCli(dir, "summarize whole3.csv").out);
  }
}

}  // namespace
}  // namespace zantrel::cli::testing
