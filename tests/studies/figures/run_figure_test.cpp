#include "run_figure.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zantrel::studies {
namespace {

// The figure of one run holds its counts and measures as recorded, round for round: a group
// without agents in any round is left out, and a measure without a value in a round (the payoff
// of a group that had no agents then) leaves a gap in its line.
TEST(RunFigureTest, CountsAndMeasuresAreThoseOfTheRunRoundForRound) {
  ModelSettings settings;
  settings.Start.Scenario = 2;
  settings.RoundLimit = 12;
  const RunOutcome outcome = RunSeeded(settings, 4, nullptr, true, {true, false});
  const figure::StudyFigure figure = RunFigureOf(settings, outcome);
  ASSERT_EQ(figure.Type, figure::Kind::Run);
  const figure::TrajectoryPanel& counts = figure.Run.Counts;
  ASSERT_EQ(counts.Rounds.size(), outcome.Trajectory.size());
  for (const figure::GroupSeries& series : counts.Groups) {
    for (std::size_t round = 0; round < outcome.Trajectory.size(); ++round) {
      EXPECT_EQ(series.Mean[round], outcome.Trajectory[round][series.Group]);
    }
    EXPECT_TRUE(series.Low.empty());
  }
  EXPECT_TRUE(counts.Going.empty());

  ASSERT_EQ(figure.Run.Measures.size(), 3u);
  bool gap = false;
  int lines = 0;
  for (const figure::MeasurePanel& panel : figure.Run.Measures) {
    for (const figure::MeasureLine& line : panel.Lines) {
      ++lines;
      int measure = 0;
      while (MeasureNames[static_cast<std::size_t>(measure)] != line.Name) ++measure;
      std::size_t k = 0;
      for (std::size_t round = 0; round < outcome.Measures.size(); ++round) {
        const auto& value = outcome.Measures[round][static_cast<std::size_t>(measure)];
        if (!value) {
          gap = gap || round > 0;
          continue;
        }
        ASSERT_LT(k, line.X.size());
        EXPECT_EQ(line.X[k], static_cast<double>(round));
        EXPECT_EQ(line.Mean[k], *value);
        EXPECT_GE(*value, panel.Bottom);
        EXPECT_LT(*value, panel.Top);
        ++k;
      }
      EXPECT_EQ(k, line.X.size());
    }
  }
  // C/I_Alt starts with every group, and some die out within a few rounds.
  EXPECT_GT(lines, 9);
  EXPECT_TRUE(gap);
  EXPECT_THROW(RunFigureOf(settings, RunSeeded(settings, 4, nullptr, true)), std::logic_error);
}

}  // namespace
}  // namespace zantrel::studies
