// The description a study writes beside its CSV: what it says, the study it makes again with
// --from, and the check of a resume against it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli_process.hpp"
#include "version.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;

// Every kind of study: its description names each column of its files with a type, says the
// rule and the first seed of its seeds, and --from it makes the same rows and summary again.
TEST(DescriptionTest, EveryStudyDescribesItselfAndIsMadeAgainFromIt) {
  struct Case {
    std::string command;  // with its options but the output
    std::string kind, seeds;
    bool trajectories;
  };
  const std::string small = " --rounds 4 --set iterations=3";
  const Case cases[] = {
      {"batch --runs 3 --seed 5" + small, "batch", "common", false},
      {"sweep --runs 2 --seed 5 --vary benefit=1,2 --trajectories t.csv --measures" + small,
       "sweep", "common", true},
      {"sweep --runs 2 --seed 5 --design saltelli:2 --vary error=0:0.2" + small, "sweep",
       "independent", false},
      {"invasion --strategies 1,21 --runs 3 --seed 5 --set agents=10 --set iterations=2 "
       "--rounds 200",
       "invasion", "independent", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const ScratchDir dir;
    const CliResult first = RunCli(dir, c.command + " --output rows.csv");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const nlohmann::json description = nlohmann::json::parse(ReadText(dir / "rows.csv.json"));
    EXPECT_EQ(description["profile"], "tabular-data-package");
    const nlohmann::json& made = description["zantrel"];
    EXPECT_EQ(made["study"]["kind"], c.kind);
    EXPECT_EQ(made["study"]["seeds"], c.seeds);
    EXPECT_EQ(made["study"]["first_seed"], 5);
    EXPECT_EQ(made["command"][0], "zantrel-cli");
    EXPECT_EQ(made["versions"].size(), 1u);
    const std::string header = TextLines(ReadText(dir / "rows.csv")).at(0);
    const nlohmann::json& resources = description["resources"];
    ASSERT_EQ(resources.size(), c.trajectories ? 2u : 1u);
    EXPECT_EQ(resources[0]["path"], "rows.csv");
    std::string names;
    for (const nlohmann::json& field : resources[0]["schema"]["fields"]) {
      names += (names.empty() ? "" : ",") + field["name"].get<std::string>();
      EXPECT_FALSE(field["description"].get<std::string>().empty()) << field["name"];
      EXPECT_TRUE(field["type"] == "integer" || field["type"] == "number" ||
                  field["type"] == "string");
    }
    EXPECT_EQ(names, header);

    const std::string command = c.command.substr(0, c.command.find(' '));
    const std::string extras = c.trajectories ? " --trajectories t2.csv --measures" : "";
    const CliResult again =
        RunCli(dir, command + " --from rows.csv.json --output again.csv" + extras);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(ReadText(dir / "again.csv"), ReadText(dir / "rows.csv"));
    EXPECT_EQ(again.out, first.out);
    if (c.trajectories) {
      EXPECT_EQ(ReadText(dir / "t2.csv"), ReadText(dir / "t.csv"));
    }
  }
}

// A resume finds the description it left and checks it: the same study goes on, and records the
// version again only when it changed; a description of another study, or none that reads, is
// refused with the files as they were.
TEST(DescriptionTest, AResumeChecksTheDescriptionBesideTheRows) {
  const ScratchDir dir;
  const std::string study =
      "sweep --runs 6 --seed 3 --rounds 4 --set iterations=3 "
      "--vary benefit=1,2 --output rows.csv";
  ASSERT_EQ(RunCli(dir, study).exitCode, 0);
  const std::string whole = ReadText(dir / "rows.csv");
  const std::string description = ReadText(dir / "rows.csv.json");
  const std::string cut = whole.substr(0, whole.size() / 2);

  WriteText(dir / "rows.csv", cut);
  const CliResult resumed = RunCli(dir, study + " --resume");
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_EQ(ReadText(dir / "rows.csv"), whole);
  EXPECT_TRUE(ReadText(dir / "rows.csv.json") == description) << "rewritten by the same version";

  struct Refused {
    std::string description;
    std::string message;
  };
  std::string other = description;
  other.replace(other.find("first seed 3,"), 13, "first seed 4,");
  const Refused refused[] = {
      {other, "its description \"rows.csv.json\" is of another study: \"first seed 4,"},
      {"{\"profile\": \"tabular-data-package\"}", "rows.csv.json: not a study's description"},
      {"{", "rows.csv.json: not a study's description: it is no JSON document"},
  };
  for (const Refused& r : refused) {
    WriteText(dir / "rows.csv", cut);
    WriteText(dir / "rows.csv.json", r.description);
    const CliResult result = RunCli(dir, study + " --resume");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr(r.message));
    EXPECT_EQ(ReadText(dir / "rows.csv"), cut);
    EXPECT_TRUE(ReadText(dir / "rows.csv.json") == r.description);
  }
  // --from takes descriptions only; an experiment file goes without it.
  WriteText(dir / "e.toml", "runs = 2\nseed = 1\n");
  const CliResult file = RunCli(dir, "batch --from e.toml");
  EXPECT_EQ(file.exitCode, 2);
  EXPECT_THAT(file.err, HasSubstr("this is an experiment file: give it without --from"));
  // No description goes beside what is no file.
  ASSERT_EQ(RunCli(dir, "batch --runs 2 --seed 1 --rounds 2 --output /dev/null").exitCode, 0);
  EXPECT_FALSE(fs::exists("/dev/null.json"));
}

#ifdef ZANTREL_CLI_HAS_PNG
// A figure shows what its points vary and the release that drew it, and keeps the version with
// its commit in its file: a PNG's text, an SVG's description.
TEST(DescriptionTest, FiguresCarryTheVersionAndTheRangesOfWhatTheyVary) {
  const ScratchDir dir;
  ASSERT_EQ(RunCli(dir,
                   "sweep --runs 2 --seed 1 --rounds 2 --set iterations=2 "
                   "--vary benefit=1.5,1,3 --output rows.csv --plot f.svg")
                .exitCode,
            0);
  ASSERT_EQ(RunCli(dir, "plot rows.csv --output f.png").exitCode, 0);
  const std::string svg = ReadText(dir / "f.svg");
  EXPECT_THAT(svg, HasSubstr("varied: benefit 1 to 3 (3 values); made with zantrel-cli " +
                             std::string(VersionNumber()) + "<"));
  EXPECT_THAT(svg, HasSubstr("Software: zantrel-cli " + std::string(Version())));
  EXPECT_THAT(ReadText(dir / "f.png"),
              HasSubstr("Software" + std::string(1, '\0') + "zantrel-cli " + Version()));
}
#endif

}  // namespace
}  // namespace zantrel::cli::testing
