#include "outcome_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "outcome_row.hpp"

namespace zantrel::cli {
namespace {

using ::testing::HasSubstr;

// A sound outcome: 60 NonCoop agents in s1..s2, 40 C_Alt 10.0 agents in s21 and s25.
RunOutcome SampleOutcome() {
  RunOutcome outcome;
  outcome.Seed = 18446744073709551615u;
  outcome.Rounds = 37;
  outcome.StopRules = 0b1001;  // steady+uniform-gift
  outcome.StrategyCount[1] = 50;
  outcome.StrategyCount[2] = 10;
  outcome.StrategyCount[21] = 30;
  outcome.StrategyCount[25] = 10;
  outcome.GroupCount[1] = 60;
  outcome.GroupCount[5] = 40;
  return outcome;
}

std::vector<RunOutcome> Read(const std::string& text) {
  std::istringstream in(text);
  std::vector<RunOutcome> outcomes;
  ReadOutcomes(in, "study.csv", [&](const RunOutcome& outcome) { outcomes.push_back(outcome); });
  return outcomes;
}

// The message of the CsvError that reading `text` throws.
std::string ReadError(const std::string& text) {
  try {
    Read(text);
  } catch (const CsvError& error) {
    return error.what();
  }
  return "no error";
}

bool Same(const RunOutcome& a, const RunOutcome& b) {
  return a.Seed == b.Seed && a.Rounds == b.Rounds && a.StopRules == b.StopRules &&
         a.GroupCount == b.GroupCount && a.StrategyCount == b.StrategyCount;
}

TEST(OutcomeReaderTest, ReadsBackWhatBatchWritesAndSkipsRepeatedHeaders) {
  const RunOutcome outcome = SampleOutcome();
  const std::string header = OutcomeHeader() + "\n";
  const std::string row = OutcomeRow(12, outcome);
  EXPECT_THAT(row, ::testing::StartsWith("12,18446744073709551615,37,steady+uniform-gift,60,0,"));

  // Two CSVs joined with cat, one of them with Windows line ends, and a blank line.
  std::string crlf = header + row;
  for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) {
    crlf.insert(at, "\r");
  }
  const auto outcomes = Read(header + row + "\n" + crlf);
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_TRUE(Same(outcomes[0], outcome));
  EXPECT_TRUE(Same(outcomes[1], outcome));
}

TEST(OutcomeReaderTest, AMalformedRowIsReportedWithItsFileLineAndFault) {
  const std::string good = OutcomeRow(0, SampleOutcome());
  const auto edit = [&](const std::string& from, const std::string& to) {
    std::string row = good;
    const auto at = row.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return row.replace(at, from.size(), to);
  };
  struct Case {
    std::string row;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"0,1,2\n", "expected 58 fields (run,seed,rounds,stop,g1,...,g9,s1,...,s45), found 3"},
      {good.substr(0, good.size() - 1) + ",0\n", "expected 58 fields"},
      {edit("0,18446744073709551615,", "x,18446744073709551615,"),
       "run must be a whole number from 0"},
      {edit(",18446744073709551615,", ",18446744073709551616,"),
       "seed must be a whole number from 0 to 18446744073709551615, not \"18446744073709551616\""},
      {edit(",37,", ",0,"), "rounds must be a whole number from 1"},
      {edit(",37,", ", 37,"), "rounds must be a whole number"},
      {edit("steady+uniform-gift", "halted"),
       "unknown stop rules \"halted\": use steady, round-limit, uniform-group and uniform-gift"},
      {edit("steady+uniform-gift", ""), "unknown stop rules \"\""},
      // Only the texts that a run writes: each rule once, in the order of the rules.
      {edit("steady+uniform-gift", "steady+steady"),
       "unknown stop rules \"steady+steady\": use steady, round-limit, uniform-group and "
       "uniform-gift, each at most once, in this order, joined by '+'"},
      {edit("steady+uniform-gift", "uniform-gift+steady"),
       "unknown stop rules \"uniform-gift+steady\""},
      {edit("steady+uniform-gift", "steady+"), "unknown stop rules \"steady+\""},
      // Digits only: no sign.
      {edit("uniform-gift,60,0,", "uniform-gift,60,-0,"),
       "g2 must be a whole number from 0 to 100, not \"-0\""},
      {edit(",37,", ",+37,"), "rounds must be a whole number from 1 to 2147483647, not \"+37\""},
      // A bad field is quoted short, with its control bytes escaped.
      {edit(",37,", "," + std::string(1000, '7') + ","),
       "rounds must be a whole number from 1 to 2147483647, not \"" + std::string(40, '7') +
           "\"... (1000 bytes)"},
      {edit(",37,", std::string(",3\0\x1B[2J\"\\,", 10)),
       "rounds must be a whole number from 1 to 2147483647, not \"3\\x00\\x1B[2J\\\"\\\\\""},
      {edit("uniform-gift,60,", "uniform-gift,160,"), "g1 must be a whole number from 0 to 100"},
      {edit("uniform-gift,60,", "uniform-gift,59,"), "the group counts g1..g9 add up to 99"},
      // One agent moved from s1 (group 1) to s6 (group 2) without changing g1 and g2.
      {edit("uniform-gift,60,0,0,0,40,0,0,0,0,50,10,0,0,0,0,",
            "uniform-gift,60,0,0,0,40,0,0,0,0,49,10,0,0,0,1,"),
       "g1 is 60 but its strategies s1..s5 add up to 59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_THAT(ReadError(OutcomeHeader() + "\n" + good + c.row),
                ::testing::StartsWith("study.csv:3: " + c.message));
  }
}

TEST(OutcomeReaderTest, AByteOrderMarkIsReadPastAndOverlongLinesAreRefused) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string header = OutcomeHeader() + "\n";
  const std::string row = OutcomeRow(0, SampleOutcome());
  // A spreadsheet's file, and that file joined after another with cat.
  EXPECT_EQ(Read(mark + header + row).size(), 1u);
  EXPECT_EQ(Read(header + row + mark + header + row).size(), 2u);

  // A sound row padded with zeros to the bound is read; one byte more is refused.
  const auto padded = [&](std::size_t length) {
    return std::string(length - row.size() + 1, '0') + row;  // the row's line end not counted
  };
  EXPECT_EQ(Read(header + padded(4096)).size(), 1u);
  EXPECT_THAT(ReadError(header + padded(4097)),
              ::testing::StartsWith("study.csv:2: the line is longer than 4096 bytes: not a row "
                                    "of a study CSV"));
  // Zero bytes without a line end, as from /dev/zero: refused at the bound.
  EXPECT_THAT(ReadError(std::string(1 << 20, '\0')),
              ::testing::StartsWith("study.csv:1: the line is longer than 4096 bytes"));
}

TEST(OutcomeReaderTest, AFileWithoutTheHeaderIsNotAStudy) {
  EXPECT_THAT(ReadError(OutcomeRow(0, SampleOutcome())),
              HasSubstr("study.csv:1: not a study CSV: its first line must be the header "
                        "run,seed,rounds,stop,"));
  EXPECT_THAT(ReadError(""), HasSubstr("study.csv: empty, not a study CSV"));
  EXPECT_TRUE(Read(OutcomeHeader() + "\n").empty());
}

}  // namespace
}  // namespace zantrel::cli
