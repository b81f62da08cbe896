// The numbers that go into a figure's series, from small study and trajectory CSVs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "arguments.hpp"
#include "cli_process.hpp"
#include "figure_layout.hpp"
#include "input_files.hpp"
#include "outcome_row.hpp"
#include "plot_data.hpp"
#include "study_summaries.hpp"
#include "sweep_figure.hpp"
#include "sweep_grid.hpp"

namespace zantrel::cli::testing {
namespace {

// The figure of the files that `request` names, read as plot reads them.
figure::StudyFigure FigureOf(const PlotRequest& request,
                             std::vector<std::string>* problems = nullptr) {
  // Each call makes its own InputFiles, so whatever it holds ends with the call. The tests below
  // rewrite files under the same names and then ask for another figure.
  InputFiles inputs;
  return StudyFigureOf(request, inputs, problems);
}

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Group counts g1..g9 of a run of the scenario "C_Alt" (100 agents).
using Counts = std::array<int, GroupTotal>;

// A run as the study CSVs hold it: its group counts, each group's agents in its first strategy,
// after every round from 0 (the start) to the last.
struct StudyRun {
  std::uint64_t Seed;
  // Bits of the stop rules, or-ed together: a run ended by two rules carries both.
  unsigned Stop;
  // Must hold at least the start, because OutcomeOf takes the size minus one and calls back().
  std::vector<Counts> Rounds;  // [0] the start, back() the end
};

// Turns the short form into the outcome that the CSV writers take. The final counts are derived
// from the last round and the strategy counts from the final counts, so the three agree, as the
// readers demand.
RunOutcome OutcomeOf(const StudyRun& run) {
  RunOutcome outcome;
  outcome.Seed = run.Seed;
  // Entry 0 is the start and no round played, so three entries make 2 rounds.
  outcome.Rounds = static_cast<int>(run.Rounds.size()) - 1;
  outcome.StopRules = run.Stop;
  for (const Counts& counts : run.Rounds) {
    OneBased<AgentTally, GroupTotal> row{};
    // Counts is indexed from 0 and the outcome's row from 1, hence g - 1.
    for (int g = 1; g <= GroupTotal; ++g) row[g] = static_cast<AgentTally>(counts[g - 1]);
    outcome.Trajectory.push_back(row);
  }
  outcome.GroupCount = outcome.Trajectory.back();
  // A group has five strategies in a row, and 5g - 4 is the first of them: g1 gives s1, g5 gives
  // s21, g9 gives s41. With all the agents there, the sum over a group's five strategies equals
  // its group count.
  for (int g = 1; g <= GroupTotal; ++g) outcome.StrategyCount[5 * g - 4] = outcome.GroupCount[g];
  return outcome;
}

// Writes a study CSV and its trajectory CSV: a point per settings, each with its runs; a sweep
// when settings are varied. In the common layout, or in the older one that tells batches and
// sweeps apart by their columns.
struct Study {
  std::vector<ModelSettings> Points;
  std::vector<std::string> Varied;
  std::vector<std::vector<StudyRun>> Runs;  // per point
  bool Older = false;

  void Write(const fs::path& csv, const fs::path& trajectories) const {
    const bool sweep = !Varied.empty();
    const StudyColumns columns = Older ? OlderColumnsFor(Points, sweep, Varied) : StudyColumns{};
    std::string rows = columns.Header() + '\n';
    std::string rounds = TrajectoryHeader(sweep) + '\n';
    for (std::size_t p = 0; p < Points.size(); ++p) {
      for (std::size_t r = 0; r < Runs[p].size(); ++r) {
        const RunOutcome outcome = OutcomeOf(Runs[p][r]);
        const auto point = static_cast<std::int64_t>(p);
        rows += columns.Row(point, Points[p], static_cast<std::int64_t>(r), outcome);
        rounds += TrajectoryRows(sweep, point, static_cast<std::int64_t>(r), outcome);
      }
    }
    WriteText(csv, rows);
    WriteText(trajectories, rounds);
  }
};

// Puts the scenario first, so that a test names just the settings it is about.
ModelSettings Settings(const std::vector<SettingAssignment>& assignments) {
  std::vector<SettingAssignment> all = {{"scenario", "C_Alt"}};
  all.insert(all.end(), assignments.begin(), assignments.end());
  return SettingsOf(all);
}

// Looks a series up by its group number, because groups without agents have no series and the
// index therefore differs: with g1 and g5 drawn, g5 is at index 1. The result refers into
// `series`, which must outlive it. A missing group throws, which fails the test with the number in
// the message.
const figure::GroupSeries& SeriesOf(const std::vector<figure::GroupSeries>& series, int group) {
  for (const figure::GroupSeries& s : series) {
    if (s.Group == group) return s;
  }
  throw std::logic_error("no series for group " + std::to_string(group));
}

// Keeps the order of the series, so comparing the result with ElementsAre checks the order as well
// as the groups.
std::vector<int> GroupsOf(const std::vector<figure::GroupSeries>& series) {
  std::vector<int> groups;
  for (const figure::GroupSeries& s : series) groups.push_back(s.Group);
  return groups;
}

// Three runs that end after 2, 1 and 3 rounds, the last at the round limit; only NonCoop (g1)
// and C_Alt 10.0 (g5) have agents.
Study ThreeRuns() {
  Study study;
  // The limit equals the length of the longest run below, which is the one that stops by
  // StopRoundLimit.
  study.Points = {Settings({{"rounds", "3"}})};
  // The outer list has one entry, the single point of a batch. In each round the counts add up to
  // 100 agents, as the readers require.
  study.Runs = {{
      {7, StopUniformGift, {{60, 0, 0, 0, 40}, {70, 0, 0, 0, 30}, {100, 0, 0, 0, 0}}},
      {8, StopUniformGroup | StopUniformGift, {{60, 0, 0, 0, 40}, {0, 0, 0, 0, 100}}},
      {9,
       StopRoundLimit,
       {{60, 0, 0, 0, 40}, {50, 0, 0, 0, 50}, {40, 0, 0, 0, 60}, {30, 0, 0, 0, 70}}},
  }};
  return study;
}

// Runs of different lengths share one axis here: a stopped run keeps counting in the means and
// percentiles with its last counts, while Going tells how many runs really played each round.
TEST(PlotDataTest, BatchRoundsCarryStoppedRunsForwardAndCountRunsStillGoing) {
  const ScratchDir dir;
  ThreeRuns().Write(dir / "study.csv", dir / "rounds.csv");
  PlotRequest request;
  request.StudyPaths = {(dir / "study.csv").string()};
  request.TrajectoriesPath = (dir / "rounds.csv").string();
  const figure::StudyFigure figure = FigureOf(request);

  ASSERT_EQ(figure.Type, figure::Kind::Batch);
  // The panel is dereferenced on the next line, so its absence has to end the test here.
  ASSERT_TRUE(figure.Batch.Trajectories);
  const figure::TrajectoryPanel& panel = *figure.Batch.Trajectories;
  EXPECT_THAT(panel.Rounds, ElementsAre(0, 1, 2, 3));
  // Round 0 all three; round 1 all three ran it; round 2 runs 0 and 2; round 3 run 2 alone.
  EXPECT_THAT(panel.Going, ElementsAre(3, 3, 2, 1));
  EXPECT_THAT(GroupsOf(panel.Groups), ElementsAre(1, 5));
  const figure::GroupSeries& nonCoop = SeriesOf(panel.Groups, 1);
  // Round 2: 100 (run 0), 0 (run 1, carried from round 1), 40; round 3: 100, 0, 30.
  EXPECT_THAT(nonCoop.Mean, ElementsAre(60, 40, 140.0 / 3, 130.0 / 3));
  // Of three runs the 5th percentile is the smallest and the 95th the largest (nearest rank).
  EXPECT_THAT(nonCoop.Low, ElementsAre(60, 0, 0, 0));
  // In round 1 the runs have 70, 0 and 50. From round 2 on the largest is run 0's final 100,
  // carried forward into round 3, which that run did not play.
  EXPECT_THAT(nonCoop.High, ElementsAre(60, 70, 100, 100));
  const figure::GroupSeries& cAlt10 = SeriesOf(panel.Groups, 5);
  // With two groups present, each mean is 100 less NonCoop's: 100 - 140/3 = 160/3 and 100 - 130/3
  // = 170/3.
  EXPECT_THAT(cAlt10.Mean, ElementsAre(40, 60, 160.0 / 3, 170.0 / 3));

  // The final counts: 100, 0, 30 for NonCoop.
  ASSERT_EQ(figure.Batch.Finals.size(), 2u);
  // By nearest rank over the sorted finals 0, 30, 100, the quartiles take ranks 1, 2 and 3: 25% of
  // 3 is 0.75, rounded up to 1; 50% is 1.5, up to 2; 75% is 2.25, up to 3. Each value is thus one
  // that a run had, with no interpolation.
  const figure::GroupBox& box = figure.Batch.Finals[0];
  EXPECT_EQ(box.Name, "NonCoop");
  EXPECT_EQ(box.Low, 0);
  EXPECT_EQ(box.LowerQuartile, 0);
  EXPECT_EQ(box.Median, 30);
  EXPECT_EQ(box.UpperQuartile, 100);
  EXPECT_EQ(box.High, 100);

  // Stop rules in % of runs, a run ended by two counting for both.
  std::vector<double> stopped;
  for (const figure::Bar& bar : figure.Batch.StoppedBy) stopped.push_back(bar.Value);
  // The bars follow the order of the rules: steady, round-limit, uniform-group, uniform-gift. Run
  // 1 counts for the last two, so the bars add up to 133.3% and not to 100%.
  EXPECT_THAT(stopped, ElementsAre(0, 100.0 / 3, 100.0 / 3, 200.0 / 3));
  std::vector<std::string> labels;
  std::vector<double> runs;
  for (const figure::Bar& bar : figure.Batch.RoundsRun) {
    labels.push_back(bar.Label);
    runs.push_back(bar.Value);
  }
  EXPECT_THAT(labels, ElementsAre("1", "2", "3"));
  EXPECT_THAT(runs, ElementsAre(1, 1, 1));

  EXPECT_THAT(figure.Title, HasSubstr("scenario C_Alt, round limit 3"));
  EXPECT_THAT(figure.Title, HasSubstr("3 runs, seeds 7..9"));
  EXPECT_THAT(figure.Caption, HasSubstr("keeps its final counts"));
  EXPECT_THAT(figure.Caption, HasSubstr("Not shown: C_Alt 2.5, C_Alt 5.0, C_Alt 7.5, I_Alt 2.5"));
}

// A measure of the trajectories over the rounds: at each round the mean and the nearest-rank
// 5th and 95th percentiles of the runs that ran it (round 0 has no value). Names that are no
// column, or columns the file lacks, are refused with what to do.
TEST(PlotDataTest, AMeasureIsDrawnOverTheRoundsOfTheRunsThatRanThem) {
  const ScratchDir dir;
  const Study study = ThreeRuns();
  const std::vector<std::vector<double>> given = {{0.2, 0.4}, {0.6}, {0.1, 0.3, 0.5}};
  const StudyColumns columns{};
  const TrajectoryExtras extras{true, false};
  std::string rows = columns.Header() + '\n';
  std::string rounds = TrajectoryHeader(false, extras) + '\n';
  for (std::size_t r = 0; r < given.size(); ++r) {
    RunOutcome outcome = OutcomeOf(study.Runs[0][r]);
    outcome.Measures.resize(outcome.Trajectory.size());
    for (std::size_t round = 1; round < outcome.Measures.size(); ++round) {
      outcome.Measures[round][3] = given[r][round - 1];  // given_total
    }
    const auto run = static_cast<std::int64_t>(r);
    rows += columns.Row(0, study.Points[0], run, outcome);
    rounds += TrajectoryRows(false, -1, run, outcome, extras);
  }
  WriteText(dir / "study.csv", rows);
  WriteText(dir / "rounds.csv", rounds);
  PlotRequest request;
  request.StudyPaths = {(dir / "study.csv").string()};
  request.TrajectoriesPath = (dir / "rounds.csv").string();
  request.Measure = "given_total";
  const figure::StudyFigure figure = FigureOf(request);
  ASSERT_TRUE(figure.Batch.Measure);
  const figure::MeasurePanel& panel = *figure.Batch.Measure;
  ASSERT_EQ(panel.Lines.size(), 1u);
  const figure::MeasureLine& line = panel.Lines[0];
  EXPECT_EQ(line.Name, "given_total");
  EXPECT_THAT(line.X, ElementsAre(1, 2, 3));
  EXPECT_THAT(line.Mean, ElementsAre((0.2 + 0.6 + 0.1) / 3, (0.4 + 0.3) / 2, 0.5));
  EXPECT_THAT(line.Low, ElementsAre(0.1, 0.3, 0.5));
  EXPECT_THAT(line.High, ElementsAre(0.6, 0.4, 0.5));
  EXPECT_EQ(panel.Bottom, 0);
  EXPECT_GT(panel.Top, 0.6);  // the largest value stays clear of the border
  EXPECT_THAT(figure.Caption, HasSubstr("given_total: each round counts the runs that ran it"));

  struct Refused {
    std::string Measure;
    bool Trajectories;
    std::string Message;
  };
  const std::vector<Refused> refused = {
      {"given", true, "unknown measure \"given\": use one of given_noncoop, given_calt,"},
      {"s46", true, "standing_4, or s1..s45"},
      {"s021", true, "unknown measure \"s021\""},
      {"s21", true,
       "rounds.csv:2: has no column s21: write the trajectories with --strategy-counts"},
      {"standing_1", false, "--measure draws a column of the trajectories: give --trajectories"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.Measure);
    PlotRequest bad = request;
    bad.Measure = r.Measure;
    if (!r.Trajectories) bad.TrajectoriesPath.clear();
    try {
      FigureOf(bad);
      ADD_FAILURE() << "drawn";
    } catch (const StudyError& error) {
      EXPECT_THAT(error.what(), HasSubstr(r.Message));
    }
  }
}

TEST(PlotDataTest, PartsOfAStudyMissingOrGivenTwiceAreReported) {
  const ScratchDir dir;
  ThreeRuns().Write(dir / "study.csv", dir / "rounds.csv");
  PlotRequest request;
  std::vector<std::string> problems;
  request.StudyPaths = {(dir / "study.csv").string()};
  FigureOf(request, &problems);
  EXPECT_THAT(problems, ::testing::IsEmpty());

  // The same file named twice holds each of its three runs twice. This is reported through
  // `problems` while the figure is still made, not thrown as an error.
  request.StudyPaths.push_back((dir / "study.csv").string());
  // The vector is not cleared between the calls; the size checked next counts on the first call
  // having left it empty.
  FigureOf(request, &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_THAT(problems[0], HasSubstr("has 3 runs more than once"));
}

TEST(PlotDataTest, SweepOfOneSettingGivesMeansBandsAndSharesWonPerValue) {
  Study study;
  study.Varied = {"benefit"};
  // Listed out of order: the x axis sorts the values by number.
  study.Points = {Settings({{"benefit", "3"}, {"rounds", "1"}}),
                  Settings({{"benefit", "1.5"}, {"rounds", "1"}})};
  constexpr unsigned Uniform = StopUniformGift | StopRoundLimit;
  study.Runs = {
      {{1, Uniform, {{60, 0, 0, 0, 40}, {0, 0, 0, 0, 100}}},
       {2, StopRoundLimit, {{60, 0, 0, 0, 40}, {50, 0, 0, 0, 50}}}},  // a tie: won by both
      {{1, Uniform, {{60, 0, 0, 0, 40}, {100, 0, 0, 0, 0}}},
       {2, StopRoundLimit, {{60, 0, 0, 0, 40}, {80, 0, 0, 0, 20}}}},
  };
  const ScratchDir dir;
  study.Write(dir / "sweep.csv", dir / "rounds.csv");
  PlotRequest request;
  request.StudyPaths = {(dir / "sweep.csv").string()};
  const figure::StudyFigure figure = FigureOf(request);

  ASSERT_EQ(figure.Type, figure::Kind::Sweep);
  EXPECT_EQ(figure.XName, "benefit");
  EXPECT_FALSE(figure.CategoricalX);
  EXPECT_THAT(figure.XLabels, ElementsAre("1.5", "3"));
  ASSERT_EQ(figure.Panels.size(), 1u);
  const figure::SweepPanel& panel = figure.Panels[0];
  EXPECT_THAT(panel.X, ElementsAre(1.5, 3));
  const figure::GroupSeries& nonCoop = SeriesOf(panel.Counts, 1);
  EXPECT_THAT(nonCoop.Mean, ElementsAre(90, 25));
  EXPECT_THAT(nonCoop.Low, ElementsAre(80, 0));
  EXPECT_THAT(nonCoop.High, ElementsAre(100, 50));
  EXPECT_THAT(SeriesOf(panel.Won, 1).Mean, ElementsAre(100, 50));
  EXPECT_THAT(SeriesOf(panel.Won, 5).Mean, ElementsAre(0, 100));
  EXPECT_THAT(figure.Title, HasSubstr("sweep of 2 points over benefit (2 values)"));
  EXPECT_THAT(figure.Title, HasSubstr("2 runs per point, seeds 1..2 at every point"));
  EXPECT_EQ(figure.Ranges, "varied: benefit 1.5 to 3 (2 values)");
}

// Two varied settings: small multiples per value of the second, or a heat map; a missing point
// leaves a gap.
TEST(PlotDataTest, SweepOfTwoSettingsGivesPanelsOrAHeatMapOfShareWon) {
  Study study;
  study.Varied = {"benefit", "selection"};
  const std::vector<StudyRun> wonByNonCoop = {
      {1, StopUniformGift, {{60, 0, 0, 0, 40}, {100, 0, 0, 0, 0}}}};
  const std::vector<StudyRun> split = {
      {1, StopUniformGift, {{60, 0, 0, 0, 40}, {100, 0, 0, 0, 0}}},
      {2, StopUniformGift, {{60, 0, 0, 0, 40}, {0, 0, 0, 0, 100}}}};
  // Grid order: benefit varies slower. The point benefit=3, selection=10 is missing.
  study.Points = {Settings({{"benefit", "2"}, {"selection", "5"}}),
                  Settings({{"benefit", "2"}, {"selection", "10"}}),
                  Settings({{"benefit", "3"}, {"selection", "5"}})};
  // One entry per point: the first has a single run and the others two, so the shares won are
  // 100%, 50% and 50%.
  study.Runs = {wonByNonCoop, split, split};
  const ScratchDir dir;
  study.Write(dir / "sweep.csv", dir / "rounds.csv");
  PlotRequest request;
  request.StudyPaths = {(dir / "sweep.csv").string()};

  const figure::StudyFigure panels = FigureOf(request);
  ASSERT_EQ(panels.Type, figure::Kind::Sweep);
  EXPECT_EQ(panels.XName, "benefit");
  // The first varied setting goes on the x axis and each value of the second gets a panel.
  ASSERT_EQ(panels.Panels.size(), 2u);
  EXPECT_EQ(panels.Panels[0].Title, "selection=5");
  EXPECT_THAT(panels.Panels[0].X, ElementsAre(2, 3));
  EXPECT_THAT(SeriesOf(panels.Panels[0].Won, 1).Mean, ElementsAre(100, 50));
  EXPECT_EQ(panels.Panels[1].Title, "selection=10");
  // The missing point is left out of this panel's x values, not filled with a number; the heat map
  // below has a fixed grid and marks the same gap with NaN.
  EXPECT_THAT(panels.Panels[1].X, ElementsAre(2));
  EXPECT_THAT(SeriesOf(panels.Panels[1].Counts, 5).Mean, ElementsAre(50));

  request.HeatMapGroup = ParseGroup("NonCoop");
  const figure::StudyFigure heat = FigureOf(request);
  ASSERT_EQ(heat.Type, figure::Kind::HeatMap);
  EXPECT_EQ(heat.Heat.Group, 1);
  EXPECT_THAT(heat.Heat.XLabels, ElementsAre("2", "3"));
  EXPECT_EQ(heat.Heat.YName, "selection");
  EXPECT_THAT(heat.Heat.YLabels, ElementsAre("5", "10"));
  ASSERT_EQ(heat.Heat.Share.size(), 2u);
  // The outer index is the y value (selection), the inner one the x value (benefit).
  EXPECT_THAT(heat.Heat.Share[0], ElementsAre(100, 50));
  // This row is checked cell by cell because NaN is not equal to itself, so ElementsAre could not
  // match it.
  EXPECT_EQ(heat.Heat.Share[1][0], 50);
  EXPECT_TRUE(std::isnan(heat.Heat.Share[1][1]));

  // --where fixes one setting: a sweep of one, or with both fixed the figure of a single point.
  request.HeatMapGroup.reset();
  request.Where = {{"selection", "5"}};
  const figure::StudyFigure one = FigureOf(request);
  EXPECT_EQ(one.Type, figure::Kind::Sweep);
  EXPECT_EQ(one.Panels.size(), 1u);
  EXPECT_THAT(one.Title, HasSubstr("where selection=5"));
  // The study was written with benefit 3, and "3.0" still finds the point: the values are matched
  // as numbers, not as text.
  request.Where = {{"selection", "5"}, {"benefit", "3.0"}};
  // The file holds the rounds of all three points, so the figure must pick those of the chosen
  // one: its two runs end with 100 and 0, which gives the mean 50 after the start's 60.
  request.TrajectoriesPath = (dir / "rounds.csv").string();
  const figure::StudyFigure point = FigureOf(request);
  EXPECT_EQ(point.Type, figure::Kind::Batch);
  ASSERT_TRUE(point.Batch.Trajectories);
  EXPECT_THAT(SeriesOf(point.Batch.Trajectories->Groups, 1).Mean, ElementsAre(60, 50));
}

// A design's points each have values of their own: a setting of more values than a figure draws
// one by one is drawn in ranges of equal width, so that the figure keeps its size whatever the
// number of points (once a panel per value, a 1,900 x 102,530 pixel PNG for 800 points); points
// of one value or range are pooled, not one of them drawn for all.
TEST(PlotDataTest, ADesignIsDrawnInRangesAndPointsOfOnePlacePooled) {
  const int points = 600;
  Study study;
  study.Varied = {"benefit", "error"};
  std::vector<std::pair<double, double>> values;  // benefit, error of each point
  std::vector<bool> wonByNonCoop;
  for (int p = 0; p < points; ++p) {
    // benefit 1..2.198 and error 0..0.2: every point has values of its own.
    const std::string benefit = DecimalText(1 + 0.002 * p);
    const std::string error = DecimalText(0.2 * ((p * 7) % points) / points);
    study.Points.push_back(Settings({{"benefit", benefit}, {"error", error}}));
    values.emplace_back(std::stod(benefit), std::stod(error));
    wonByNonCoop.push_back(p % 3 == 0 || p % 7 == 0);
    const int noncoop = wonByNonCoop.back() ? 100 : 0;
    study.Runs.push_back({{static_cast<std::uint64_t>(p),
                           StopUniformGift,
                           {{60, 0, 0, 0, 40}, {noncoop, 0, 0, 0, 100 - noncoop}}}});
  }
  const ScratchDir dir;
  study.Write(dir / "design.csv", dir / "rounds.csv");
  PlotRequest request;
  request.StudyPaths = {(dir / "design.csv").string()};
  const figure::StudyFigure panels = FigureOf(request);
  ASSERT_EQ(panels.Type, figure::Kind::Sweep);
  EXPECT_THAT(panels.Title, HasSubstr("benefit (more than 251 values, in 50 ranges) and error "
                                      "(more than 251 values, in 5 ranges)"));
  ASSERT_EQ(panels.Panels.size(), PanelRanges);
  EXPECT_EQ(panels.Panels[0].Title, "error 0.00..0.04");
  EXPECT_LE(figure::DefaultFigureSize(panels).Height, 1000);
  for (const figure::SweepPanel& panel : panels.Panels) {
    EXPECT_LE(panel.X.size(), AxisRanges);
    EXPECT_FALSE(panel.X.empty());
  }

  // The heat map's cells: each the share won of the runs of all its points.
  request.HeatMapGroup = ParseGroup("NonCoop");
  const figure::StudyFigure heat = FigureOf(request);
  ASSERT_EQ(heat.Heat.Share.size(), HeatRanges);
  ASSERT_EQ(heat.Heat.XLabels.size(), HeatRanges);
  const auto range = [](double value, double low, double high) {
    const double width = (high - low) / HeatRanges;
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::floor((value - low) / width)), 0,
                                   HeatRanges - 1);
  };
  std::vector<std::vector<std::pair<int, int>>> expected(
      HeatRanges, std::vector<std::pair<int, int>>(HeatRanges));  // runs, won
  const double lastError = 0.2 * (points - 1) / points;
  for (int p = 0; p < points; ++p) {
    auto& cell = expected[range(values[p].second, 0, lastError)]
                         [range(values[p].first, 1, 1 + 0.002 * (points - 1))];
    ++cell.first;
    cell.second += wonByNonCoop[p];
  }
  for (std::size_t y = 0; y < HeatRanges; ++y) {
    for (std::size_t x = 0; x < HeatRanges; ++x) {
      const auto [runs, won] = expected[y][x];
      if (runs == 0) {
        EXPECT_TRUE(std::isnan(heat.Heat.Share[y][x])) << y << " " << x;
      } else {
        EXPECT_DOUBLE_EQ(heat.Heat.Share[y][x], 100.0 * won / runs) << y << " " << x;
      }
    }
  }
  request.HeatMapGroup.reset();

  // A whole-number setting drawn alike at many points: each of its values is one place, all of
  // that value's points pooled there.
  Study alike;
  alike.Varied = {"selection"};
  std::map<int, std::pair<int, int>> byValue;  // selection -> runs, runs NonCoop won
  for (int p = 0; p < 30; ++p) {
    const int selection = 1 + p % 3;
    alike.Points.push_back(Settings({{"selection", std::to_string(selection)}}));
    const bool won = p % 4 == 0;
    alike.Runs.push_back({{static_cast<std::uint64_t>(p),
                           StopUniformGift,
                           {{60, 0, 0, 0, 40}, {won ? 100 : 0, 0, 0, 0, won ? 0 : 100}}}});
    ++byValue[selection].first;
    byValue[selection].second += won;
  }
  alike.Write(dir / "alike.csv", dir / "rounds.csv");
  request.StudyPaths = {(dir / "alike.csv").string()};
  const figure::StudyFigure pooled = FigureOf(request);
  ASSERT_EQ(pooled.Panels.size(), 1u);
  EXPECT_THAT(pooled.Panels[0].X, ElementsAre(1, 2, 3));
  std::vector<double> shares;
  for (const auto& [selection, counts] : byValue) {
    shares.push_back(100.0 * counts.second / counts.first);
  }
  EXPECT_EQ(SeriesOf(pooled.Panels[0].Won, 1).Mean, shares);
}

// Three interleaved shards that together hold seeds 1..200: the figure names the seeds as the
// summary does, as the one range they make.
// A sweep of three settings cannot be drawn; the refusal names them in the order the sweep
// varies them (slowest first, as --vary gave them), whatever order the columns have.
// Sampled rounds have a point for every count of mutants of every pair: three strategies among
// 700 agents make 2,097 points, more than an invasion study of runs can have, and their figure
// still needs every one of them.
TEST(PlotDataTest, SampledRoundsOfManyPointsAreDrawnAsTheirDiagram) {
  const ScratchDir dir;
  const CliResult made =
      RunCli(dir,
             "invasion --strategies 1,21,41 --rounds-per-mix 1 --set agents=700 --set "
             "iterations=1 --set update=moran --seed 3 --jobs 2 --output rounds.csv");
  ASSERT_EQ(made.exitCode, 0) << made.err;
  PlotRequest request;
  request.StudyPaths = {(dir / "rounds.csv").string()};
  const figure::StudyFigure figure = FigureOf(request);
  EXPECT_EQ(figure.Type, figure::Kind::Invasion);
  EXPECT_THAT(figure.Title, HasSubstr("among 700 agents"));
  EXPECT_THAT(figure.Title, HasSubstr("2097 sampled rounds"));
  EXPECT_EQ(figure.Invasion.Strategies.size(), 3u);
  EXPECT_TRUE(figure.Invasion.Stationary) << figure.Invasion.StationaryNote;
}

TEST(PlotDataTest, ThreeVariedSettingsAreNamedInTheOrderTheyVary) {
  const std::vector<std::vector<std::string>> orders = {{"mutation", "selection", "benefit"},
                                                        {"benefit", "mutation", "selection"}};
  const std::map<std::string, std::vector<std::string>> values = {
      {"benefit", {"2", "3"}}, {"selection", {"5", "10"}}, {"mutation", {"0", "0.1"}}};
  for (const std::vector<std::string>& order : orders) {
    SCOPED_TRACE(order[0]);
    Study study;
    study.Varied = order;
    for (int point = 0; point < 8; ++point) {
      std::vector<SettingAssignment> assignments;
      for (int k = 0; k < 3; ++k) {
        assignments.emplace_back(
            order[static_cast<std::size_t>(k)],
            values.at(order[static_cast<std::size_t>(k)])[(point >> (2 - k)) & 1]);
      }
      study.Points.push_back(Settings(assignments));
      study.Runs.push_back({{1, StopUniformGift, {{60, 0, 0, 0, 40}, {100, 0, 0, 0, 0}}}});
    }
    const ScratchDir dir;
    study.Write(dir / "sweep.csv", dir / "rounds.csv");
    PlotRequest request;
    request.StudyPaths = {(dir / "sweep.csv").string()};
    try {
      FigureOf(request);
      ADD_FAILURE() << "a sweep of three settings was drawn";
    } catch (const StudyError& error) {
      EXPECT_THAT(error.what(),
                  HasSubstr("the sweep varies 3 settings: " + order[0] + " (2 values), " +
                            order[1] + " (2 values), " + order[2] + " (2 values); "));
      EXPECT_THAT(error.what(),
                  HasSubstr("such as --where " + order[0] + "=" + values.at(order[0]).front()));
    }
  }
}

TEST(PlotDataTest, ShardsThatMakeOneRangeOfSeedsAreNamedAsThatRange) {
  const ScratchDir dir;
  const ModelSettings settings = Settings({});
  const StudyColumns columns;
  const StudyRun run{0, StopUniformGift, {{60, 0, 0, 0, 40}, {100, 0, 0, 0, 0}}};
  PlotRequest request;
  StudySummaries summaries;
  for (int shard = 0; shard < 3; ++shard) {
    std::string rows = columns.Header() + '\n';
    for (int r = shard; r < 200; r += 3) {
      StudyRun seeded = run;
      seeded.Seed = 1 + static_cast<std::uint64_t>(r);
      rows += columns.Row(0, settings, r, OutcomeOf(seeded));
    }
    const fs::path csv = dir / ("shard-" + std::to_string(shard) + ".csv");
    WriteText(csv, rows);
    request.StudyPaths.push_back(csv.string());
    std::istringstream in(rows);
    ReadStudyRows(in, csv.string(), [&](const StudyRow& row) { summaries.Add(csv.string(), row); });
  }
  std::vector<std::string> problems;
  const figure::StudyFigure figure = FigureOf(request, &problems);
  EXPECT_THAT(problems, ::testing::IsEmpty());
  EXPECT_THAT(figure.Title, ::testing::EndsWith(" · 200 runs, seeds 1..200"));
  EXPECT_THAT(summaries.Table(), HasSubstr("\nruns: 200 (seeds 1..200)\n"));
}

TEST(PlotDataTest, GroupsAreNamedAsInTheSummaries) {
  EXPECT_EQ(ParseGroup("NonCoop"), 1);
  EXPECT_EQ(ParseGroup("C_Alt 7.5"), 4);
  EXPECT_EQ(ParseGroup("I_Alt 10.0"), 9);
  EXPECT_EQ(ParseGroup("g6"), 6);
  // "C_Alt" without its level could be any of four groups, g0 and g10 lie just outside g1..g9, and
  // "nonCoop" shows that case matters.
  for (const char* bad : {"", "C_Alt", "g0", "g10", "nonCoop"}) {
    try {
      ParseGroup(bad);
      ADD_FAILURE() << bad;
    } catch (const StudyError& error) {
      EXPECT_THAT(error.what(), HasSubstr("\"NonCoop\", \"C_Alt 2.5\""));
    }
  }
}

// The older layout, whose columns tell a batch from a sweep, so that the two can be mixed up.
Study OlderLayout(Study study) {
  study.Older = true;
  return study;
}

// Input that does not fit: the message and the kind of error, for a table of cases.
TEST(PlotDataTest, InputThatDoesNotFitIsRefusedWithFileAndLine) {
  const ScratchDir dir;
  OlderLayout(ThreeRuns()).Write(dir / "study.csv", dir / "rounds.csv");
  const std::string study = ReadText(dir / "study.csv");
  const std::string rounds = ReadText(dir / "rounds.csv");
  const std::vector<std::string> roundLines = TextLines(rounds);
  const auto joined = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
  };
  std::vector<std::string> lastRoundDropped = roundLines;
  lastRoundDropped.pop_back();
  std::vector<std::string> runsSwapped = roundLines;
  std::swap(runsSwapped[1], runsSwapped[4]);  // run 0's start and run 1's start
  std::vector<std::string> extraRun = roundLines;
  extraRun.push_back("3,0,60,0,0,0,40,0,0,0,0");
  std::vector<std::string> badSum = roundLines;
  badSum[2] = "0,1,70,0,0,0,31,0,0,0,0";
  std::vector<std::string> badField = roundLines;
  badField[2] = "0,1,70,0,0,0,-30,0,0,0,0";
  std::vector<std::string> otherFinal = roundLines;
  otherFinal[3] = "0,2,99,0,0,0,1,0,0,0,0";

  Study sweep = OlderLayout(ThreeRuns());
  sweep.Varied = {"benefit"};
  sweep.Write(dir / "sweep.csv", dir / "sweep-rounds.csv");

  struct Case {
    const char* name;
    std::string studyText;
    std::string roundsText;  // none when empty
    std::vector<SettingAssignment> where;
    std::string message;
  };
  const Case cases[] = {
      {"not a study", "round,s1\n0,100\n", "", {}, "study.csv:1: not a study CSV"},
      {"a bad row", study + "0,C_Alt\n", "", {}, "study.csv:5: expected"},
      {"not trajectories", study, "run,seed\n", {}, "rounds.csv:1: not a trajectory CSV"},
      {"a run cut short", study, joined(lastRoundDropped), {}, "run 2 ends at round 2, but"},
      {"runs in another order", study, joined(runsSwapped), {}, "run 1 where the study CSV"},
      {"a run too many", study, joined(extraRun), {}, "rounds.csv:11: run 3 is not in the study"},
      {"a bad field", study, joined(badField), {}, "rounds.csv:3: g5 must be a whole number"},
      {"counts that do not add up", study, joined(badSum), {}, "rounds.csv:3: the group counts"},
      {"other final counts", study, joined(otherFinal), {}, "run 0 ends with the counts 99,"},
      {"a sweep's rounds",
       study,
       ReadText(dir / "sweep-rounds.csv"),
       {},
       "holds the trajectories of a sweep but"},
      {"--where on a batch", study, "", {{"benefit", "2"}}, "--where picks points of a sweep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(dir / "case-study.csv", c.studyText);
    PlotRequest request;
    request.StudyPaths = {(dir / "case-study.csv").string()};
    if (!c.roundsText.empty()) {
      WriteText(dir / "case-rounds.csv", c.roundsText);
      request.TrajectoriesPath = (dir / "case-rounds.csv").string();
    }
    request.Where = c.where;
    try {
      FigureOf(request);
      ADD_FAILURE() << "accepted";
    } catch (const StudyError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }

  // Across files: a sweep with a batch, two batches of other settings, a sweep of three settings.
  Study other = OlderLayout(ThreeRuns());
  other.Points = {Settings({{"benefit", "3"}, {"rounds", "3"}})};
  other.Write(dir / "other.csv", dir / "other-rounds.csv");
  Study wide = OlderLayout({});
  wide.Varied = {"benefit", "selection", "iterations"};
  wide.Points = {
      Settings({{"benefit", "2"}, {"selection", "5"}, {"iterations", "10"}, {"rounds", "3"}}),
      Settings({{"benefit", "3"}, {"selection", "6"}, {"iterations", "20"}, {"rounds", "3"}})};
  wide.Runs = {ThreeRuns().Runs[0], ThreeRuns().Runs[0]};
  wide.Write(dir / "wide.csv", dir / "wide-rounds.csv");
  struct FilesCase {
    std::vector<std::string> files;
    std::vector<SettingAssignment> where;
    std::string message;
  };
  const FilesCase fileCases[] = {
      {{"study.csv", "sweep.csv"}, {}, "plot the CSVs of batches and of sweeps apart"},
      {{"study.csv", "other.csv"}, {}, "2 studies with different settings"},
      {{"wide.csv"}, {}, "fix all but two with --where NAME=VALUE"},
      {{"wide.csv"}, {{"benefit", "4"}}, "--where benefit=4: no run of the study has it"},
      {{"wide.csv"}, {{"benefit", "2"}, {"selection", "6"}}, "no point of the sweep has all"},
  };
  for (const FilesCase& c : fileCases) {
    SCOPED_TRACE(c.message);
    PlotRequest request;
    for (const std::string& file : c.files) request.StudyPaths.push_back((dir / file).string());
    request.Where = c.where;
    try {
      FigureOf(request);
      ADD_FAILURE() << "accepted";
    } catch (const StudyError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
}

}  // namespace
}  // namespace zantrel::cli::testing
