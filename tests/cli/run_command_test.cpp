#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "cli_process.hpp"
#include "version.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;

// The names in a folder, sorted.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RunCommandTest, SameSeedGivesTheSameOutputAndTheSummaryNamesIt) {
  const ScratchDir dir;
  const CliResult first = RunCli(dir, "run --seed 5 --rounds 3 --agents --payoffs");
  const CliResult second = RunCli(dir, "run --seed 5 --rounds 3 --agents --payoffs");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  EXPECT_THAT(first.err, HasSubstr("seed: 5\n"));
  EXPECT_THAT(first.err, HasSubstr("scenario: C/I_Alt\n"));
  EXPECT_THAT(first.err, HasSubstr("stopped by: "));
  EXPECT_NE(first.out, RunCli(dir, "run --seed 6 --rounds 3 --agents --payoffs").out);
}

TEST(RunCommandTest, CsvHasTheHeaderRowZeroAndOneRowPerRound) {
  const ScratchDir dir;
  const CliResult result =
      RunCli(dir, "run --seed 11 --rounds 2 --scenario 'C_Alt' --agents --payoffs");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto lines = TextLines(result.out);
  ASSERT_GE(lines.size(), 2u);
  const auto header = CsvFields(lines[0]);
  ASSERT_EQ(header.size(), 1u + 45 + 100 + 100);
  EXPECT_EQ(header[0], "round");
  EXPECT_EQ(header[1], "s1");
  EXPECT_EQ(header[45], "s45");
  EXPECT_EQ(header[46], "a1");
  EXPECT_EQ(header[146], "p1");
  EXPECT_EQ(header[245], "p100");

  const auto zero = CsvFields(lines[1]);
  ASSERT_EQ(zero.size(), header.size());
  EXPECT_EQ(zero[0], "0");
  EXPECT_EQ(zero[1], "12");  // s1 of "C_Alt"
  EXPECT_EQ(zero[6], "2");   // s6
  EXPECT_EQ(zero[26], "0");  // s26
  EXPECT_EQ(zero[46], "1");  // a1
  EXPECT_EQ(zero[146], "");  // no payoff before the first round
  EXPECT_EQ(zero[245], "");

  ASSERT_EQ(lines.size(), 4u);  // header, row 0 and two rounds, unless the run stopped earlier
  for (std::size_t r = 2; r < lines.size(); ++r) {
    const auto row = CsvFields(lines[r]);
    ASSERT_EQ(row.size(), header.size());
    EXPECT_EQ(row[0], std::to_string(r - 1));
    int total = 0;
    for (int s = 1; s <= 45; ++s) total += std::stoi(row[s]);
    EXPECT_EQ(total, 100);
    const double payoff = std::stod(row[146]);
    EXPECT_GT(payoff, 0.0);
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.17g", payoff);
    EXPECT_EQ(row[146], printed);  // round-trips exactly
  }
}

// --measures adds the round's measures after every other column and changes nothing before
// them. Five NonCoop and five I_Alt 10.0 agents over five iterations: I_Alt gives its whole
// endowment and NonCoop none, and what all earn is what NonCoop keeps plus the gifts doubled:
// 10 x 5 + 20 x 5 per iteration, weighted 1 + 0.95 + ... + 0.95^4 = 4.52438125.
TEST(RunCommandTest, MeasuresFollowTheOtherColumnsAndAddUp) {
  const ScratchDir dir;
  const std::string run =
      "run --seed 3 --rounds 1 --set start=1:5,41:5 --set iterations=5 --set selection=2 "
      "--payoffs";
  const CliResult plain = RunCli(dir, run);
  const CliResult measured = RunCli(dir, run + " --measures");
  ASSERT_EQ(measured.exitCode, 0) << measured.err;
  EXPECT_EQ(measured.err, plain.err);
  const auto plainLines = TextLines(plain.out);
  const auto lines = TextLines(measured.out);
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<std::string> names = {
      "given_noncoop", "given_calt", "given_ialt", "given_total", "payoff_g1", "payoff_g2",
      "payoff_g3",     "payoff_g4",  "payoff_g5",  "payoff_g6",   "payoff_g7", "payoff_g8",
      "payoff_g9",     "standing_1", "standing_2", "standing_3",  "standing_4"};
  const std::size_t before = 1 + 45 + 10;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(lines[k].substr(0, plainLines[k].size()), plainLines[k]) << k;
    ASSERT_EQ(CsvFields(lines[k]).size(), before + names.size()) << k;
  }
  const auto header = CsvFields(lines[0]);
  EXPECT_EQ(std::vector<std::string>(header.begin() + before, header.end()), names);
  const auto start = CsvFields(lines[1]);
  for (std::size_t k = before; k < start.size(); ++k) EXPECT_EQ(start[k], "") << header[k];

  const auto row = CsvFields(lines[2]);
  auto value = [&](const std::string& name) {
    return row[before + static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                                 names.begin())];
  };
  EXPECT_EQ(value("given_noncoop"), "0");
  EXPECT_EQ(value("given_calt"), "");
  EXPECT_EQ(value("given_ialt"), "1");
  EXPECT_EQ(value("given_total"), "0.5");
  EXPECT_EQ(value("payoff_g2"), "");
  EXPECT_EQ(value("standing_1"), "0.5");
  EXPECT_EQ(value("standing_4"), "0");
  // The group means against the agents' own payoffs in p1..p10: agents 1..5 played NonCoop.
  double noncoop = 0, ialt = 0;
  for (int a = 1; a <= 10; ++a) (a <= 5 ? noncoop : ialt) += std::stod(row[45 + a]);
  EXPECT_NEAR(std::stod(value("payoff_g1")), noncoop / 5, 1e-9);
  EXPECT_NEAR(std::stod(value("payoff_g9")), ialt / 5, 1e-9);
  EXPECT_NEAR(noncoop + ialt, 150 * 4.52438125, 1e-9);
}

#ifdef ZANTREL_CLI_HAS_PNG
// run --plot draws the whole run as SVG or PNG beside an unchanged CSV and summary; a name of
// another kind, or the name of another output, is refused before anything is written.
TEST(RunCommandTest, PlotDrawsTheWholeRunBesideTheSameCsv) {
  const ScratchDir dir;
  const std::string run = "run --seed 4 --rounds 40 --payoffs";
  const CliResult plain = RunCli(dir, run);
  for (const std::string name : {"run.svg", "run.png"}) {
    SCOPED_TRACE(name);
    const CliResult drawn = RunCli(dir, run + " --plot " + (dir / name).string());
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    EXPECT_EQ(drawn.out, plain.out);
    EXPECT_EQ(drawn.err, plain.err);
  }
  const std::string svg = ReadText(dir / "run.svg");
  EXPECT_THAT(svg, HasSubstr("<svg"));
  EXPECT_THAT(svg, HasSubstr("scenario C/I_Alt, round limit 40 · seed 4"));
  EXPECT_THAT(svg, HasSubstr("Share of agents with standing at each level"));
  // A PNG of the figure's default size: the signature, then IHDR's width and height.
  const std::string png = ReadText(dir / "run.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const auto word = [&](std::size_t at) {
    unsigned value = 0;
    for (std::size_t k = 0; k < 4; ++k)
      value = value * 256 + static_cast<unsigned char>(png[at + k]);
    return value;
  };
  EXPECT_EQ(word(16), 1500u);
  EXPECT_EQ(word(20), 1050u);

  const CliResult jpeg = RunCli(dir, run + " --plot " + (dir / "run.jpg").string());
  EXPECT_EQ(jpeg.exitCode, 2);
  EXPECT_THAT(jpeg.err, HasSubstr("the figure's name must end in .svg"));
  const CliResult same = RunCli(dir, run + " --output " + (dir / "same.svg").string() + " --plot " +
                                         (dir / "same.svg").string());
  EXPECT_EQ(same.exitCode, 2);
  EXPECT_THAT(same.err, HasSubstr("name the same file"));
  EXPECT_FALSE(fs::exists(dir / "run.jpg"));
  EXPECT_FALSE(fs::exists(dir / "same.svg"));
}
#endif

TEST(RunCommandTest, ScenarioByIndexEqualsByNameAndOutputFileEqualsStdout) {
  const ScratchDir dir;
  const fs::path file = dir / "out.csv";
  const CliResult byName = RunCli(dir, "run --seed 2 --rounds 2 --scenario '5% I_Alt'");
  const CliResult byIndex =
      RunCli(dir, "run --seed 2 --rounds 2 --scenario 3 --output " + file.string());
  ASSERT_EQ(byIndex.exitCode, 0) << byIndex.err;
  EXPECT_TRUE(byIndex.out.empty());
  EXPECT_EQ(ReadText(file), byName.out);
  EXPECT_FALSE(byName.out.empty());
}

TEST(RunCommandTest, BadInputIsNamedWithTheValidValuesAndExitsWithTwo) {
  const ScratchDir dir;
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"run --scenario Foo", "\"C_Alt\", \"5% C_Alts\", \"C/I_Alt\", \"5% I_Alt\""},
      {"run --scenario 4", "index 0 to 3"},
      {"run --rounds 0", "--rounds must be a whole number from 1"},
      {"run --rounds ten", "--rounds must be a whole number from 1"},
      {"run --rounds 99999999999", "--rounds must be a whole number from 1"},
      {"run --seed -3", "--seed must be a whole number from 0 to 18446744073709551615"},
      {"run --seed 1x", "--seed must be a whole number"},
      {"run --colour red", "--colour"},
      {"walk", "walk"},
      {"", "zantrel-cli --help"},
      {"run --output /nonexistent-dir/out.csv", "cannot write the output file"},
      // Empty values, as from an unset shell variable, are refused, never taken for a default.
      {"run --seed ''", "--seed must be a whole number from 0 to 18446744073709551615, not \"\""},
      {"run --scenario ''", "unknown scenario \"\""},
      // A long or raw value is shown cut short and escaped, not echoed whole to the terminal.
      {"run --scenario \"$(printf 'C_\\001%.0s' $(seq 5000))\"",
       "C_\\x01C\"... (15000 bytes): use one of \"C_Alt\""},
      {"run --rounds ''", "--rounds must be a whole number from 1"},
      {"run --output ''", "--output needs the name of a file to write, not an empty value"},
      // A value left out before the next option.
      {"run --output --agents --payoffs",
       "--output: expected FILE but got the option \"--agents\"; for a file of that name write "
       "./--agents"},
      {"run --png --output x.csv", "--png: expected FILE but got the option \"--output\""},
      {"run --seed --rounds 5", "--seed: expected U64 but got the option \"--rounds\""},
      {"run --seed 1 --seed 2", "--seed is given 2 times: give it once"},
      {"run --output a.csv --rounds 3 --output b.csv", "--output is given 2 times: give it once"},
      {"run --agents --payoffs --agents", "--agents is given 2 times: give it once"},
      {"run --threads 0", "--threads must be a whole number from 1"},
      {"run --set start=1:10001", "sampling=thinning takes at most 10000 agents"},
      {"run --set sampling=sparse", "sampling=sparse: use thinning or direct"},
      {"run --scenario C_Alt --set start=1:50,21:50",
       "start is given twice (--scenario C_Alt and start=1:50,21:50): give it once"},
      {"run --scenario 2 --set scenario=C_Alt", "scenario is given twice (--scenario 2 and "},
  };
  for (const Case& c : cases) {
    const CliResult result = RunCli(dir, c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.arguments;
    EXPECT_THAT(result.err, HasSubstr(c.message)) << c.arguments;
    EXPECT_TRUE(result.out.empty()) << c.arguments;
  }
  // Nothing was written under a name taken from an option, nor anywhere else.
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"stderr", "stdout"}));
}

// Under direct sampling a run's iterations are shared among threads, at least 20,000 agents
// each: 60,000 agents give three threads, and the CSV is the same for one, two and three.
TEST(RunCommandTest, ADirectRunIsTheSameForAnyNumberOfThreads) {
  const ScratchDir dir;
  const std::string run =
      "run --seed 3 --rounds 2 --set start=1:30000,21:20000,41:10000 --set iterations=3 "
      "--set sampling=direct --payoffs --threads ";
  const CliResult one = RunCli(dir, run + "1");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_THAT(one.err, HasSubstr("sampling=direct"));
  for (const char* threads : {"2", "3"}) {
    const CliResult more = RunCli(dir, run + threads);
    ASSERT_EQ(more.exitCode, 0) << more.err;
    EXPECT_TRUE(more.out == one.out) << threads << " threads";
  }
}

TEST(RunCommandTest, HelpShowsWhatEachValueIsAndVersionIsTheProjects) {
  const ScratchDir dir;
  const CliResult run = RunCli(dir, "run --help");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* option :
       {"--scenario NAME|INDEX", "--rounds N", "--seed U64", "--output FILE", "--png FILE"}) {
    EXPECT_THAT(run.out, HasSubstr(option));
  }
  EXPECT_THAT(RunCli(dir, "batch --help").out, HasSubstr("--runs N"));
  EXPECT_THAT(RunCli(dir, "summarize --help").out, HasSubstr("files FILE"));

  const CliResult version = RunCli(dir, "--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("zantrel-cli ") + zantrel::Version() + "\n");
  EXPECT_THAT(RunCli(dir, "run --seed 1 --rounds 1").err,
              HasSubstr(std::string("\nversion: zantrel-cli ") + zantrel::Version() + "\n"));
}

// /dev/full at `path`, whose writes fail, so that a run shows it wrote into the device: a node
// of its own where one can be made and used (as root, in a folder not mounted nodev), so that a
// run that wrongly replaced its output would do it here; elsewhere a link to /dev/full itself,
// which only root could replace.
void MakeFullDevice(const fs::path& path) {
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
    const int descriptor = open(path.c_str(), O_WRONLY);
    if (descriptor >= 0) {
      close(descriptor);
      return;
    }
    fs::remove(path);
  }
  fs::create_symlink("/dev/full", path);
  const int descriptor = open(path.c_str(), O_WRONLY);
  ASSERT_GE(descriptor, 0) << "/dev/full cannot be written: " << std::strerror(errno);
  close(descriptor);
}

// Where --output and --png lead: a regular file and a symbolic link's target are replaced by
// the complete data; a device, a FIFO and /dev/stdout are written into and stay what they are;
// what cannot be written, and two outputs naming one file, are refused before the run starts.
TEST(RunCommandTest, OutputTargets) {
  const ScratchDir dir;
  const std::string run = "run --seed 7 --rounds 2 --agents";
  const CliResult plain = RunCli(dir, run);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const fs::path out = dir / "out";  // holds only what each case makes

  struct Case {
    std::string name;
    std::function<void()> make;  // the target, in `out`
    std::string arguments;
    int exitCode;
    std::string message;  // in stderr
    std::function<void(const CliResult&)> check;
  };
  const auto onlyFile = [&](const std::string& name, const std::string& text) {
    EXPECT_EQ(Entries(out), std::vector<std::string>{name});
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / name)));
    EXPECT_EQ(ReadText(out / name), text);
  };
  std::string fifoData;
  std::thread fifoReader;
  const std::vector<Case> cases = {
      {"a new file", [] {}, "--output out/new.csv", 0, "",
       [&](const CliResult&) { onlyFile("new.csv", plain.out); }},
      {"an existing file keeps its permissions",
       [&] {
         WriteText(out / "old.csv", "old\n");
         fs::permissions(out / "old.csv", fs::perms::owner_read | fs::perms::owner_write);
       },
       "--output out/old.csv", 0, "",
       [&](const CliResult&) {
         onlyFile("old.csv", plain.out);
         EXPECT_EQ(fs::status(out / "old.csv").permissions(),
                   fs::perms::owner_read | fs::perms::owner_write);
       }},
      {"a symbolic link",
       [&] {
         WriteText(out / "target.csv", "old\n");
         fs::create_symlink("target.csv", out / "link.csv");
       },
       "--output out/link.csv", 0, "",
       [&](const CliResult&) {
         EXPECT_EQ(Entries(out), (std::vector<std::string>{"link.csv", "target.csv"}));
         EXPECT_TRUE(fs::is_symlink(out / "link.csv"));
         EXPECT_EQ(ReadText(out / "target.csv"), plain.out);
       }},
      {"a symbolic link to a file still to be made",
       [&] { fs::create_symlink("made.csv", out / "link.csv"); }, "--output out/link.csv", 0, "",
       [&](const CliResult&) {
         EXPECT_TRUE(fs::is_symlink(out / "link.csv"));
         EXPECT_EQ(ReadText(out / "made.csv"), plain.out);
       }},
      {"a device node", [&] { MakeFullDevice(out / "full"); }, "--output out/full", 1,
       "No space left on device",
       [&](const CliResult&) {
         EXPECT_EQ(Entries(out), std::vector<std::string>{"full"});
         EXPECT_TRUE(fs::is_character_file(out / "full"));
       }},
      {"a FIFO",
       [&] {
         ASSERT_EQ(mkfifo((out / "fifo").c_str(), 0600), 0);
         fifoReader = std::thread([&] { fifoData = ReadText(out / "fifo"); });
       },
       "--output out/fifo", 0, "",
       [&](const CliResult&) {
         // Should the run not have opened the FIFO, a writer of our own releases the reader.
         const int unblock = open((out / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
         if (unblock >= 0) close(unblock);
         if (fifoReader.joinable()) fifoReader.join();
         EXPECT_EQ(fifoData, plain.out);
         EXPECT_TRUE(fs::is_fifo(out / "fifo"));
         EXPECT_EQ(Entries(out), std::vector<std::string>{"fifo"});
       }},
      {"/dev/stdout", [] {}, "--output /dev/stdout", 0, "",
       [&](const CliResult& result) {
         EXPECT_EQ(result.out, plain.out);
         EXPECT_TRUE(fs::is_empty(out));
       }},
      {"a folder", [&] { fs::create_directory(out / "folder"); }, "--output out/folder", 2,
       "cannot write the output file \"out/folder\": it is a folder",
       [&](const CliResult&) {
         EXPECT_EQ(Entries(out), std::vector<std::string>{"folder"});
         EXPECT_TRUE(fs::is_empty(out / "folder"));
       }},
      {"a missing folder", [] {}, "--output out/missing/x.csv", 2,
       "cannot write the output file \"out/missing/x.csv\": its folder \"out/missing\" does not "
       "exist",
       [&](const CliResult&) { EXPECT_TRUE(fs::is_empty(out)); }},
      {"the same file twice", [] {}, "--output out/x.png --png ./out/x.png", 2,
       "--output \"out/x.png\" and --png \"./out/x.png\" name the same file",
       [&](const CliResult&) { EXPECT_TRUE(fs::is_empty(out)); }},
      {"the same file through a link", [&] { fs::create_symlink("x.csv", out / "alias.png"); },
       "--output out/x.csv --png out/alias.png", 2, "name the same file",
       [&](const CliResult&) { EXPECT_EQ(Entries(out), std::vector<std::string>{"alias.png"}); }},
      // The picture is PNG data, so a name that says otherwise is refused, as plot refuses it.
      {"an SVG name for the PNG", [] {}, "--png out/x.svg", 2,
       "--png \"out/x.svg\": the picture is a PNG, so its name must end in .png",
       [&](const CliResult&) { EXPECT_TRUE(fs::is_empty(out)); }},
      {"no extension", [] {}, "--png out/picture", 2, "its name must end in .png",
       [&](const CliResult&) { EXPECT_TRUE(fs::is_empty(out)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out);
    fs::create_directory(out);
    c.make();
    const CliResult result = RunCli(dir, run + " " + c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_THAT(result.err, HasSubstr(c.message));
    if (c.exitCode == 2) {
      EXPECT_THAT(result.err, ::testing::Not(HasSubstr("seed:"))) << "the run started";
    }
    c.check(result);
  }
}

// Starts zantrel-cli with the given arguments as a shell would start it in the foreground: the
// three signals with their default actions, stdout discarded, stderr into `errors`.
pid_t StartCli(const std::vector<std::string>& arguments, const std::string& errors = "/dev/null") {
  std::vector<char*> argv;
  std::string program = ZANTREL_CLI;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

#ifdef ZANTREL_CLI_HAS_PNG
// SIGINT, SIGTERM or SIGHUP during a run that draws a picture removes the temporary files of its
// outputs, says so, and ends the program by that signal, so that a shell sees 128 + signal; no
// output appears. A run that only writes its CSV keeps the rounds it finished (the test below).
TEST(RunCommandTest, ASignalDuringARunWithAPictureLeavesNoFiles) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const ScratchDir dir;
    const fs::path out = dir / "out";
    fs::create_directory(out);
    // "C_Alt" mutates, so a run of it lasts far longer than the test waits.
    const pid_t pid = StartCli({"run", "--scenario", "C_Alt", "--rounds", "1000000", "--output",
                                (out / "run.csv").string(), "--png", (out / "run.png").string()},
                               (dir / "errors").string());
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Entries(out).size() < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const std::string& name : Entries(out)) {
      EXPECT_THAT(name, HasSubstr(".partial-"));
    }
    EXPECT_EQ(Entries(out).size(), 2u) << "the run did not start";
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal, status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_THAT(
        ReadText(dir / "errors"),
        HasSubstr("zantrel-cli: stopped by SIG" + std::string(sigabbrev_np(signal)) + " before \"" +
                  (out / "run.png").string() + "\" was finished: it is left as it was\n"));
  }
}
#endif

// Ctrl-C, SIGTERM or SIGHUP end a run at the next iteration's end: its CSV keeps the rows of the
// rounds it finished, whole, and stderr says how far it got; the program still ends by the
// signal.
TEST(RunCommandTest, AStopKeepsTheRoundsFinished) {
  for (const auto& [signal, said] : {std::pair{SIGINT, "interrupted"},
                                     {SIGTERM, "stopped by SIGTERM"},
                                     {SIGHUP, "stopped by SIGHUP"}}) {
    SCOPED_TRACE(said);
    const ScratchDir dir;
    const fs::path out = dir / "out";
    fs::create_directory(out);
    const pid_t pid = StartCli({"run", "--scenario", "C_Alt", "--rounds", "1000000", "--set",
                                "stop=none", "--output", (out / "run.csv").string()},
                               (dir / "errors").string());
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Entries(out).empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal, status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    ASSERT_EQ(Entries(out), std::vector<std::string>{"run.csv"});
    const std::string csv = ReadText(out / "run.csv");
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.back(), '\n');
    const auto lines = TextLines(csv);
    ASSERT_GE(lines.size(), 2u);  // the header and row 0 at least
    for (std::size_t k = 0; k < lines.size(); ++k) {
      ASSERT_EQ(CsvFields(lines[k]).size(), 46u) << "line " << k + 1;
      if (k > 0) {
        EXPECT_EQ(CsvFields(lines[k])[0], std::to_string(k - 1));
      }
    }
    EXPECT_THAT(ReadText(dir / "errors"),
                HasSubstr("zantrel-cli: " + std::string(said) + " in round "));
    EXPECT_THAT(ReadText(dir / "errors"),
                HasSubstr("the CSV holds rows 0 to " + std::to_string(lines.size() - 2)));
  }
}

// The signals a run meets without anyone sending them: its output piped into a program that has
// already ended, and a file size limit that its CSV passes. Neither leaves an unfinished file.
TEST(RunCommandTest, AClosedPipeOrAFileSizeLimitLeavesNoFiles) {
  struct Case {
    const char* name;
    int signal;
    std::function<void()> prepare;  // in the child, before the program starts
  };
  const std::vector<Case> cases = {
      {"closed pipe", SIGPIPE,
       [] {
         int ends[2];
         if (pipe(ends) != 0) _exit(126);
         close(ends[0]);  // no reader: the first write raises SIGPIPE
         dup2(ends[1], STDOUT_FILENO);
         dup2(ends[1], STDERR_FILENO);
       }},
      {"file size limit", SIGXFSZ,
       [] {
         const int null = open("/dev/null", O_WRONLY);
         dup2(null, STDOUT_FILENO);
         dup2(null, STDERR_FILENO);
         const rlimit size{.rlim_cur = 20 * 512, .rlim_max = 20 * 512};
         const rlimit noCore{.rlim_cur = 0, .rlim_max = 0};
         setrlimit(RLIMIT_FSIZE, &size);
         setrlimit(RLIMIT_CORE, &noCore);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    const fs::path out = dir / "out";
    fs::create_directory(out);
    std::string program = ZANTREL_CLI;
    std::vector<std::string> arguments = {
        program, "run",       "--rounds", "50",       "--seed",
        "1",     "--payoffs", "--agents", "--output", (out / "run.csv").string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      for (const int signal : {SIGPIPE, SIGXFSZ}) ::signal(signal, SIG_DFL);
      c.prepare();
      execv(argv[0], argv.data());
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(Entries(out), std::vector<std::string>{});
  }
}

// A write that fails in the middle of a long run ends the run there with the error and exit 1,
// and leaves no file. The run's million rounds take far longer than the bound (about an hour at
// 300 rounds a second): `timeout` would end a run that went on with 124.
TEST(RunCommandTest, AWriteFailureInTheMiddleStopsTheRunWithItsError) {
  struct Case {
    const char* name;
    std::string command;
    std::string message;
  };
  const std::string run =
      "timeout 120 " + std::string(ZANTREL_CLI) + " run --rounds 1000000 --set stop=none";
  const Case cases[] = {
      {"full stdout", "(" + run + " >/dev/full)",
       "zantrel-cli: writing to stdout failed: No space left on device"},
      // Past the size limit, with its signal ignored, a write fails with EFBIG.
      {"file size limit", "(ulimit -f 20; trap '' XFSZ; " + run + " --output out/run.csv)",
       "zantrel-cli: cannot write the output file \"out/run.csv\": File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    fs::create_directory(dir / "out");
    const CliResult result = RunInDir(dir, c.command);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(Entries(dir / "out"), std::vector<std::string>{});
  }
}

// The longest name a folder holds is written as any other; the unfinished file's name is the one
// that gives way.
TEST(RunCommandTest, TheLongestFileNameIsWritten) {
  const ScratchDir dir;
  const std::string name = std::string(NAME_MAX - 4, 'r') + ".csv";
  const CliResult result = RunCli(dir, "run --rounds 2 --seed 1 --output " + name);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(ReadText(dir / name), HasSubstr("round"));
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{name, "stderr", "stdout"}));
}

TEST(RunCommandTest, AFailedRunLeavesNoOutputFileBehind) {
  const ScratchDir dir;
  const fs::path target = dir / "target";  // holds nothing but what the run writes
  fs::create_directories(target);
  const CliResult result = RunCli(dir, "run --rounds 0 --output " + (target / "out.csv").string());
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(fs::is_empty(target));
}

}  // namespace
}  // namespace zantrel::cli::testing
