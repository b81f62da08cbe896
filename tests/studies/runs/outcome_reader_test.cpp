#include "outcome_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "outcome_row.hpp"
#include "trajectory_reader.hpp"

namespace zantrel::studies {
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

std::vector<StudyRow> ReadRows(const std::string& text) {
  std::istringstream in(text);
  std::vector<StudyRow> rows;
  ReadStudyRows(in, "study.csv", [&](const StudyRow& row) { rows.push_back(row); });
  return rows;
}

std::vector<RunOutcome> Read(const std::string& text) {
  std::vector<RunOutcome> outcomes;
  for (const StudyRow& row : ReadRows(text)) outcomes.push_back(row.Outcome);
  return outcomes;
}

// A batch of the default settings in the older layout: no setting columns.
const StudyColumns Batch{true, false, {}, {}, false, {}};
const ModelSettings Defaults;
std::string Header() {
  return Batch.Header() + "\n";
}
std::string Row(std::int64_t run, const RunOutcome& outcome) {
  return Batch.Row(0, Defaults, run, outcome);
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
  const std::string header = Header();
  const std::string row = Row(12, outcome);
  EXPECT_THAT(row, ::testing::StartsWith(
                       "C/I_Alt,50,12,18446744073709551615,37,steady+uniform-gift,60,0,"));

  // Two CSVs joined with cat, one of them with Windows line ends, and a blank line.
  std::string crlf = header + row;
  for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) {
    crlf.insert(at, "\r");
  }
  const auto rows = ReadRows(header + row + "\n" + crlf);
  ASSERT_EQ(rows.size(), 2u);
  for (const StudyRow& read : rows) {
    EXPECT_TRUE(Same(read.Outcome, outcome));
    EXPECT_EQ(read.Run, 12);
    EXPECT_EQ(read.Point, -1);
    EXPECT_EQ(read.Study->Settings, Defaults);
  }
  EXPECT_EQ(rows[0].Study->Key, rows[1].Study->Key);
}

// A run of the start 1:6+21:5 that the round limit of 20 ended.
RunOutcome SixAndFiveAtTheRoundLimit() {
  RunOutcome outcome;
  outcome.Seed = 5;
  outcome.Rounds = 20;
  outcome.StopRules = StopRoundLimit;
  outcome.StrategyCount[1] = 6;
  outcome.StrategyCount[21] = 5;
  outcome.GroupCount[1] = 6;
  outcome.GroupCount[5] = 5;
  return outcome;
}

TEST(OutcomeReaderTest, RowsNameTheirStudyAndCatJoinsStudiesWithTheirOwnHeaders) {
  ModelSettings small;
  SetSettings(small, {{"start", "1:6+21:5"}, {"selection", "3"}, {"benefit", "3.5"}});
  small.RoundLimit = 20;
  const RunOutcome outcome = SixAndFiveAtTheRoundLimit();
  const StudyColumns sweep = OlderColumnsFor({small}, true, {"benefit"});
  EXPECT_EQ(sweep.Header().substr(0, 51), "point,scenario,round_limit,agents,benefit,selection");
  const std::string text = sweep.Header() + "\n" + sweep.Row(3, small, 0, outcome) +
                           Batch.Header() + "\n" + Row(1, SampleOutcome());
  EXPECT_THAT(sweep.Row(3, small, 0, outcome),
              ::testing::StartsWith("3,1:6+21:5,20,11,3.5,3,0,5,20,round-limit,6,0,0,0,5,"));
  // A file that starts with a sweep and goes on with a batch: each header reads its own rows.
  const auto rows = ReadRows(text);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].Sweep);
  EXPECT_EQ(rows[0].Point, 3);
  EXPECT_EQ(rows[0].Study->Settings, small);
  EXPECT_EQ(rows[0].Outcome.Agents, 11);
  EXPECT_FALSE(rows[1].Sweep);
  EXPECT_NE(rows[0].Study->Key, rows[1].Study->Key);

  // Older CSVs, whose rows do not name their study, are still read.
  const std::string legacy = "run,seed,rounds,stop" +
                             Batch.Header().substr(Batch.Header().find(",g1")) + "\n" +
                             Row(0, SampleOutcome()).substr(std::string("C/I_Alt,50,").size());
  const auto old = ReadRows(legacy);
  ASSERT_EQ(old.size(), 1u);
  EXPECT_FALSE(old[0].Study->Named);
  EXPECT_TRUE(Same(old[0].Outcome, SampleOutcome()));
}

// The common layout: every setting has its column, at its default too, and reads back as the
// value it was written from; a batch's and a sweep's rows share the header and stack.
TEST(OutcomeReaderTest, TheCommonLayoutNamesEverySettingAndReadsItBack) {
  ModelSettings varied;
  SetSettings(varied, {{"start", "1:6+21:5"},
                       {"selection", "3"},
                       {"benefit", "3.5"},
                       {"discount", "0.900"},
                       {"mutation", "0.0125"},
                       {"stop", "none"},
                       {"error", "0.05"},
                       {"update", "moran"},
                       {"iterations", "7"}});
  varied.RoundLimit = 20;
  const RunOutcome outcome = SixAndFiveAtTheRoundLimit();
  const StudyColumns common;
  EXPECT_THAT(common.Header(),
              ::testing::StartsWith("scenario,round_limit,point,agents,iterations,discount,benefit,"
                                    "selection,mutation,stop,error,update,run,seed,"));
  EXPECT_THAT(common.Row(2, varied, 0, outcome),
              ::testing::StartsWith(
                  "1:6+21:5,20,2,11,7,0.9,3.5,3,0.0125,none,0.05,moran,0,5,20,round-limit,6,"));
  // A batch of the defaults after a sweep's row, under one header.
  const auto rows = ReadRows(common.Header() + "\n" + common.Row(2, varied, 0, outcome) +
                             common.Row(0, Defaults, 1, SampleOutcome()));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].CommonLayout);
  EXPECT_EQ(rows[0].Point, 2);
  EXPECT_EQ(rows[0].Study->Settings, varied);
  EXPECT_EQ(rows[0].Study->Key, StudyKey(varied));
  EXPECT_EQ(rows[1].Point, 0);
  EXPECT_EQ(rows[1].Study->Settings, Defaults);
  EXPECT_TRUE(Same(rows[1].Outcome, SampleOutcome()));
  // Whether they make a sweep is told by their points.
  StudyKind kind;
  kind.Check("a.csv", rows[1], "summarize");
  EXPECT_FALSE(kind.Sweep());
  kind.Check("a.csv", rows[0], "summarize");
  EXPECT_TRUE(kind.Sweep());
  // A setting column left out, or out of order, is no header of the common layout.
  std::string header = common.Header();
  header.erase(header.find(",error"), 6);
  EXPECT_THAT(ReadError(header + "\n"), HasSubstr("study.csv:1: not a study CSV"));
}

// The settings that only some studies hold at another value than their default have a column
// only there, after `update` in their own order; each reads back, and a file without one holds
// the default.
TEST(OutcomeReaderTest, OptionalSettingColumnsComeInTheirOrderOnlyWhereAStudyHasThem) {
  ModelSettings noisy;
  SetSettings(noisy, {{"assessment_error", "0.05"}, {"observation", "0.75"}});
  EXPECT_EQ(OptionalColumnsOf(noisy, {}),
            (std::vector<std::string>{"observation", "assessment_error"}));
  EXPECT_EQ(OptionalColumnsOf(Defaults, {"sampling"}), std::vector<std::string>{"sampling"});
  EXPECT_TRUE(OptionalColumnsOf(Defaults, {"benefit"}).empty());
  // beta where the pairwise comparison can run, at its default beta too.
  struct DesignCase {
    std::vector<SettingAssignment> settings;
    std::vector<Variation> varied;
    std::vector<std::string> columns;
  };
  const DesignCase designs[] = {
      {{{"update", "moran"}}, {{"update", {"truncation", "moran-bd"}}}, {}},
      {{{"update", "fermi"}}, {}, {"beta"}},
      {{{"beta", "2"}}, {}, {"beta"}},
      {{}, {{"update", {"truncation", "fermi"}}}, {"beta"}},
      {{}, {{"beta", {"0", "0.5"}}}, {"beta"}},
      {{{"update", "fermi"}, {"sampling", "direct"}}, {}, {"beta", "sampling"}},
  };
  for (const DesignCase& c : designs) {
    ModelSettings first;
    SetSettings(first, c.settings);
    StudyDesign design;
    design.Varied = c.varied;
    EXPECT_EQ(OptionalColumnsOfDesign(first, design), c.columns);
  }
  ModelSettings fermi;
  SetSettings(fermi, {{"update", "fermi"}, {"beta", "0.25"}});
  struct Case {
    std::vector<std::string> columns;
    std::string headerEnd;
    std::string rowEnd;
  };
  const Case cases[] = {
      {{"observation", "assessment_error"},
       "update,observation,assessment_error,run",
       "truncation,0.75,0.05,0,"},
      {{"assessment_error"}, "update,assessment_error,run", "truncation,0.05,0,"},
      {{"sampling", "observation"},
       "update,sampling,observation,run",
       "truncation,thinning,0.75,0,"},
      {{"beta", "sampling"}, "update,beta,sampling,run", "fermi,0.25,thinning,0,"},
  };
  for (const Case& c : cases) {
    StudyColumns columns;
    columns.Optional = c.columns;
    const std::string header = columns.Header();
    const ModelSettings& settings = c.columns[0] == "beta" ? fermi : noisy;
    const std::string row = columns.Row(0, settings, 0, SampleOutcome());
    EXPECT_NE(header.find(c.headerEnd), std::string::npos) << header;
    EXPECT_NE(row.find(c.rowEnd), std::string::npos) << row;
    const auto rows = ReadRows(header + "\n" + row);
    ASSERT_EQ(rows.size(), 1u);
    ModelSettings expected;
    if (&settings == &fermi) SetSetting(expected, "update", "fermi");
    for (const std::string& name : c.columns) {
      SetSetting(expected, name, SettingText(settings, name));
    }
    EXPECT_EQ(rows[0].Study->Settings, expected) << header;
  }
  // Out of their order, they are no header of the common layout.
  StudyColumns swapped;
  swapped.Optional = {"assessment_error", "observation"};
  EXPECT_THAT(ReadError(swapped.Header() + "\n"), HasSubstr("study.csv:1: not a study CSV"));
}

// Rows of a study of independent seeds name the rule and the first seed; a seed that no point
// of such a study can have, or another rule's name, is refused.
TEST(OutcomeReaderTest, RowsOfIndependentSeedsNameTheirFirstSeed) {
  StudyColumns columns;
  columns.IndependentFrom = 7;
  RunOutcome outcome = SampleOutcome();
  outcome.Seed = 7 + 3 * (std::uint64_t{1} << 32) + 2;
  const std::string header = columns.Header();
  EXPECT_NE(header.find(",update,seeds,first_seed,run,seed,"), std::string::npos);
  const std::string row = columns.Row(3, Defaults, 2, outcome);
  const auto rows = ReadRows(header + "\n" + row);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].IndependentFrom, 7u);
  EXPECT_EQ(rows[0].FirstSeed(), 7u);
  EXPECT_EQ(rows[0].Outcome.Seed, outcome.Seed);
  const auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = row;
    text.replace(text.find(from), from.size(), to);
    return ReadError(header + "\n" + text);
  };
  EXPECT_THAT(edited(",independent,", ",common,"), HasSubstr("seeds must be independent"));
  EXPECT_THAT(edited(",independent,7,", ",independent,8,"),
              HasSubstr("which no point of a study of independent seeds from first_seed 8"));
  EXPECT_THAT(edited(",independent,7,", ",independent,-1,"), HasSubstr("first_seed must be"));
}

TEST(OutcomeReaderTest, AMalformedRowIsReportedWithItsFileLineAndFault) {
  const std::string good = Row(0, SampleOutcome());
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
      {"C/I_Alt,50,0,1,2\n", "expected 60 fields as the header"},
      {good.substr(0, good.size() - 1) + ",0\n", "expected 60 fields"},
      {edit(",0,18446744073709551615,", ",x,18446744073709551615,"),
       "run must be a whole number from 0"},
      {edit(",18446744073709551615,", ",18446744073709551616,"),
       "seed must be a whole number from 0 to 18446744073709551615, not \"18446744073709551616\""},
      {edit(",37,", ",0,"), "rounds must be a whole number from 1"},
      // Only what a run of the study can be: numbers past any study are refused as they are
      // read, before anything is sized by them.
      {edit(",0,18446744073709551615,", ",2147483647,18446744073709551615,"),
       "run must be a whole number from 0 to 2147483646, not \"2147483647\""},
      {edit(",0,18446744073709551615,", ",5,3,"),
       "run 5 has seed 3, so its study's first seed would be below 0"},
      {edit(",37,", ",51,"), "rounds 51 is past the round limit 50"},
      {edit(",37,", ",2147483647,"), "rounds 2147483647 is past the round limit 50"},
      {edit(",37,steady+uniform-gift", ",50,steady+uniform-gift"),
       "stopped_by steady+uniform-gift cannot have ended a run of 50 rounds with round limit 50"},
      {edit("steady+uniform-gift", "round-limit"),
       "stopped_by round-limit cannot have ended a run of 37 rounds with round limit 50"},
      {edit(",37,", ", 37,"), "rounds must be a whole number"},
      {edit("steady+uniform-gift", "halted"),
       "unknown stop rules \"halted\": use steady, round-limit, uniform-group, uniform-gift and "
       "uniform-strategy"},
      {edit("steady+uniform-gift", ""), "unknown stop rules \"\""},
      // Only the texts that a run writes: each rule once, in the order of the rules.
      {edit("steady+uniform-gift", "steady+steady"),
       "unknown stop rules \"steady+steady\": use steady, round-limit, uniform-group, "
       "uniform-gift and uniform-strategy, each at most once, in this order, joined by '+'"},
      // A rule the study did not set cannot have ended its run.
      {edit("steady+uniform-gift", "steady+uniform-strategy"),
       "stopped_by steady+uniform-strategy cannot have ended a run"},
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
      // The columns that name the study are checked like the options that set them.
      {edit("C/I_Alt,50,", "C/I,50,"), "the row names no valid study: setting start=C/I"},
      {edit("C/I_Alt,50,", "C/I_Alt,0,"), "the row names no valid study: rounds must be"},
      {edit("C/I_Alt,50,", "1:50+21:40,50,"),
       "the group counts g1..g9 add up to 100, not 90, the study's number of agents"},
      // Without mutation no strategy but those the run started with can hold agents.
      {edit("C/I_Alt,50,", "1:60+21:40,50,"),
       "s2 holds 10 agents, but the run starts with 1:60+21:40 and has no mutation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_THAT(ReadError(Header() + good + c.row),
                ::testing::StartsWith("study.csv:3: " + c.message));
  }
}

TEST(OutcomeReaderTest, AByteOrderMarkIsReadPastAndOverlongLinesAreRefused) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string header = Header();
  const std::string row = Row(0, SampleOutcome());
  // A spreadsheet's file, and that file joined after another with cat.
  EXPECT_EQ(Read(mark + header + row).size(), 1u);
  EXPECT_EQ(Read(header + row + mark + header + row).size(), 2u);

  // A sound row whose run number is padded with zeros to the bound is read; one byte more is
  // refused.
  const auto padded = [&](std::size_t length) {
    std::string line = row;  // the line end is not counted
    return line.insert(std::string("C/I_Alt,50,").size(),
                       std::string(length - row.size() + 1, '0'));
  };
  EXPECT_EQ(Read(header + padded(65536)).size(), 1u);
  EXPECT_THAT(ReadError(header + padded(65537)),
              ::testing::StartsWith("study.csv:2: the line is longer than 65536 bytes: not a row "
                                    "of a study CSV"));
  // Zero bytes without a line end, as from /dev/zero: refused at the bound.
  EXPECT_THAT(ReadError(std::string(1 << 20, '\0')),
              ::testing::StartsWith("study.csv:1: the line is longer than 65536 bytes"));
}

TEST(OutcomeReaderTest, AFileWithoutTheHeaderIsNotAStudy) {
  EXPECT_THAT(
      ReadError(Row(0, SampleOutcome())),
      HasSubstr("study.csv:1: not a study CSV: expected the header "
                "scenario,round_limit,point,agents,...,update[,beta][,sampling][,observation]"
                "[,assessment_error][,seeds,first_seed],run,seed,rounds,stopped_by,g1,...,g9,s1,"
                "...,s45 (a sampled round's ...,resident,mutant,mutants,sample,seed,p_plus,"
                "p_minus) (or an earlier release's [point,]scenario,"
                "round_limit[,SETTING...],run,...)"));
  EXPECT_THAT(ReadError("point,scenario,round_limit,colour,run\n"),
              HasSubstr("study.csv:1: not a study CSV: expected the header"));
  EXPECT_THAT(ReadError(""), HasSubstr("study.csv: empty, not a study CSV"));
  EXPECT_TRUE(Read(Header()).empty());
}

// Trajectory CSVs of every layout: today's (group counts only) is read as before, measures may
// be empty, and a field that is not what its column holds is refused with its line and column.
TEST(OutcomeReaderTest, TrajectoriesWithAndWithoutExtrasAreReadAndCheckedField) {
  const std::string groups = "0,0,0,60,0,0,0,40,0,0,0,0";  // point 0, run 0, round 0
  std::string measures = ",0,1,,0.4,150.25,,,,42.5,,,,,0.4,0.25,0,0";
  std::string strategies;
  for (int s = 1; s <= StrategyTotal; ++s) {
    strategies += s == 1 ? ",60" : s == 21 ? ",40" : ",0";
  }
  auto read = [](const std::string& text) {
    std::istringstream in(text);
    TrajectoryReader reader(in, "t.csv");
    std::vector<TrajectoryRow> rows;
    TrajectoryRow row;
    while (reader.Next(row)) rows.push_back(row);
    return rows;
  };
  const std::string old = "run,round,g1,g2,g3,g4,g5,g6,g7,g8,g9\n" + groups.substr(2) + "\n";
  ASSERT_EQ(read(old).size(), 1u);
  EXPECT_EQ(read(old)[0].Count[5], 40);
  EXPECT_EQ(read(old)[0].Extras, TrajectoryExtras{});

  const std::string header = TrajectoryHeader(true, {true, true}) + "\n";
  const std::vector<TrajectoryRow> rows = read(header + groups + measures + strategies + "\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Measures[0], 0.0);
  EXPECT_EQ(rows[0].Measures[1], 1.0);
  EXPECT_EQ(rows[0].Measures[2], std::nullopt);
  EXPECT_EQ(rows[0].Measures[4], 150.25);
  EXPECT_EQ(rows[0].Measures[16], 0.0);
  EXPECT_EQ(rows[0].StrategyCount[21], 40);

  struct Bad {
    std::string Line;
    std::string Message;
  };
  std::string shifted = strategies;
  shifted.replace(shifted.find(",40"), 3, ",39");
  shifted.replace(shifted.rfind(",0"), 2, ",1");
  const std::vector<Bad> bad = {
      {groups + measures + strategies + ",0", "expected 74 fields as the header"},
      {groups + ",0,1,x" + measures.substr(5) + strategies,
       "given_ialt must be a number or empty, not \"x\""},
      {groups + ",0,1,inf" + measures.substr(5) + strategies, "given_ialt must be a number"},
      {groups + measures + shifted, "g5 is 40 but its strategies' counts add up to 39"},
  };
  for (const Bad& b : bad) {
    try {
      read(header + b.Line + "\n");
      ADD_FAILURE() << b.Line;
    } catch (const CsvError& error) {
      EXPECT_THAT(error.what(), HasSubstr("t.csv:2: " + b.Message));
    }
  }
  EXPECT_THROW(read("run,round,g1,g2,g3,g4,g5,g6,g7,g8,g9,given_calt\n"), CsvError);
}

}  // namespace
}  // namespace zantrel::studies
