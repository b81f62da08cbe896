// batch and sweep started by mpirun against the same study in one process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "cli_process.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;

class ClusterCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // OpenMPI refuses to start as root without these; CI runs as root.
    setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
    setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
#ifdef ZANTREL_MPI_LEAKS
    // In the sanitizer build: OpenMPI keeps memory it allocates until the process ends; only
    // leaks inside its libraries are let through. They have no frame pointers, so allocations
    // are traced the slow way, and its components stay loaded so that their frames are named.
    setenv("LSAN_OPTIONS", "suppressions=" ZANTREL_MPI_LEAKS ":fast_unwind_on_malloc=0", 1);
    setenv("OMPI_MCA_mca_base_component_disable_dlclose", "1", 1);
#endif
  }
  // `ranks` is what follows mpirun's -np, such as "3 --oversubscribe".
  static CliResult Mpirun(const ScratchDir& dir, const std::string& ranks,
                          const std::string& arguments) {
    return RunInDir(
        dir, std::string(ZANTREL_MPIEXEC) + " -np " + ranks + " " + ZANTREL_CLI + " " + arguments);
  }
};

const struct {
  std::string name;
  std::string command;
  // What each file of the study is written to, for one process and for the ranks.
  std::string oneFiles = " --output one.csv --trajectories one-t.csv";
  std::string sharedFiles = " --output n.csv --trajectories n-t.csv";
} Studies[] = {
    {"batch", "batch --runs 30 --seed 12 --rounds 6 --scenario C_Alt"},
    {"sweep", "sweep --runs 7 --seed 40 --rounds 40 --scenario '5% C_Alts' --vary benefit=2,3,4"},
    // A design's points, computed by every rank from the seed, and its interleaved order.
    {"sweep",
     "sweep --runs 3 --seed 5 --rounds 20 --design saltelli:4 --vary benefit=1:3 "
     "--vary selection=1:10"},
    // The measures and strategy counts of every round travel between the ranks too.
    {"batch", "batch --runs 12 --seed 3 --rounds 8 --measures --strategy-counts"},
    {"invasion",
     "invasion --strategies 1,21,41 --runs 4 --seed 8 --rounds 40 --set agents=12 "
     "--set iterations=5 --set update=moran"},
    // Sampled rounds, which have no trajectories.
    {"invasion",
     "invasion --strategies 1,21,41 --method rounds --rounds-per-mix 3 --seed 8 --set agents=12 "
     "--set iterations=5 --set update=moran-bd",
     " --output one.csv", " --output n.csv"},
};

// The ranks write the rows, the trajectories and the summary that one process writes, byte for
// byte, however many ranks and threads share the study.
TEST_F(ClusterCommandTest, RanksWriteWhatOneProcessWrites) {
  for (const auto& study : Studies) {
    SCOPED_TRACE(study.name);
    const ScratchDir dir;
    const CliResult one = RunCli(dir, study.command + " --jobs 1" + study.oneFiles);
    ASSERT_EQ(one.exitCode, 0) << one.err;
    for (const std::string ranks : {"2 --jobs 1", "3 --oversubscribe --jobs 1", "2 --jobs 2"}) {
      SCOPED_TRACE(ranks);
      const std::string np = ranks.substr(0, ranks.find(" --jobs"));
      const CliResult shared =
          Mpirun(dir, np, study.command + ranks.substr(np.size()) + study.sharedFiles);
      ASSERT_EQ(shared.exitCode, 0) << shared.err;
      EXPECT_EQ(shared.out, one.out);
      EXPECT_EQ(ReadText(dir / "n.csv"), ReadText(dir / "one.csv"));
      if (fs::exists(dir / "one-t.csv")) {
        EXPECT_EQ(ReadText(dir / "n-t.csv"), ReadText(dir / "one-t.csv"));
      }
      EXPECT_THAT(shared.err, HasSubstr(" on each of " + np.substr(0, 1) + " ranks\n"));
      EXPECT_THAT(shared.err, HasSubstr(study.name + ": "));  // the progress
    }
  }
}

// Resuming and running a part work across ranks as in one process.
TEST_F(ClusterCommandTest, RanksResumeAndRunParts) {
  const ScratchDir dir;
  const std::string study = Studies[1].command + " --jobs 1";
  ASSERT_EQ(RunCli(dir, study + " --output whole.csv").exitCode, 0);
  const std::string whole = ReadText(dir / "whole.csv");
  const auto lines = TextLines(whole);
  WriteText(dir / "cut.csv", lines[0] + "\n" + lines[1] + "\n" + lines[2].substr(0, 30));
  const CliResult resumed = Mpirun(dir, "2", study + " --output cut.csv --resume");
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_THAT(resumed.err, HasSubstr("resume: 1 of 21 runs already in cut.csv, 20 to run\n"));
  EXPECT_EQ(ReadText(dir / "cut.csv"), whole);

  ASSERT_EQ(RunCli(dir, study + " --shard 2/3 --output part.csv").exitCode, 0);
  const CliResult part = Mpirun(dir, "2", study + " --shard 2/3 --output shared-part.csv");
  ASSERT_EQ(part.exitCode, 0) << part.err;
  EXPECT_EQ(ReadText(dir / "shared-part.csv"), ReadText(dir / "part.csv"));
}

// What stops a shared study is said once, by rank 0, and ends every rank with its exit code.
TEST_F(ClusterCommandTest, ErrorsStopEveryRankWithOneMessage) {
  const ScratchDir dir;
  const std::string cli = ZANTREL_CLI;
  struct Case {
    std::string ranksAndArguments;  // after mpirun
    int exitCode;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"-np 2 " + cli + " batch --runs 0", 2,
       "zantrel-cli: --runs must be a whole number from 1 to 2147483647, not \"0\""},
      {"-np 1 " + cli + " batch --runs 4 --seed 1 --rounds 2 : -np 1 " + cli +
           " batch --runs 5 --seed 1 --rounds 2",
       2, "zantrel-cli: rank 1 ("},
      {"-np 2 " + cli + " batch --runs 50 --seed 1 --rounds 2 --output /dev/full", 1,
       "zantrel-cli: writing the output file \"/dev/full\" failed"},
      {"-np 2 " + cli + " run --rounds 2", 2,
       "zantrel-cli: only batch, sweep and invasion share their work among the ranks"},
      {"-np 2 " + cli + " batch --runs 3 --output missing/out.csv", 2,
       "zantrel-cli: cannot write the output file \"missing/out.csv\": its folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ranksAndArguments);
    const CliResult result =
        RunInDir(dir, std::string(ZANTREL_MPIEXEC) + " " + c.ranksAndArguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    // Once: the other ranks leave it to rank 0.
    const auto first = result.err.find("zantrel-cli: ");
    EXPECT_EQ(result.err.find("zantrel-cli: ", first + 1), std::string::npos) << result.err;
  }
  const CliResult disagree =
      RunInDir(dir, std::string(ZANTREL_MPIEXEC) + " " + cases[1].ranksAndArguments);
  EXPECT_THAT(disagree.err, HasSubstr("was started for another study than rank 0"));
  EXPECT_THAT(disagree.err, HasSubstr("runs 5, seed 1\" where rank 0 has"));

  // A start refused by another rank leaves rank 0's outputs as they were: an earlier study's
  // rows whole, and no file where there was none.
  ASSERT_EQ(RunCli(dir, "batch --runs 4 --seed 1 --rounds 2 --output old.csv").exitCode, 0);
  const std::string old = ReadText(dir / "old.csv");
  for (const char* output : {"old.csv", "new.csv"}) {
    SCOPED_TRACE(output);
    const std::string options = std::string(" --seed 1 --rounds 2 --output ") + output;
    const CliResult refused =
        RunInDir(dir, std::string(ZANTREL_MPIEXEC) + " -np 1 " + cli + " batch --runs 4" + options +
                          " : -np 1 " + cli + " batch --runs 5" + options);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.err, HasSubstr("was started for another study than rank 0"));
  }
  EXPECT_EQ(ReadText(dir / "old.csv"), old);
  EXPECT_FALSE(fs::exists(dir / "new.csv"));

  // Rank 0 holds the outputs' locks: a file that another process writes stops every rank.
  for (const char* resume : {"", " --resume"}) {
    SCOPED_TRACE(resume);
    const ForeignWriter other(dir / "old.csv");
    ASSERT_TRUE(other.Locked());
    const CliResult busy =
        RunInDir(dir, std::string(ZANTREL_MPIEXEC) + " -np 2 " + cli +
                          " batch --runs 8 --seed 1 --rounds 2 --output old.csv" + resume);
    EXPECT_EQ(busy.exitCode, 2);
    EXPECT_THAT(busy.err, HasSubstr("zantrel-cli: cannot write the output file \"old.csv\": "
                                    "another process is writing it"));
    EXPECT_EQ(ReadText(dir / "old.csv"), old);
  }
}

// A rank that falls silent (stopped here with SIGSTOP) stops the study after --rank-timeout, with
// a message naming it and its host, instead of hanging the job; the rows written until then are
// kept, and --resume completes them to the rows of the whole study.
TEST_F(ClusterCommandTest, SilentRankStopsTheStudyAndItResumes) {
  const ScratchDir dir;
  // Long enough (a few seconds) that the study cannot end before rank 1 is stopped.
  const std::string study = "batch --runs 300 --seed 7 --rounds 3 --set stop=none";
  ASSERT_EQ(RunCli(dir, study + " --jobs 2 --output whole.csv").exitCode, 0);
  // 40 heartbeats: a healthy rank starved beside the rest of the suite, in the sanitizer build,
  // is not silent for that long, so only the stopped rank can be judged lost.
  const std::string timeout = "10";
  // Rank 0 through a shell that keeps its exit code; the others are the runner itself.
  WriteText(dir / "rank.sh",
            "if [ \"$OMPI_COMM_WORLD_RANK\" = 0 ]; then \"$@\"; status=$?; "
            "echo $status > rank0-exit; exit $status; fi\n"
            "exec \"$@\"\n");
  // Rank 1, a child of mpirun found by its environment, is stopped once rows are written.
  WriteText(
      dir / "stop-rank.sh",
      std::string(ZANTREL_MPIEXEC) + " -np 3 --oversubscribe sh rank.sh " + ZANTREL_CLI + " " +
          study + " --jobs 1 --output cut.csv --rank-timeout " + timeout +
          " &\n"
          "job=$!\n"
          "while kill -0 $job 2>/dev/null && [ \"$(cat cut.csv 2>/dev/null | wc -l)\" -lt 2 ]; "
          "do sleep 0.02; done\n"
          "for process in $(cat /proc/$job/task/$job/children); do\n"
          "  if tr '\\0' '\\n' < /proc/$process/environ | grep -qx OMPI_COMM_WORLD_RANK=1; "
          "then kill -STOP $process; stopped=$process; fi\n"
          "done\n"
          // Once rank 0 has ended, mpirun gets 30 s to end too: OpenMPI 4.1's now and then hangs
          // for good in its own clean-up after a job with a stopped process.
          "waited=0\n"
          "while kill -0 $job 2>/dev/null && [ $waited -lt 1500 ]; do\n"
          "  [ -f rank0-exit ] && waited=$((waited + 1))\n"
          "  sleep 0.02\n"
          "done\n"
          "kill -0 $job 2>/dev/null && kill -KILL $job && echo 'mpirun hung after the job' >&2\n"
          "wait $job\n"
          "status=$?\n"
          // Should mpirun leave it behind.
          "[ -n \"$stopped\" ] && grep -qs zantrel-cli /proc/$stopped/cmdline && "
          "kill -KILL $stopped\n"
          "exit $status\n");
  const CliResult stopped = RunInDir(dir, "sh stop-rank.sh");
  // The study itself ends with 1, and mpirun with it; OpenMPI 4.1's mpirun now and then crashes
  // (exit 139) or hangs (killed above, 137) in its own clean-up after a job with a stopped
  // process, which is its own affair.
  EXPECT_EQ(ReadText(dir / "rank0-exit"), "1\n") << stopped.err;
  EXPECT_TRUE(stopped.exitCode == 1 || stopped.exitCode == 139 || stopped.exitCode == 137)
      << stopped.exitCode;
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_THAT(stopped.err, HasSubstr("zantrel-cli: rank 1 (" + std::string(host) +
                                     ") of 3 has sent nothing for " + timeout + " s"));
  EXPECT_THAT(stopped.err, HasSubstr(" kept in cut.csv; the same command with --resume continues"));
  const std::string whole = ReadText(dir / "whole.csv");
  const std::string cut = ReadText(dir / "cut.csv");
  EXPECT_GE(TextLines(cut).size(), 2u);
  EXPECT_LT(cut.size(), whole.size());
  EXPECT_EQ(whole.substr(0, cut.size()), cut);

  const CliResult resumed = RunCli(dir, study + " --jobs 2 --output cut.csv --resume");
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_EQ(ReadText(dir / "cut.csv"), whole);
}

}  // namespace
}  // namespace zantrel::cli::testing
