// zantrel-cli opens the drawing plugin only when a command draws: where it finds it, and what it
// says when the plugin is missing or belongs to another build.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_process.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;

// zantrel-cli copied into `folder` of the scratch folder, without its plugin.
std::string CopyOfCli(const ScratchDir& dir, const std::string& folder) {
  fs::create_directories(dir / folder);
  const fs::path copy = dir / folder / "zantrel-cli";
  fs::copy_file(ZANTREL_CLI, copy);
  return copy.string();
}

const fs::path PluginBesideCli = fs::path(ZANTREL_CLI).parent_path() / "zantrel-drawing.so";

TEST(DrawingPlugin, MissingPluginRefusesEveryDrawingCommandBeforeItMakesAFile) {
  const ScratchDir dir;
  const std::string cli = CopyOfCli(dir, "bin");
  WriteText(dir / "study.csv", "not read\n");
  struct Case {
    const char* name;
    std::string arguments;
    const char* leavesOut;
  };
  const Case cases[] = {
      {"run --png", "run --seed 3 --rounds 2 --output run.csv --png run.png", "run.csv"},
      {"plot", "plot study.csv --output figure.svg", "figure.svg"},
      {"batch --plot", "batch --runs 2 --seed 3 --rounds 2 --output batch.csv --plot batch.png",
       "batch.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult result = RunInDir(dir, cli + " " + c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err,
                HasSubstr("zantrel-cli: drawing is not available: its plugin zantrel-drawing.so "
                          "is missing (looked in " +
                          (dir / "bin").string()));
    EXPECT_FALSE(fs::exists(dir / c.leavesOut));
  }
  // What draws nothing does not need it, and prints what the program beside its plugin prints.
  const std::string run = "run --seed 3 --rounds 5 --agents --payoffs";
  const CliResult alone = RunInDir(dir, cli + " " + run);
  const CliResult built = RunCli(dir, run);
  EXPECT_EQ(alone.exitCode, 0);
  EXPECT_EQ(alone.out, built.out);
  EXPECT_EQ(alone.err, built.err);
}

TEST(DrawingPlugin, PluginOfAnotherBuildIsRefusedNotCalled) {
  const ScratchDir dir;
  const std::string cli = CopyOfCli(dir, "bin");
  fs::copy_file(ZANTREL_FOREIGN_PLUGIN, dir / "bin" / "zantrel-drawing.so");
  const CliResult result = RunInDir(dir, cli + " run --seed 3 --rounds 2 --png run.png");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("/bin/zantrel-drawing.so is not the drawing plugin of this "
                                    "zantrel-cli"));
  EXPECT_FALSE(fs::exists(dir / "run.png"));

  WriteText(dir / "bin" / "zantrel-drawing.so", "not a library");
  const CliResult broken = RunInDir(dir, cli + " run --seed 3 --rounds 2 --png run.png");
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_THAT(broken.err, HasSubstr("drawing is not available: cannot load "));
  EXPECT_FALSE(fs::exists(dir / "run.png"));
}

// Installed, the plugin lies in the library folder rather than beside the program; the picture
// is the one the build tree draws.
TEST(DrawingPlugin, FoundInTheInstalledLibraryFolder) {
  const ScratchDir dir;
  const std::string cli = CopyOfCli(dir, "prefix/bin");
  const fs::path libraryFolder = dir / "prefix/bin" / ZANTREL_PLUGIN_INSTALL_DIR;
  fs::create_directories(libraryFolder);
  fs::copy_file(PluginBesideCli, libraryFolder / "zantrel-drawing.so");
  const CliResult installed = RunInDir(dir, cli + " run --seed 3 --rounds 4 --png installed.png");
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  const CliResult built = RunCli(dir, "run --seed 3 --rounds 4 --png built.png");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const std::string picture = ReadText(dir / "built.png");
  EXPECT_GT(picture.size(), 1000u);
  EXPECT_EQ(ReadText(dir / "installed.png"), picture);
}

}  // namespace
}  // namespace zantrel::cli::testing
