/*
 * Checks the numbers a figure is laid out by: axis steps and ends, the panel grid with the default
 * size that follows from it, and the colour of a share. The functions are called directly on small
 * inputs, without drawing anything.
 */
#include "figure_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace zantrel::figure {
namespace {

TEST(FigureLayoutTest, AxisStepsAreOneTwoOrFiveTimesAPowerOfTenWithinTheTicks) {
  struct Case {
    double range;
    int ticks;
    double step;
  };
  // The step is the first of 1, 2 or 5 times a power of ten not below range / ticks: 100 / 4 = 25
  // gives 50, and 1300 / 10 = 130 gives 200. A zero or negative range gives 1.
  for (const Case c : {Case{100, 10, 10}, Case{100, 4, 50}, Case{7, 10, 1}, Case{0.05, 10, 0.005},
                       Case{3, 10, 0.5}, Case{1300, 10, 200}, Case{0, 10, 1}, Case{-2, 10, 1}}) {
    SCOPED_TRACE(std::to_string(c.range) + " / " + std::to_string(c.ticks));
    EXPECT_DOUBLE_EQ(NiceStep(c.range, c.ticks), c.step);
  }
}

// A curve or box at the largest value (every agent, every run) is drawn below the axis's end,
// with the ticks of the range itself: 0..100 by 10 ends past 100 but before the next tick.
TEST(FigureLayoutTest, ValueAxesEndPastTheirLargestValue) {
  for (const double high : {100.0, 60.0, 1.0}) {
    SCOPED_TRACE(high);
    const double end = AxisEnd(0, high);
    const double step = NiceStep(high, 10);
    // For 100 the end must lie above 103 and below 110.
    EXPECT_GT(end - high, 0.03 * high);
    EXPECT_LT(end, high + step);
  }
}

TEST(FigureLayoutTest, SweepPanelsWrapAfterFiveAndTheDefaultSizeGrowsWithTheGrid) {
  struct Case {
    int panels, columns, rows, width, height;
  };
  // Six panels need a second row, and each further row adds 640 to the height.
  for (const Case c : {Case{2, 2, 1, 1500, 770}, Case{5, 5, 1, 1900, 770},
                       Case{6, 5, 2, 1900, 1410}, Case{11, 5, 3, 1900, 2050}}) {
    SCOPED_TRACE(c.panels);
    const PanelGrid grid = PanelGridOf(c.panels);
    EXPECT_EQ(grid.Columns, c.columns);
    EXPECT_EQ(grid.Rows, c.rows);
    StudyFigure figure;
    figure.Type = Kind::Sweep;
    figure.Panels.resize(static_cast<std::size_t>(c.panels));
    const FigureSize size = DefaultFigureSize(figure);
    EXPECT_EQ(size.Width, c.width);
    EXPECT_EQ(size.Height, c.height);
  }
  StudyFigure batch;
  EXPECT_EQ(DefaultFigureSize(batch).Height, 620);
  batch.Batch.Trajectories.emplace();
  EXPECT_EQ(DefaultFigureSize(batch).Height, 1050);
}

TEST(FigureLayoutTest, AShareMixesWhiteToTheGroupsColourAndNoRunsIsGray) {
  const Rgb full{0x20, 0x80, 0xC0};
  EXPECT_EQ(ShareColor(full, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(ShareColor(full, 100), full);
  EXPECT_EQ(ShareColor(full, 150), full);  // clamped
  // Halfway from white, red is (255 + 32) / 2 = 143.5, rounded up to 144.
  EXPECT_EQ(ShareColor(full, 50), (Rgb{144, 192, 224}));
  EXPECT_EQ(ShareColor(full, std::nan("")), NoRunsColor);
}

}  // namespace
}  // namespace zantrel::figure
