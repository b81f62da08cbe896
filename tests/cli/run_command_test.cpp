#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli_process.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;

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
  };
  for (const Case& c : cases) {
    const CliResult result = RunCli(dir, c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.arguments;
    EXPECT_THAT(result.err, HasSubstr(c.message)) << c.arguments;
    EXPECT_TRUE(result.out.empty()) << c.arguments;
  }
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
