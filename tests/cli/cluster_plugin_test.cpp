// zantrel-cli loads MPI only when an MPI launcher started it: a process alone never opens the
// cluster plugin, and one started as a rank without it stops with a message before it does
// anything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_process.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string Study = "batch --runs 3 --seed 5 --rounds 4 --jobs 1 --output rows.csv";

// zantrel-cli copied into bin/ of the scratch folder, with `plugin` (if any) beside it.
std::string CopyOfCli(const ScratchDir& dir, const std::string& plugin) {
  fs::create_directories(dir / "bin");
  const fs::path copy = dir / "bin" / "zantrel-cli";
  fs::copy_file(ZANTREL_CLI, copy);
  if (!plugin.empty()) WriteText(dir / "bin" / "zantrel-cluster.so", plugin);
  return copy.string();
}

// Alone, neither MPI nor the plugin is loaded, even by a study (ld.so names every library it
// opens under LD_DEBUG=files); what is printed is the built program's.
TEST(ClusterPlugin, AProcessAloneLoadsNoMpi) {
  const ScratchDir dir;
  for (const std::string& command : {std::string("--version"), Study}) {
    SCOPED_TRACE(command);
    const CliResult traced = RunInDir(dir, "LD_DEBUG=files " ZANTREL_CLI " " + command);
    ASSERT_EQ(traced.exitCode, 0) << traced.err;
    EXPECT_THAT(traced.err, HasSubstr("calling init"));  // the trace is there
    EXPECT_THAT(traced.err, Not(HasSubstr("libmpi")));
    EXPECT_THAT(traced.err, Not(HasSubstr("zantrel-cluster.so")));
    EXPECT_THAT(traced.err, Not(HasSubstr("libQt6")));
  }
  // A plugin that cannot be loaded is not even looked at.
  const std::string cli = CopyOfCli(dir, "not a library");
  const std::string study = " " + Study + " 2> /dev/null && cat rows.csv";
  fs::create_directories(dir / "alone");
  fs::create_directories(dir / "built");
  const CliResult alone = RunInDir(dir, "cd alone && " + cli + study);
  const CliResult built = RunInDir(dir, "cd built && " ZANTREL_CLI + study);
  ASSERT_EQ(built.exitCode, 0);
  EXPECT_EQ(alone.exitCode, 0);
  EXPECT_EQ(alone.out, built.out);
}

#ifdef ZANTREL_MPI

// What each launcher sets in the environment of the processes it starts: OpenMPI's mpirun,
// srun with PMI-2 and with PMIx, and other launchers of the PMI family.
const char* const Launchers[] = {"OMPI_COMM_WORLD_SIZE=2", "PMI_SIZE=2", "PMIX_RANK=0",
                                 "PMI_RANK=0"};

// Started by any launcher, it needs the plugin: without it, or with a broken one, it says so
// and fails before it writes anything.
TEST(ClusterPlugin, ARankWithoutThePluginStopsBeforeItWrites) {
  struct Case {
    const char* name;
    const char* plugin;  // the file beside the program; none when empty
    std::string says;
  };
  const Case cases[] = {
      {"missing", "",
       "zantrel-cli: MPI is not available: its plugin zantrel-cluster.so is missing (looked in "},
      {"broken", "not a library", "zantrel-cli: MPI is not available: cannot load "},
  };
  for (const Case& c : cases) {
    for (const char* launcher : Launchers) {
      SCOPED_TRACE(std::string(c.name) + " " + launcher);
      const ScratchDir dir;
      const std::string cli = CopyOfCli(dir, c.plugin);
      const CliResult result = RunInDir(dir, std::string(launcher) + " " + cli + " " + Study);
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_THAT(result.err, HasSubstr(c.says));
      EXPECT_FALSE(fs::exists(dir / "rows.csv"));
    }
  }
}

#else

// Built without MPI, it refuses to run as one of several ranks, and runs as the only one.
TEST(ClusterPlugin, WithoutMpiSeveralRanksAreRefused) {
  const ScratchDir dir;
  const CliResult refused = RunInDir(dir, "OMPI_COMM_WORLD_SIZE=3 " ZANTREL_CLI " " + Study);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_THAT(refused.err, HasSubstr("zantrel-cli: this zantrel-cli was built without MPI, yet "
                                     "started as one of 3 processes"));
  EXPECT_FALSE(fs::exists(dir / "rows.csv"));
  const CliResult one = RunInDir(dir, "PMI_SIZE=1 " ZANTREL_CLI " " + Study);
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_TRUE(fs::exists(dir / "rows.csv"));
}

#endif

}  // namespace
}  // namespace zantrel::cli::testing
