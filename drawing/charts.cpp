/*
 * Paints the three panels of the chart surface and keeps them current. InfoFrame, StrategyMap and
 * ProcessFrame lay down the static parts; DrawMap then repaints the group counts and agent cells,
 * and DrawProcess adds one column per round. They share the canvas's persistent drawing state:
 * only InfoFrame sets the face and bold style, so it has to run before the others for their text
 * to match.
 */
#include "charts.hpp"

#include <string>

namespace zantrel {

namespace {

constexpr std::string_view ChartFace = TimesNewRomanFace();

std::string Number(int value) {
  return std::to_string(value);
}

// Black for a group that had agents after set-up, gray for one that had none.
Color CountColor(const Population& population, int group) {
  return population.InitialGroupCount[group] != 0 ? colors::Black : colors::Gray;
}

// Uses the pen the caller has set. LineTo leaves out its end point, so the corner pixel comes from
// the second line, which starts there.
void Axes(Canvas& canvas) {
  canvas.MoveTo(ProcessBox.Left, ProcessBox.Top);
  canvas.LineTo(ProcessBox.Left, ProcessBox.Bottom);
  canvas.MoveTo(ProcessBox.Left, ProcessBox.Bottom);
  canvas.LineTo(ProcessBox.Right, ProcessBox.Bottom);
}

}  // namespace

// Pen and brush get the same colour because Rectangle always draws an outline, which would
// otherwise show as a border.
void ClearSurface(Canvas& canvas, Color windowColor) {
  canvas.BrushColor = windowColor;
  canvas.PenColor = windowColor;
  canvas.Rectangle(0, 0, PaintWidth, PaintHeight);
}

void InfoFrame(Canvas& canvas, const Population& population, const GroupPalette& palette) {
  canvas.PenColor = colors::White;
  canvas.BrushColor = colors::White;
  canvas.Rectangle(InfoBox.Left - 30, InfoBox.Top - 30, InfoBox.Right + 30, InfoBox.Bottom + 30);
  canvas.FontName = ChartFace;
  canvas.FontStyleValue = Canvas::FontStyle::Bold;
  canvas.FontSize = 12;
  canvas.FontColor = colors::Navy;
  canvas.TextOut(InfoBox.Left + 20, InfoBox.Top - 25, "< Strategy Distribution >");
  canvas.FontSize = 10;
  for (int group = 1; group <= GroupTotal; ++group) {
    const GroupCell cell = GroupPosition(group);
    // Rows and columns count from 1: column 2, row 1 puts the label at InfoBox.Left + 65,
    // InfoBox.Top + 40.
    const int x = InfoBox.Left + 5 + 60 * (cell.Column - 1);
    const int y = InfoBox.Top + 40 + 70 * (cell.Row - 1);
    canvas.BrushColor = palette.Brush[group];
    canvas.FontColor = palette.Font[group];
    canvas.TextOut(x, y, GroupLabel[group]);
    // TextOut fills its box with the brush, so the group's colour must give way to white before
    // the count is written.
    canvas.BrushColor = colors::White;
    canvas.FontColor = CountColor(population, group);
    canvas.TextOut(x, y + 35, "(" + Number(population.InitialGroupCount[group]) + ")");
  }
}

void StrategyMap(Canvas& canvas) {
  canvas.PenColor = colors::Black;
  canvas.BrushColor = colors::White;
  canvas.Rectangle(MapBox.Left - 30, MapBox.Top - 30, MapBox.Right + 30, MapBox.Bottom + 30);
  canvas.FontColor = colors::Navy;
  canvas.FontSize = 12;
  canvas.TextOut(MapBox.Left + 30, MapBox.Top - 27, "Strategy Map");
}

void ProcessFrame(Canvas& canvas) {
  canvas.PenColor = colors::Black;
  canvas.BrushColor = colors::White;
  canvas.Rectangle(ProcessBox.Left - 30, ProcessBox.Top - 30, ProcessBox.Right + 30,
                   ProcessBox.Bottom + 30);
  canvas.FontColor = colors::Navy;
  canvas.FontSize = 12;
  canvas.TextOut(ProcessBox.Left + 90, ProcessBox.Top - 27, "Evolution Process");
  canvas.PenColor = colors::Black;
  Axes(canvas);
  canvas.FontColor = colors::Black;
  canvas.FontSize = 10;
  canvas.TextOut(ProcessBox.Left - 10, ProcessBox.Top - 20, "frequency");
  canvas.TextOut(ProcessBox.Right - 50, ProcessBox.Bottom + 5, "iteration");
}

void DrawMap(Canvas& canvas, const Population& population, const GroupPalette& palette) {
  canvas.PenColor = colors::White;
  canvas.BrushColor = colors::White;
  canvas.FontSize = 10;
  for (int group = 1; group <= GroupTotal; ++group) {
    const GroupCell cell = GroupPosition(group);
    const int x = InfoBox.Left + 10 + 60 * (cell.Column - 1);
    const int y = InfoBox.Top + 60 + 70 * (cell.Row - 1);
    // The colour follows the count after set-up, not the current one.
    canvas.FontColor = CountColor(population, group);
    // Wipes the old number first, since a shorter one would leave digits behind, as when 10
    // becomes 9. The box is as wide as the column pitch and ends at InfoBox.Top + 75 in the first
    // row, just where InfoFrame wrote the count in brackets.
    canvas.Rectangle(x, y, x + 60, y + 15);
    canvas.TextOut(x, y, Number(population.GroupCount[group]));
  }
  for (int agent = 1; agent <= population.Agents(); ++agent)
    DrawAgentCell(canvas, population, agent, palette);
}

void DrawAgentCell(Canvas& canvas, const Population& population, int agent,
                   const GroupPalette& palette) {
  // Agents count from 1, ten to a row. Agent 10 is column 10 of row 1, agent 11 column 1 of row 2;
  // agent 57 lands at MapBox.Left + 120, MapBox.Top + 100.
  const int column = agent % 10 == 0 ? 10 : agent % 10;
  const int row = (agent - 1) / 10 + 1;
  const int x0 = MapBox.Left + 20 * (column - 1);
  const int y0 = MapBox.Top + 20 * (row - 1);
  const StrategyParts parts = GetStrategyId(population.AgentStrategy[agent]);
  canvas.PenColor = colors::Navy;
  canvas.FontColor = palette.Font[parts.group];
  canvas.FontSize = 8;
  canvas.BrushColor = palette.Brush[parts.group];
  canvas.Rectangle(x0, y0, x0 + 20, y0 + 20);
  canvas.TextOut(x0 + 5, y0 + 2, VariantLabel[parts.variant]);
}

// Draws one round as stacked bands, 8 pixels wide and 2 pixels high per agent, running from the
// previous counts on the left to the current ones on the right. The chart holds 50 rounds: round
// 50 fills the last column, and round 51 is column 1 again, which wipes the chart.
void DrawProcess(Canvas& canvas, const Population& population, int round,
                 const GroupPalette& palette) {
  const int column = round % 50 == 0 ? 50 : round % 50;
  if (column == 1) {
    canvas.PenColor = colors::White;
    canvas.BrushColor = colors::White;
    canvas.Rectangle(ProcessBox.Left, ProcessBox.Top, ProcessBox.Right, ProcessBox.Bottom);
    canvas.PenColor = colors::Black;
    // The wipe has just painted over the vertical axis.
    Axes(canvas);
  }
  int current = 0;
  int previous = 0;
  const int xLeft = ProcessBox.Left + 8 * (column - 1);
  const int xRight = ProcessBox.Left + 8 * column;
  for (int id = 1; id <= population.ActiveStrategies; ++id) {
    // A strategy absent on both sides adds nothing to either total, but its outline would still
    // draw a line.
    if (population.StrategyCount[id] == 0 && population.PrevStrategyCount[id] == 0) continue;
    const Point p1{xLeft, ProcessBox.Top + 2 * previous};
    const Point p2{xRight, ProcessBox.Top + 2 * current};
    // The totals move on between the upper and lower corners, so each band starts where the last
    // one ended. With previous counts 60 and 40 and current counts 70 and 30, the first band spans
    // 0 to 120 on the left and 0 to 140 on the right; the second spans 120 to 200 and 140 to 200.
    current += population.StrategyCount[id];
    previous += population.PrevStrategyCount[id];
    const Point p3{xRight, ProcessBox.Top + 2 * current};
    const Point p4{xLeft, ProcessBox.Top + 2 * previous};
    const Color color = palette.Brush[GetStrategyId(id).group];
    canvas.PenColor = color;
    canvas.BrushColor = color;
    // The corners go round the outline; in another order the edges would cross.
    const Point band[] = {p1, p2, p3, p4};
    canvas.Polygon(band);
  }
}

// The frames come first because StrategyMap's rectangle would cover the agent cells. The process
// chart is left with its axes only.
void DrawAll(Canvas& canvas, const Population& population, const GroupPalette& palette) {
  InfoFrame(canvas, population, palette);
  StrategyMap(canvas);
  ProcessFrame(canvas);
  DrawMap(canvas, population, palette);
}

}  // namespace zantrel
