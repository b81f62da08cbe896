// A study driven in process through the library: rows into memory, resume and coverage read
// from streams, cancellation by token. No binary, no file.
#include "study_session.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "decimal_range.hpp"
#include "outcome_reader.hpp"
#include "study_error.hpp"
#include "study_summaries.hpp"
#include "sweep_table.hpp"
#include "table_text.hpp"
#include "trajectory_reader.hpp"

namespace zantrel::studies {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A sweep of two points of "C/I_Alt" with short runs.
StudyDefinition SmallSweep(std::int64_t runs, bool trajectories, TrajectoryExtras extras = {}) {
  StudyDefinition study;
  study.Sweep = true;
  study.Design.Fixed = {{"rounds", "8"}};
  study.Design.Varied = {{"benefit", {"1.5", "3"}}};
  study.Runs = runs;
  study.Trajectories = trajectories;
  study.Extras = extras;
  return study;
}

// What a session writes: its headers, then every row and trajectory line as delivered.
struct Written {
  std::string Rows;
  std::string Trajectories;
};

StudySession::Sink SinkInto(Written& written) {
  return {[&](const std::string& row) { written.Rows += row; },
          [&](const std::string& lines) { written.Trajectories += lines; }};
}

Written RunWhole(const StudyDefinition& study, std::uint64_t seed, int threads) {
  StudySession session(study);
  session.SetSeed(seed);
  Written written{session.Columns().Header() + '\n',
                  TrajectoryHeader(study.Sweep, study.Extras) + '\n'};
  session.Run(StudySession::Threads(threads), SinkInto(written));
  return written;
}

// The summaries of a whole study.
std::vector<PointSummary> StudySessionSummaries(const StudyDefinition& study, std::uint64_t seed) {
  StudySession session(study);
  session.SetSeed(seed);
  session.Run(StudySession::Threads(2), {});
  return session.Summaries();
}

// The trajectories with every choice of extras.
const std::vector<TrajectoryExtras> AllExtras = {{}, {true, false}, {false, true}, {true, true}};

TEST(StudySessionTest, AShardOfAHugeSweepSummarizesOnlyThePointsItRuns) {
  StudyDefinition study;
  study.Sweep = true;
  study.Design.Fixed = {{"rounds", "1"}};
  study.Design.Varied = {{"benefit", DecimalRange("0", "0.005", "99.995", MaxGridPoints)}};
  study.Runs = 1;
  StudySession session(study);
  EXPECT_EQ(session.JobCount(), 20'000);
  // One run, of the point in the middle: the prepared session holds no summary at all.
  session.Shard(10'001, 20'000);
  session.SetSeed(3);
  EXPECT_EQ(session.SummarizedPoints(), 0);
  Written written;
  session.Run(StudySession::Threads(1), SinkInto(written));
  EXPECT_EQ(session.SummarizedPoints(), 1);
  // scenario,round_limit,point,agents,iterations,discount,benefit,...
  EXPECT_THAT(written.Rows, StartsWith("C/I_Alt,1,10000,100,300,0.95,50,"));
  const std::vector<PointSummary> summaries = session.Summaries();
  ASSERT_EQ(summaries.size(), 20'000u);
  EXPECT_EQ(summaries[10'000].Statistics.Runs(), 1u);
  EXPECT_EQ(summaries[10'000].Settings.Benefit, 50);
  EXPECT_EQ(summaries[9'999].Statistics.Runs(), 0u);
  EXPECT_EQ(summaries[19'999].Settings.Benefit, 99.995);
}

TEST(StudySessionTest, AResumedStudyWritesTheBytesAndSummaryOfOneUninterrupted) {
  // Without extras, and with both (the costliest to check line by line).
  for (const TrajectoryExtras extras : {TrajectoryExtras{}, TrajectoryExtras{true, true}}) {
    SCOPED_TRACE(std::to_string(extras.Measures) + std::to_string(extras.StrategyCounts));
    const StudyDefinition study = SmallSweep(5, true, extras);
    const Written whole = RunWhole(study, 40, 2);
    StudySession reference(study);
    reference.SetSeed(40);
    Written unused;
    reference.Run(StudySession::Threads(1), SinkInto(unused));

    // Cut as a killed process leaves it: rows to the middle of a line, trajectories shorter still.
    struct Cut {
      std::size_t rows, trajectories;
    };
    for (const Cut cut : {Cut{whole.Rows.size() / 2, whole.Trajectories.size() / 3},
                          Cut{whole.Rows.size() / 2, whole.Trajectories.size()},
                          Cut{whole.Rows.size() - 3, whole.Trajectories.size() / 2}, Cut{0, 0}}) {
      SCOPED_TRACE(std::to_string(cut.rows) + " / " + std::to_string(cut.trajectories));
      std::istringstream rowsIn(whole.Rows.substr(0, cut.rows));
      std::istringstream trajectoriesIn(whole.Trajectories.substr(0, cut.trajectories));
      const ResumeInput trajectories{&trajectoriesIn, "t.csv"};
      StudySession session(study);
      // The seed comes from the rows when none is given.
      const ResumePoint& resumed = session.Resume({&rowsIn, "rows.csv"}, &trajectories, {});
      session.SetSeed(resumed.Seed.value_or(40));
      EXPECT_LT(session.Done(), session.Jobs().Count);

      Written written;
      written.Rows = resumed.RowsKeep ? whole.Rows.substr(0, resumed.RowsKeep)
                                      : session.Columns().Header() + '\n';
      written.Trajectories = resumed.TrajectoriesKeep
                                 ? whole.Trajectories.substr(0, resumed.TrajectoriesKeep)
                                 : TrajectoryHeader(true, extras) + '\n';
      session.Run(StudySession::Threads(2), SinkInto(written));
      EXPECT_EQ(written.Rows, whole.Rows);
      EXPECT_EQ(written.Trajectories, whole.Trajectories);
      EXPECT_EQ(session.SummaryText(), reference.SummaryText());
    }
  }
}

// Under seeds=independent every point of a grid, and every base point of a Saltelli design (its
// points paired among themselves), takes seeds of its own, S + group x 2^32 + run, named in its
// rows with S; the rows are the same for any number of threads, as shards merged, and resumed
// from a cut without the seed.
TEST(StudySessionTest, IndependentSeedsAreEachPointsOwnWhateverTheThreadsShardsAndResume) {
  StudyDefinition grid = SmallSweep(3, false);
  grid.Design.Fixed.emplace_back("iterations", "20");
  grid.Design.Varied = {{"benefit", {"1.5", "2", "3"}}};
  StudyDefinition design = SmallSweep(2, false);
  design.Design.Fixed.emplace_back("iterations", "20");
  design.Design.Varied = {{"benefit", {"1", "3"}, true}};
  design.Design.Sampling = ParseSamplingDesign("saltelli:2");
  design.Design.Sampling.Seed = 5;
  constexpr std::uint64_t Seed = 77;
  for (StudyDefinition study : {grid, design}) {
    study.Seeds = SeedRule::Independent;
    const bool saltelli = study.Design.Sampling.Kind == DesignKind::Saltelli;
    SCOPED_TRACE(saltelli ? "saltelli" : "grid");
    const Written whole = RunWhole(study, Seed, 3);
    EXPECT_EQ(RunWhole(study, Seed, 1).Rows, whole.Rows);
    std::istringstream in(whole.Rows);
    std::set<std::uint64_t> seeds;
    std::size_t rows = 0;
    ReadStudyRows(in, "rows.csv", [&](const StudyRow& row) {
      ++rows;
      ASSERT_EQ(row.IndependentFrom, Seed);
      const std::int64_t group = saltelli ? row.Point / 3 : row.Point;  // k + 2 = 3 a base
      EXPECT_EQ(row.Outcome.Seed, SeedOfRun(SeedRule::Independent, Seed, group, row.Run));
      seeds.insert(row.Outcome.Seed);
    });
    EXPECT_EQ(rows, saltelli ? 12u : 9u);
    EXPECT_EQ(seeds.size(), saltelli ? 4u : 9u);

    std::multiset<std::string> parts;
    for (const std::int64_t part : {1, 2}) {
      StudySession shard(study);
      shard.Shard(part, 2);
      shard.SetSeed(Seed);
      shard.Run(StudySession::Threads(2), {[&](const std::string& row) { parts.insert(row); }, {}});
    }
    std::multiset<std::string> all;
    std::istringstream lines(whole.Rows);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) all.insert(line + '\n');
    EXPECT_EQ(parts, all);

    std::istringstream cut(whole.Rows.substr(0, whole.Rows.size() * 2 / 3));
    StudySession resumed(study);
    const ResumePoint& point = resumed.Resume({&cut, "rows.csv"}, nullptr, {});
    ASSERT_EQ(point.Seed, Seed);
    resumed.SetSeed(*point.Seed);
    Written written{whole.Rows.substr(0, point.RowsKeep), {}};
    resumed.Run(StudySession::Threads(2), SinkInto(written));
    EXPECT_EQ(written.Rows, whole.Rows);
    EXPECT_THAT(resumed.SummaryText(), HasSubstr("seeds=independent: every point its own seeds"));
  }
  // Point 0 has the same seeds under both rules; the common rows name no rule.
  StudyDefinition common = grid;
  const Written shared = RunWhole(common, Seed, 2);
  EXPECT_EQ(shared.Rows.find("first_seed"), std::string::npos);
  EXPECT_THAT(SweepTableText(SweepTableOf(StudySessionSummaries(common, Seed))),
              HasSubstr("seeds=common: seeds 77..79 at every point"));
}

// A sweep whose table is kept in scratch streams prints the table of one held in memory, byte
// for byte, in either order: whole, as a shard (points without runs), resumed half-way, with
// values of several widths and points that differ only in a setting that varies with another.
// Interleaved, the outcomes themselves go to scratch (here a few hundred bytes at a time).
TEST(StudySessionTest, ASpooledSweepTablePrintsTheTableHeldInMemory) {
  StudyDefinition study;
  study.Sweep = true;
  study.Design.Fixed = {{"rounds", "6"}};
  study.Design.Varied = {
      {"benefit", {"1.5", "3", "12.125"}}, {"error", {"0", "0.05"}}, {"stop", {"none", "steady"}}};
  study.Runs = 3;
  struct Case {
    std::string name;
    std::optional<std::pair<int, int>> shard;
    std::size_t resumeRows;  // rows of an earlier start to resume from; 0: none
  };
  const Case cases[] = {{"whole", {}, 0}, {"a shard", std::pair{2, 5}, 0}, {"resumed", {}, 20}};
  for (const StudyOrder order : {StudyOrder::ByPoint, StudyOrder::Interleaved}) {
    study.Order = order;
    const Written whole = RunWhole(study, 7, 2);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (order == StudyOrder::ByPoint ? " by point" : " interleaved"));
      StudySession held(study);
      StudySession spooled(study);
      std::vector<std::stringstream*> scratch;
      ASSERT_TRUE(spooled.SpoolSweepTable(
          [&scratch] {
            auto stream = std::make_unique<std::stringstream>();
            scratch.push_back(stream.get());
            return std::unique_ptr<std::iostream>(std::move(stream));
          },
          300));
      for (StudySession* session : {&held, &spooled}) {
        if (c.shard) session->Shard(c.shard->first, c.shard->second);
        std::size_t keep = 0;
        for (std::size_t line = 0; line <= c.resumeRows && c.resumeRows > 0; ++line) {
          keep = whole.Rows.find('\n', keep) + 1;
        }
        std::istringstream rows(whole.Rows.substr(0, keep));
        if (keep > 0) session->Resume({&rows, "rows.csv"}, nullptr, 7);
        session->SetSeed(7);
        Written unused;
        session->Run(StudySession::Threads(2), SinkInto(unused));
      }
      // Interleaved, the outcomes have a scratch stream of their own beside the table's.
      ASSERT_EQ(scratch.size(), order == StudyOrder::ByPoint ? 1u : 2u);
      if (order == StudyOrder::Interleaved) {
        EXPECT_GT(scratch.back()->str().size(), 1000u);
      }
      std::ostringstream printed;
      spooled.WriteSummary(printed);
      EXPECT_GT(scratch.front()->str().size(), 0u);  // the table's rows went to its stream
      EXPECT_EQ(printed.str(), held.SummaryText());
      EXPECT_THAT(printed.str(),
                  StartsWith("sweep of 12 points: scenario C/I_Alt, round limit 6\n"));
    }
  }
  // A batch holds its table: nothing to spool.
  StudyDefinition batch = SmallSweep(2, false);
  batch.Sweep = false;
  batch.Design.Varied.clear();
  EXPECT_FALSE(
      StudySession(batch).SpoolSweepTable([] { return std::make_unique<std::stringstream>(); }));
}

// Interleaved, the rows go through every point's run 0, then run 1, ...; each (point, run) has the
// outcome it has point by point; a study cut short resumes to the same bytes, and its shards
// hold every run once.
TEST(StudySessionTest, AnInterleavedDesignCoversEveryPointFirstAndResumesAndShards) {
  StudyDefinition study = SmallSweep(3, true);
  study.Design.Varied = {ParseVariation("benefit=1:4"), ParseVariation("selection=1:10")};
  study.Design.Sampling = {DesignKind::LatinHypercube, 4, 5};
  const Written whole = RunWhole(study, 70, 3);
  StudyDefinition byPoint = study;
  byPoint.Order = StudyOrder::ByPoint;
  const Written ordered = RunWhole(byPoint, 70, 2);

  std::vector<std::pair<std::int64_t, std::int64_t>> places;  // point, run of each row
  std::map<std::pair<std::int64_t, std::int64_t>, std::string> outcomes[2];
  for (int k = 0; k < 2; ++k) {
    std::istringstream in(k == 0 ? whole.Rows : ordered.Rows);
    ReadStudyRows(in, "rows", [&](const StudyRow& row) {
      if (k == 0) places.emplace_back(row.Point, row.Run);
      outcomes[k][{row.Point, row.Run}] =
          std::to_string(row.Outcome.Rounds) + " " + std::to_string(row.Outcome.GroupCount[5]);
    });
  }
  ASSERT_EQ(places.size(), 12u);
  for (std::size_t k = 0; k < places.size(); ++k) {
    EXPECT_EQ(places[k],
              std::make_pair(static_cast<std::int64_t>(k % 4), static_cast<std::int64_t>(k / 4)));
  }
  EXPECT_EQ(outcomes[0], outcomes[1]);

  for (const std::size_t cut : {whole.Rows.size() / 3, whole.Rows.size() - 5}) {
    std::istringstream rowsIn(whole.Rows.substr(0, cut));
    std::istringstream trajectoriesIn(whole.Trajectories);
    const ResumeInput trajectories{&trajectoriesIn, "t.csv"};
    StudySession session(study);
    const ResumePoint& resumed = session.Resume({&rowsIn, "rows.csv"}, &trajectories, 70);
    session.SetSeed(70);
    Written written{whole.Rows.substr(0, resumed.RowsKeep),
                    whole.Trajectories.substr(0, resumed.TrajectoriesKeep)};
    session.Run(StudySession::Threads(2), SinkInto(written));
    EXPECT_EQ(written.Rows, whole.Rows);
    EXPECT_EQ(written.Trajectories, whole.Trajectories);
  }
  // Resumed in the other order, the rows are another study's.
  std::istringstream rowsIn(whole.Rows);
  StudySession other(byPoint);
  EXPECT_THROW(other.Resume({&rowsIn, "rows.csv"}, nullptr, 70), StudyError);

  std::multiset<std::string> parts;
  for (std::int64_t index = 1; index <= 5; ++index) {
    StudySession shard(study);
    shard.Shard(index, 5);
    shard.SetSeed(70);
    Written written;
    shard.Run(StudySession::Threads(2), SinkInto(written));
    std::istringstream lines(written.Rows);
    for (std::string line; std::getline(lines, line);) parts.insert(line);
  }
  std::multiset<std::string> all;
  std::istringstream lines(whole.Rows);
  std::string header;
  std::getline(lines, header);
  for (std::string line; std::getline(lines, line);) all.insert(line);
  EXPECT_EQ(parts, all);
}

// The measures and strategy counts of a study's trajectories: the same bytes on one thread or
// several, read back by the one reader as the values of each run computed on its own, and a
// study with other extras (or none) is not resumed from them.
TEST(StudySessionTest, TrajectoryExtrasAreTheSameForAnyJobsAndReadBack) {
  const TrajectoryExtras extras{true, true};
  const StudyDefinition study = SmallSweep(3, true, extras);
  const Written one = RunWhole(study, 12, 1);
  const Written two = RunWhole(study, 12, 2);
  EXPECT_EQ(one.Trajectories, two.Trajectories);
  EXPECT_EQ(one.Rows, two.Rows);

  StudySession session(study);
  std::istringstream in(one.Trajectories);
  TrajectoryReader reader(in, "t.csv");
  TrajectoryRow row;
  int rows = 0;
  int measured = 0;
  for (std::int64_t point = 0; point < 2; ++point) {
    for (std::int64_t run = 0; run < 3; ++run) {
      const RunOutcome alone = RunSeeded(
          session.Grid().At(point), 12 + static_cast<std::uint64_t>(run), nullptr, true, extras);
      for (int round = 0; round <= alone.Rounds; ++round) {
        ASSERT_TRUE(reader.Next(row)) << point << ' ' << run << ' ' << round;
        ++rows;
        EXPECT_EQ(row.Point, point);
        EXPECT_EQ(row.Run, run);
        EXPECT_EQ(row.Round, round);
        EXPECT_EQ(row.Extras, extras);
        EXPECT_EQ(row.Measures, alone.Measures[static_cast<std::size_t>(round)]);
        for (int s = 1; s <= StrategyTotal; ++s) {
          EXPECT_EQ(row.StrategyCount[s],
                    alone.StrategyTrajectory[static_cast<std::size_t>(round)][s]);
        }
        // Round 0 comes before any round: no measure; after it, the standing shares always.
        EXPECT_EQ(row.Measures.back().has_value(), round > 0);
        measured += row.Measures.back().has_value();
      }
    }
  }
  EXPECT_FALSE(reader.Next(row));
  EXPECT_GT(measured, 0);

  for (const TrajectoryExtras other : AllExtras) {
    if (other == extras) continue;
    StudySession again(SmallSweep(3, true, other));
    std::istringstream rowsIn(one.Rows);
    std::istringstream trajectoriesIn(one.Trajectories);
    const ResumeInput trajectories{&trajectoriesIn, "t.csv"};
    try {
      again.Resume({&rowsIn, "rows.csv"}, &trajectories, 12);
      ADD_FAILURE() << "resumed with other columns";
    } catch (const StudyError& error) {
      EXPECT_THAT(error.what(), HasSubstr("\"t.csv\": its trajectories were written with "
                                          "--measures and --strategy-counts, and this study "
                                          "writes them "));
    }
  }
}

TEST(StudySessionTest, ResumeRefusesAnotherStudysRowsNamingTheInputAndLine) {
  const Written other = RunWhole(SmallSweep(5, false), 40, 1);
  StudyDefinition study = SmallSweep(5, false);
  study.Design.Varied = {{"benefit", {"1.5", "2"}}};  // point 1 differs
  StudySession session(study);
  std::istringstream rowsIn(other.Rows);
  try {
    session.Resume({&rowsIn, "rows.csv"}, nullptr, 40);
    FAIL() << "another study's rows were taken";
  } catch (const StudyError& error) {
    EXPECT_THAT(error.what(), StartsWith("cannot resume from \"rows.csv\": line 7 names another"));
  }
  // Rows of a larger seed are refused too, with the seed named.
  StudySession again(SmallSweep(5, false));
  std::istringstream sameRows(other.Rows);
  EXPECT_THROW(again.Resume({&sameRows, "rows.csv"}, nullptr, 41), StudyError);
}

// Shards read in any order, held in memory or a few hundred bytes at a time with the rest in
// scratch, summarize as the whole study, and the parts missing or doubled are told alike.
TEST(StudySessionTest, CoverageOfShardsReadFromStreams) {
  for (const auto& [order, memory] : {std::pair{StudyOrder::ByPoint, DefaultSorterMemory},
                                      {StudyOrder::Interleaved, DefaultSorterMemory},
                                      {StudyOrder::ByPoint, std::size_t{400}},
                                      {StudyOrder::Interleaved, std::size_t{400}}}) {
    SCOPED_TRACE((order == StudyOrder::ByPoint ? "by point, memory " : "interleaved, memory ") +
                 std::to_string(memory));
    StudyDefinition study = SmallSweep(12, false);  // parts of more runs than examples named
    study.Order = order;
    std::vector<std::string> parts;
    for (int part = 1; part <= 3; ++part) {
      StudySession session(study);
      session.Shard(part, 3);
      session.SetSeed(7);
      Written written{session.Columns().Header() + '\n', {}};
      session.Run(StudySession::Threads(2), SinkInto(written));
      parts.push_back(written.Rows);
    }
    const auto summarize = [&](const std::vector<int>& which) {
      StudySummaries summaries([] { return std::make_unique<std::stringstream>(); }, memory);
      for (const int k : which) {
        std::istringstream in(parts[static_cast<std::size_t>(k)]);
        const std::string name = "part-" + std::to_string(k + 1) + ".csv";
        ReadStudyRows(in, name, [&](const StudyRow& row) { summaries.Add(name, row); });
      }
      return summaries;
    };
    // The parts in any order summarize as the whole study run at once.
    StudySession whole(study);
    whole.SetSeed(7);
    whole.Run(StudySession::Threads(1), {});
    EXPECT_TRUE(summarize({0, 1, 2}).CoverageProblems().empty());
    EXPECT_EQ(summarize({2, 0, 1}).Table(), whole.SummaryText());

    const std::vector<std::string> missing = summarize({0, 2}).CoverageProblems();
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_THAT(missing[0], HasSubstr("misses 8 of its 24 runs"));
    EXPECT_THAT(missing[0], HasSubstr("--shard 2/3"));
    const std::vector<std::string> doubled = summarize({0, 1, 1, 2}).CoverageProblems();
    ASSERT_EQ(doubled.size(), 1u);
    EXPECT_THAT(doubled[0], HasSubstr("more than once"));
    EXPECT_THAT(doubled[0], HasSubstr("first in \"part-2.csv\""));
  }
}

TEST(StudySessionTest, ACancelledStudyKeepsTheRowsDeliveredInOrder) {
  const StudyDefinition study = SmallSweep(40, false);
  const Written whole = RunWhole(study, 3, 2);
  StudySession session(study);
  session.SetSeed(3);
  CancelToken cancel;
  Written written{session.Columns().Header() + '\n', {}};
  int rows = 0;
  StudySession::Sink sink{[&](const std::string& row) {
                            written.Rows += row;
                            if (++rows == 5) cancel.Request();
                          },
                          {}};
  EXPECT_THROW(session.Run(StudySession::Threads(2), sink, {}, &cancel), StudyCancelled);
  EXPECT_GE(session.Delivered(), 5);
  EXPECT_LT(session.Delivered(), session.JobCount());
  EXPECT_EQ(written.Rows, whole.Rows.substr(0, written.Rows.size()));
  EXPECT_EQ(written.Rows.back(), '\n');
}

TEST(StudySessionTest, SessionsOnSeparateThreadsDoNotDisturbEachOther) {
  const StudyDefinition study = SmallSweep(6, true);
  const Written alone = RunWhole(study, 11, 1);
  Written first, second;
  std::thread a([&] { first = RunWhole(study, 11, 2); });
  std::thread b([&] { second = RunWhole(study, 11, 2); });
  a.join();
  b.join();
  EXPECT_EQ(first.Rows, alone.Rows);
  EXPECT_EQ(second.Rows, alone.Rows);
  EXPECT_EQ(second.Trajectories, alone.Trajectories);
}

}  // namespace
}  // namespace zantrel::studies
