#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "chart_observer.hpp"
#include "charts.hpp"
#include "qt_text_renderer.hpp"
#include "run.hpp"
#include "window_picture.hpp"

namespace zantrel {
namespace {

Color At(const Canvas& canvas, int x, int y) {
  return canvas.Image().At(x, y) & 0xFFFFFF;
}

// The text as TextOut draws it alone, in the charts' face: the picture that the surface must hold
// where the text was placed.
PixelImage ReferenceText(const std::string& text, int size, Color font, Color brush) {
  Canvas reference(QtText());
  reference.FontName = TimesNewRomanFace();
  reference.FontStyleValue = Canvas::FontStyle::Bold;
  reference.FontSize = size;
  reference.FontColor = font;
  reference.BrushColor = brush;
  const Size extent = reference.TextExtent(text);
  reference.TextOut(0, 0, text);
  return reference.Image().Copy(Rect::At({0, 0}, extent));
}

struct TextCase {
  int x, y;
  std::string text;
  int size;
  Color font, brush;
};

void ExpectText(const Canvas& canvas, const TextCase& c) {
  const PixelImage expected = ReferenceText(c.text, c.size, c.font, c.brush);
  ASSERT_FALSE(expected.Empty());
  const PixelImage actual = canvas.Image().Copy(Rect::At({c.x, c.y}, expected.Extent()));
  EXPECT_TRUE(actual == expected) << '"' << c.text << "\" at " << c.x << ", " << c.y;
}

// The settings that the window's two choices give.
ModelSettings ChoiceSettings(int scenarioIndex, int roundLimitIndex) {
  ModelSettings settings;
  settings.ApplyChoices(scenarioIndex, roundLimitIndex);
  return settings;
}

Canvas StartingPicture(int scenario) {
  Population population;
  population.DefaultValues(ChoiceSettings(scenario, 0));
  Canvas canvas(QtText());
  ClearSurface(canvas, colors::White);
  DrawAll(canvas, population);
  return canvas;
}

TEST(ChartReference, DifferentTextsDiffer) {
  // The comparisons below would prove nothing if every digit rendered alike.
  EXPECT_FALSE(ReferenceText("1", 8, colors::White, colors::Gray) ==
               ReferenceText("2", 8, colors::White, colors::Gray));
  EXPECT_FALSE(ReferenceText("0", 10, colors::Gray, colors::White) ==
               ReferenceText("0", 10, colors::Black, colors::White));
}

TEST(ChartTexts, StartingPictureHasEveryTextInItsPlaceSizeAndColour) {
  const Canvas canvas = StartingPicture(DefaultScenarioIndex);  // "C/I_Alt"
  using namespace colors;
  const TextCase cases[] = {
      {70, 25, "< Strategy Distribution >", 12, Navy, White},
      {380, 23, "Strategy Map", 12, Navy, White},
      {190, 323, "Evolution Process", 12, Navy, White},
      {90, 330, "frequency", 10, Black, White},
      {450, 555, "iteration", 10, Black, White},
      // Group labels on their colours: NonCoop, the C_Alt row, the I_Alt row.
      {55, 90, "NonCoop", 10, White, Gray},
      {55, 160, "  2.5  ", 10, White, Green},
      {115, 160, "  5.0  ", 10, White, Navy},
      {175, 160, "  7.5  ", 10, White, Blue},
      {235, 160, " 10.0  ", 10, Black, Aqua},
      {55, 230, "  2.5  ", 10, White, Olive},
      {115, 230, "  5.0  ", 10, White, Purple},
      {175, 230, "  7.5  ", 10, White, Fuchsia},
      {235, 230, " 10.0  ", 10, White, Red},
      // Current counts 20 pixels below the label and 5 to the right; set-up counts below them.
      {60, 110, "60", 10, Black, White},
      {55, 125, "(60)", 10, Black, White},
      {120, 180, "5", 10, Black, White},
      {115, 195, "(5)", 10, Black, White},
      {240, 250, "5", 10, Black, White},
      {235, 265, "(5)", 10, Black, White},
  };
  for (const TextCase& c : cases) ExpectText(canvas, c);
}

TEST(ChartMap, CellsShowGroupColourAndVariantOfTheCIAltStart) {
  const Canvas canvas = StartingPicture(DefaultScenarioIndex);
  struct Cell {
    int agent, group, variant;
  };
  // Agents 1..12 hold id 1, 61..65 the ids 6..10 (group 2), agent 100 id 45.
  const Cell cells[] = {{1, 1, 1},  {12, 1, 1}, {13, 1, 2}, {61, 2, 1}, {62, 2, 2},
                        {63, 2, 3}, {64, 2, 4}, {65, 2, 5}, {66, 3, 1}, {100, 9, 5}};
  for (const Cell& cell : cells) {
    SCOPED_TRACE(cell.agent);
    const int x0 = 350 + 20 * ((cell.agent - 1) % 10);
    const int y0 = 50 + 20 * ((cell.agent - 1) / 10);
    for (const Point corner : {Point{x0, y0}, Point{x0 + 19, y0}, Point{x0, y0 + 19},
                               Point{x0 + 19, y0 + 19}, Point{x0 + 10, y0 + 19}}) {
      EXPECT_EQ(At(canvas, corner.X, corner.Y), colors::Navy);
    }
    EXPECT_EQ(At(canvas, x0 + 18, y0 + 18), GroupBrushColor[cell.group]);
    ExpectText(canvas, {x0 + 5, y0 + 2, std::to_string(cell.variant), 8, GroupFontColor[cell.group],
                        GroupBrushColor[cell.group]});
  }
}

TEST(ChartCounts, EmptyGroupsOfTheCAltStartShowTheirCountsInGray) {
  const Canvas canvas = StartingPicture(0);  // "C_Alt": 60, 10, 10, 10, 10, 0, 0, 0, 0
  for (int group = 1; group <= GroupTotal; ++group) {
    SCOPED_TRACE(group);
    const GroupCell cell = GroupPosition(group);
    const int x = 55 + 60 * (cell.Column - 1);
    const int y = 90 + 70 * (cell.Row - 1);
    const int count = group == 1 ? 60 : group <= 5 ? 10 : 0;
    const Color color = count != 0 ? colors::Black : colors::Gray;
    ExpectText(canvas, {x + 5, y + 20, std::to_string(count), 10, color, colors::White});
    ExpectText(canvas, {x, y + 35, "(" + std::to_string(count) + ")", 10, color, colors::White});
  }
}

TEST(ChartCounts, CountColourFollowsTheSetUpCountNotTheCurrentOne) {
  Population population;
  population.DefaultValues(ChoiceSettings(0, 0));  // group 6 starts empty
  population.GroupCount[6] = 3;
  population.GroupCount[1] = 57;
  Canvas canvas(QtText());
  DrawAll(canvas, population);
  ExpectText(canvas, {60, 250, "3", 10, colors::Gray, colors::White});
  ExpectText(canvas, {60, 110, "57", 10, colors::Black, colors::White});
  // The field is cleared first: a wider old count leaves no trace.
  population.GroupCount[1] = 100;
  DrawMap(canvas, population);
  population.GroupCount[1] = 7;
  DrawMap(canvas, population);
  std::set<Color> field;
  const int width = ReferenceText("7", 10, colors::Black, colors::White).Width();
  for (int y = 110; y < 125; ++y) {
    for (int x = 60 + width; x < 120; ++x) field.insert(At(canvas, x, y));
  }
  EXPECT_EQ(field, std::set<Color>{colors::White});
}

// Round 3 of a run under a 25-id scenario: id 1 goes from 50 to 40 agents, id 6 from 50 to none
// (it dies out), id 11 from none to 60 (it is new).
TEST(ChartProcess, ColumnJoinsStartAndEndCountsWithTriangularBands) {
  Population population;
  population.ActiveStrategies = 25;
  population.PrevStrategyCount[1] = 50;
  population.PrevStrategyCount[6] = 50;
  population.StrategyCount[1] = 40;
  population.StrategyCount[11] = 60;
  Canvas canvas(QtText());
  ProcessFrame(canvas);
  DrawProcess(canvas, population, 3);  // column 3: x = 116..124
  struct Expected {
    int x, y;
    Color color;
  };
  using namespace colors;
  const Expected pixels[] = {
      {116, 352, Gray},
      {124, 352, Gray},
      {117, 440, Gray},
      {123, 425, Gray},
      // id 6 narrows to a point on the right edge at y = 350 + 2 x 40.
      {117, 455, Green},
      {117, 500, Green},
      {122, 440, Green},
      {123, 434, Green},
      // id 11 widens from a point on the left edge at y = 550; drawn last, its edge covers the
      // point where id 6 ends.
      {117, 545, Navy},
      {123, 500, Navy},
      {123, 548, Navy},
      {124, 430, Navy},
      // Nothing beside the column.
      {115, 400, White},
      {125, 400, White},
      {110, 500, White},
      {130, 500, White},
  };
  for (const Expected& p : pixels) {
    EXPECT_EQ(At(canvas, p.x, p.y), p.color) << p.x << ", " << p.y;
  }
}

TEST(ChartProcess, Round51ClearsThePlottingAreaAndStartsAgainAtColumn1) {
  Population population;
  population.ActiveStrategies = 25;
  population.PrevStrategyCount[1] = population.StrategyCount[1] = 100;
  Canvas canvas(QtText());
  ProcessFrame(canvas);
  for (int round = 1; round <= 50; ++round) DrawProcess(canvas, population, round);
  EXPECT_EQ(At(canvas, 496, 400), colors::Gray);  // column 50: x = 492..500
  EXPECT_EQ(At(canvas, 300, 550), colors::Gray);  // 100 agents reach the axis and cover it

  population.PrevStrategyCount[1] = population.StrategyCount[1] = 0;
  population.PrevStrategyCount[6] = population.StrategyCount[6] = 100;
  DrawProcess(canvas, population, 51);
  EXPECT_EQ(At(canvas, 104, 400), colors::Green);  // column 1 again
  EXPECT_EQ(At(canvas, 100, 400), colors::Green);  // drawn over the vertical axis
  EXPECT_EQ(At(canvas, 109, 400), colors::White);  // column 2 cleared
  EXPECT_EQ(At(canvas, 496, 400), colors::White);
  EXPECT_EQ(At(canvas, 300, 550), colors::Black);  // the horizontal axis redrawn
  EXPECT_EQ(At(canvas, 499, 550), colors::Black);
  // The right edge of column 50 lies on x = 500, outside the cleared area, and stays.
  EXPECT_EQ(At(canvas, 500, 400), colors::Gray);

  // Round 100 takes column 50 without clearing.
  DrawProcess(canvas, population, 100);
  EXPECT_EQ(At(canvas, 496, 400), colors::Green);
  EXPECT_EQ(At(canvas, 104, 400), colors::Green);
}

TEST(ChartObserverRun, DrawsOneColumnPerRoundAndTheFinalMap) {
  Population population;
  Xoshiro256 random(20261215);
  Canvas canvas(QtText());
  ChartObserver observer(canvas);
  zantrel::Run<Xoshiro256> run(population, random, &observer);
  run.Execute(ChoiceSettings(3, 0));  // "5% I_Alt" ends long before 50 rounds
  const int rounds = run.State().Round;
  ASSERT_LT(rounds, 50);
  for (int column = 1; column <= 50; ++column) {
    // The middle of the column just above the axis: every column of a run is full there.
    const Color pixel = At(canvas, 100 + 8 * (column - 1) + 4, 548);
    if (column <= rounds) {
      EXPECT_NE(pixel, colors::White) << column;
    } else {
      EXPECT_EQ(pixel, colors::White) << column;
    }
  }
  for (int agent = 1; agent <= ScenarioAgentCount; ++agent) {
    const int group = GetStrategyId(population.AgentStrategy[agent]).group;
    const int x0 = 350 + 20 * ((agent - 1) % 10);
    const int y0 = 50 + 20 * ((agent - 1) / 10);
    EXPECT_EQ(At(canvas, x0 + 18, y0 + 18), GroupBrushColor[group]) << agent;
  }
  ExpectText(canvas,
             {60, 110, std::to_string(population.GroupCount[1]), 10, colors::Black, colors::White});
}

// A picture drawn again from what the run's picture kept, at any point of the run, in the
// window's colours and in others, has the pixels of the picture drawn round by round. C/I_Alt
// with every stop rule off runs 120 rounds: the chart fills its 50 columns twice and starts a
// third pass.
TEST(WindowPictureDrawAgain, GivesThePixelsOfTheRunDrawnRoundByRound) {
  ModelSettings settings = ChoiceSettings(2, 0);
  settings.RoundLimit = 120;
  settings.StopRules = 0;
  for (const GroupPalette* palette : {&WindowPalette, &ColourBlindPalette}) {
    SCOPED_TRACE(palette == &WindowPalette ? "the window's colours" : "colour-blind-safe colours");
    Population population;
    Xoshiro256 random(7);
    Canvas canvas(QtText());
    WindowPicture picture(canvas, colors::White, *palette);
    zantrel::Run<Xoshiro256> run(population, random, &picture);
    run.BeginRun(settings);
    // Iterations to play before each comparison: none (the map still blank), one, to the end of
    // round 50, into round 51, past round 100 and the rest of the run.
    const int steps[] = {0, 1, 50 * 300 - 1, 20, 50 * 300 + 3, 1 << 30};
    bool going = true;
    for (const int count : steps) {
      for (int k = 0; k < count && going; ++k) going = run.StepIteration(settings);
      Canvas again(QtText());
      picture.DrawAgain(again, *palette, population);
      EXPECT_TRUE(again.Image() == canvas.Image())
          << "round " << run.State().Round << ", iteration " << run.State().Iteration;
    }
    EXPECT_FALSE(going);
    EXPECT_EQ(run.State().Round, 120);
    // The palette reaches the map and the chart: agent 1's cell, and the chart's last column
    // just above its axis, in the colour of the group listed last among those present.
    EXPECT_EQ(At(canvas, 368, 68),
              palette->Brush[GetStrategyId(population.AgentStrategy[1]).group]);
    int last = 0;
    for (int id = 1; id <= StrategyTotal; ++id) {
      if (population.StrategyCount[id] > 0) last = GetStrategyId(id).group;
    }
    EXPECT_EQ(At(canvas, 100 + 8 * 19 + 4, 548), palette->Brush[last]);
  }
}

// Drawn at a whole scale, the surface is the picture at its own size enlarged, pixel for pixel,
// but for its letters, which are rendered at the scaled size.
TEST(CanvasScale, AWholeScaleEnlargesAllButTheLetters) {
  Population population;
  population.DefaultValues(ChoiceSettings(2, 0));
  for (const int scale : {2, 3}) {
    SCOPED_TRACE(scale);
    Canvas native(QtText());
    Canvas large(QtText(), scale);
    for (Canvas* canvas : {&native, &large}) {
      DrawStartingPicture(*canvas, colors::White, population);
      canvas->PenColor = colors::Black;
      canvas->MoveTo(20, 590);
      canvas->LineTo(200, 575);  // a sloped line through nothing else
      canvas->BrushColor = canvas->PenColor = colors::Red;
      const Point band[] = {{210, 560}, {240, 570}, {240, 590}, {210, 580}};
      canvas->Polygon(band);
    }
    ASSERT_EQ(large.Image().Width(), 600 * scale);
    // The map's cells (their frames and colours, the digits left out), the line and the band.
    int compared = 0, differing = 0;
    const auto compare = [&](int x, int y) {
      ++compared;
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          differing += large.Image().At(scale * x + dx, scale * y + dy) != native.Image().At(x, y);
    };
    for (int row = 0; row < 10; ++row)
      for (int column = 0; column < 10; ++column)
        for (int y = 0; y < 20; ++y)
          for (const int x : {0, 1, 2, 3, 15, 16, 17, 18, 19})
            compare(350 + 20 * column + x, 50 + 20 * row + y);
    for (int x = 15; x < 250; ++x)
      for (int y = 555; y < 595; ++y) compare(x, y);
    EXPECT_EQ(differing, 0) << compared << " pixels compared";
  }
}

// Letters on a scaled canvas are rendered at the scaled size, and a fractional scale rounds the
// image's size and each coordinate to whole pixels.
TEST(CanvasScale, LettersAndAFractionalScale) {
  Canvas canvas(QtText(), 1.5);
  EXPECT_EQ(canvas.Image().Width(), 900);
  canvas.FontName = TimesNewRomanFace();
  canvas.FontSize = 8;  // 11 pixels at scale 1
  Canvas native(QtText());
  native.FontName = TimesNewRomanFace();
  native.FontSize = 8;
  EXPECT_EQ(canvas.TextExtent("5").Height,
            QtText().Extent({TimesNewRomanFace().data(), 8, false, 1.5}, "5").Height);
  EXPECT_GT(canvas.TextExtent("5").Height, native.TextExtent("5").Height * 4 / 3);
  canvas.PenColor = canvas.BrushColor = colors::Blue;
  canvas.Rectangle(1, 1, 3, 3);  // edges at 1.5 -> 2 (half away from zero) and 4.5 -> 5
  EXPECT_EQ(At(canvas, 1, 1), colors::White);
  EXPECT_EQ(At(canvas, 2, 2), colors::Blue);
  EXPECT_EQ(At(canvas, 4, 4), colors::Blue);
  EXPECT_EQ(At(canvas, 5, 5), colors::White);
}

// The colour-blind-safe letters are whichever of black and white stands out more from each
// group's colour.
TEST(GroupPalettes, ColourBlindLettersStandOutMost) {
  const auto luminance = [](Color c) {
    const auto channel = [](int v) {
      const double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((c >> 16) & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) +
           0.0722 * channel(c & 0xFF);
  };
  for (int group = 1; group <= GroupTotal; ++group) {
    const double l = luminance(ColourBlindPalette.Brush[group]);
    const double onBlack = (l + 0.05) / 0.05, onWhite = 1.05 / (l + 0.05);
    EXPECT_EQ(ColourBlindPalette.Font[group], onBlack > onWhite ? colors::Black : colors::White)
        << group;
  }
}

}  // namespace
}  // namespace zantrel
