/*
 * Turns a study figure into a PNG or SVG picture. WriteFigure sets up a scene of the asked size,
 * adds title and caption, gives the area between them to the drawing function for the figure's
 * kind and renders the finished scene. Those functions split their area into rectangles, one per
 * chart; where there is a legend it comes first and the body starts below it. Within a chart the
 * axes are made before the series that use them, and bands are added before curves so that the
 * curves lie on top.
 */
#include "study_plots.hpp"

#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QBoxPlotSeries>
#include <QtCharts/QBoxSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>
#include <stdexcept>

#include "charts.hpp"
#include "figure_layout.hpp"
#include "figure_scene.hpp"

namespace zantrel::figure {

namespace {

using namespace drawn;

// A curve in a group's colour. Qt Charts draws a solid line segment by segment but any other
// pen style as one path; a dash pattern whose gaps are far below a pixel looks solid and keeps
// every curve one element in an SVG, which is how an editor or a reader takes it apart.
QPen GroupPen(int group, double width = 2) {
  QPen pen(GroupColor(group), width);
  // Dash lengths count in pen widths: at width 2 a dash is 200000 units long and a gap 0.0002.
  pen.setDashPattern({1e5, 1e-4});
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Shared by the curve of running runs and its legend entry, so that the two look alike.
QPen GoingPen() {
  QPen pen(Qt::black, 1.2, Qt::DashLine);
  return pen;
}

// One legend entry per series, in the order of the series; equal groups are not merged.
std::vector<std::pair<int, std::string>> LegendGroups(const std::vector<GroupSeries>& series) {
  std::vector<std::pair<int, std::string>> groups;
  for (const GroupSeries& s : series) groups.emplace_back(s.Group, s.Name);
  return groups;
}

// Serves a batch and a single run alike. An empty Going marks the single run: the title then
// speaks of no band, and the right-hand axis with its curve is left out.
void DrawTrajectories(FigureScene& scene, const TrajectoryPanel& panel, int agents,
                      const QRectF& area) {
  QChart* chart = scene.AddChart(
      panel.Going.empty()
          ? QString("Agents per group over the rounds")
          : QString("Agents per group over the rounds: mean and 5–95 % band of the runs"),
      area);
  // At least 1, so that the axis keeps a length when there is no round or only round 0.
  const double last = panel.Rounds.empty() ? 1 : std::max(1.0, panel.Rounds.back());
  auto* x = scene.AddValueAxis(chart, "round (0: after the set-up)", 0, last, Qt::AlignBottom);
  auto* y = scene.AddValueAxis(chart, "agents", 0, agents, Qt::AlignLeft, 10, true);
  for (const GroupSeries& group : panel.Groups) {
    if (group.Low.empty()) continue;  // one run has no band
    scene.AddBand(chart, Text(group.Name) + " 5–95 %", panel.Rounds, group.Low, group.High,
                  GroupColor(group.Group), x, y);
  }
  for (const GroupSeries& group : panel.Groups) {
    scene.AddLine(chart, Text(group.Name), panel.Rounds, group.Mean, GroupPen(group.Group), x, y);
  }
  if (panel.Going.empty()) return;
  // Runs are counted on their own axis, since their number has nothing to do with the number of
  // agents on the left.
  auto* going = scene.AddValueAxis(chart, "runs still going", 0, std::max(1.0, panel.Runs),
                                   Qt::AlignRight, 10, true);
  // Grid lines of a second scale would fall between those of the left axis.
  going->setGridLineVisible(false);
  scene.AddLine(chart, "runs still going", panel.Rounds, panel.Going, GoingPen(), x, going);
}

// Measures over the rounds, each line in its group's colour (black for none) and, where it has
// one, its band; a round without a value breaks the line there.
void DrawMeasures(FigureScene& scene, const MeasurePanel& panel, const QRectF& area) {
  QChart* chart = scene.AddChart(Text(panel.Title), area);
  auto* x = scene.AddValueAxis(chart, "round", 0, std::max(1.0, panel.LastRound), Qt::AlignBottom);
  auto* y =
      scene.AddValueAxis(chart, Text(panel.ValueTitle), panel.Bottom, panel.Top, Qt::AlignLeft, 5);
  // Group numbers start at 1; 0 or less stands for a measure of no group.
  const auto color = [](int group) { return group > 0 ? GroupColor(group) : QColor(Qt::black); };
  for (const MeasureLine& line : panel.Lines) {
    if (line.Low.empty()) continue;
    scene.AddBand(chart, Text(line.Name) + " 5–95 %", line.X, line.Low, line.High,
                  color(line.Group), x, y);
  }
  for (const MeasureLine& line : panel.Lines) {
    // A line without a group borrows the pen of group 1 for its dash pattern, caps and joins; the
    // next statement replaces the colour.
    QPen pen = line.Group > 0 ? GroupPen(line.Group) : GroupPen(1);
    pen.setColor(color(line.Group));
    // Cuts the line into stretches of consecutive rounds, each a series of its own, so that no
    // segment bridges a gap. Rounds 1, 2, 3, 6, 8, 9 give the stretches 1 to 3, 6 alone, and 8 to
    // 9. X must ascend in whole rounds.
    for (std::size_t first = 0; first < line.X.size();) {
      std::size_t end = first + 1;
      while (end < line.X.size() && line.X[end] == line.X[end - 1] + 1) ++end;
      // Both copies use the same index range, so Mean needs a value for each entry of X.
      const std::vector<double> xs(line.X.begin() + first, line.X.begin() + end);
      const std::vector<double> ys(line.Mean.begin() + first, line.Mean.begin() + end);
      QLineSeries* series = scene.AddLine(chart, Text(line.Name), xs, ys, pen, x, y);
      // A value between two gaps is a line of one point, which draws nothing: a dot shows it.
      if (xs.size() == 1) series->setPointsVisible(true);
      first = end;
    }
  }
}

void DrawFinals(FigureScene& scene, const std::vector<GroupBox>& boxes, int agents,
                const QRectF& area) {
  QChart* chart = scene.AddChart("Final agents per group", area);
  auto* series = new QBoxPlotSeries;
  QStringList names;
  for (const GroupBox& box : boxes) {
    // QBoxSet takes its five values from the lower extreme up to the upper one, in this order.
    auto* set = new QBoxSet(box.Low, box.LowerQuartile, box.Median, box.UpperQuartile, box.High,
                            Text(box.Name));
    QColor fill = GroupColor(box.Group);
    set->setBrush(fill);
    // A dark box would hide its median line: draw the outline and median in a contrasting colour.
    set->setPen(QPen(fill.lightness() < 100 ? QColor(0xB0, 0xB0, 0xB0) : QColor(Qt::black), 1.5));
    series->append(set);
    // Family above gift amount: nine names side by side fit a narrow chart.
    names << Text(box.Name).replace(' ', QStringLiteral("<br>"));
  }
  series->setBoxWidth(0.6);
  // The axis pairs names with boxes by position, so both are filled in the same loop.
  auto* x = new QBarCategoryAxis;
  x->append(names);
  FigureScene::Style(x, "group");
  x->setLabelsFont(Font(10));
  chart->addAxis(x, Qt::AlignBottom);
  auto* y = scene.AddValueAxis(chart, "agents at the end", 0, agents, Qt::AlignLeft, 10, true);
  scene.Attach(chart, series, x, y);
}

// A positive maximum fixes the end of the value axis; 0 lets the largest bar decide it. The bars
// are taken in reading order, first one on top or at the left.
void DrawBars(FigureScene& scene, const QString& title, const std::vector<Bar>& bars,
              const QString& valueTitle, const QString& categoryTitle, bool horizontal,
              double maximum, QColor color, const QRectF& area) {
  QChart* chart = scene.AddChart(title, area);
  auto* set = new QBarSet(valueTitle);
  QStringList labels;
  double largest = 0;
  // A horizontal chart lists its first category at the bottom: reversed, the first bar is on top.
  std::vector<Bar> ordered = bars;
  if (horizontal) std::reverse(ordered.begin(), ordered.end());
  for (const Bar& bar : ordered) {
    *set << bar.Value;
    labels << Text(bar.Label);
    largest = std::max(largest, bar.Value);
  }
  set->setBrush(color);
  set->setPen(Qt::NoPen);
  // The casts give both branches one type, which the conditional expression needs.
  QAbstractBarSeries* series = horizontal
                                   ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                   : static_cast<QAbstractBarSeries*>(new QBarSeries);
  // The series takes ownership of the set; the pointer stays usable for the label settings below.
  series->append(set);
  series->setBarWidth(0.7);
  series->setLabelsVisible(true);
  // Labels of horizontal bars sit inside the bar at its foot and are white; those of upright bars
  // stand above it on the background and are black. Position and colour have to change together.
  series->setLabelsPosition(horizontal ? QAbstractBarSeries::LabelsInsideBase
                                       : QAbstractBarSeries::LabelsOutsideEnd);
  // Four significant digits: 33.3333 is written as 33.33.
  series->setLabelsPrecision(4);
  set->setLabelFont(Font(11));
  set->setLabelColor(horizontal ? QColor(Qt::white) : QColor(Qt::black));
  auto* categories = new QBarCategoryAxis;
  categories->append(labels);
  FigureScene::Style(categories, categoryTitle);
  chart->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
  // Five per cent of headroom above the largest bar: 40 gives an axis up to 42. With no bars, or
  // only zeros, the axis ends at 1 and keeps a length.
  const double top = maximum > 0 ? maximum : std::max(1.0, largest * 1.05);
  auto* values = scene.AddValueAxis(chart, valueTitle, 0, top,
                                    horizontal ? Qt::AlignBottom : Qt::AlignLeft, 5, maximum > 0);
  scene.Attach(chart, series, categories, values);
}

void DrawBatch(FigureScene& scene, const StudyFigure& figure, QRectF body) {
  const BatchFigure& batch = figure.Batch;
  std::vector<std::pair<int, std::string>> groups;
  // The groups come from the final counts, which a batch shows even when it has no trajectories.
  for (const GroupBox& box : batch.Finals) groups.emplace_back(box.Group, box.Name);
  scene.AddLegend(
      body.top(), groups,
      batch.Trajectories
          ? std::vector<std::pair<QPen, std::string>>{{GoingPen(), "runs still going (right axis)"}}
          : std::vector<std::pair<QPen, std::string>>{});
  body.setTop(body.top() + LegendHeight);
  // Without trajectories the lower row of charts takes the whole body; with them it gets what is
  // left below the upper 55 %.
  QRectF lower = body;
  if (batch.Trajectories) {
    QRectF upper(body.left(), body.top(), body.width(), body.height() * 0.55);
    lower.setTop(upper.bottom());
    // The measure shares the upper row, so it appears only together with the trajectories.
    if (batch.Measure) {
      // Taken from the full width before upper is narrowed: of 1000 units the measure gets 600 to
      // 1000 and the trajectories 0 to 600. In the other order the 0.6 would apply twice.
      const QRectF beside(upper.left() + upper.width() * 0.6, upper.top(), upper.width() * 0.4,
                          upper.height());
      upper.setWidth(upper.width() * 0.6);
      DrawMeasures(scene, *batch.Measure, beside);
    }
    DrawTrajectories(scene, *batch.Trajectories, figure.Agents, upper);
  }
  const double w = lower.width();
  // The lower row is split 46, 24 and 30 %, and each left edge is the sum of the shares before it.
  DrawFinals(scene, batch.Finals, figure.Agents,
             QRectF(lower.left(), lower.top(), w * 0.46, lower.height()));
  // Percentages get a fixed axis up to 100, so that batches can be compared by eye; the rounds
  // below scale to their own largest bar.
  DrawBars(scene, "How the runs ended", batch.StoppedBy, "% of runs", "stopped by", true, 100,
           QColor::fromRgb(colors::Navy),
           QRectF(lower.left() + w * 0.46, lower.top(), w * 0.24, lower.height()));
  DrawBars(scene, "Rounds run", batch.RoundsRun, "runs", "rounds run", false, 0,
           QColor::fromRgb(colors::Gray),
           QRectF(lower.left() + w * 0.7, lower.top(), w * 0.3, lower.height()));
}

// One whole run: its group counts over the rounds above, its measures below.
void DrawRun(FigureScene& scene, const StudyFigure& figure, QRectF body) {
  const RunFigure& run = figure.Run;
  scene.AddLegend(body.top(), LegendGroups(run.Counts.Groups));
  body.setTop(body.top() + LegendHeight);
  const QRectF upper(body.left(), body.top(), body.width(), body.height() * 0.5);
  DrawTrajectories(scene, run.Counts, figure.Agents, upper);
  // The measures share the lower half evenly, three of them in 900 units taking 300 each. The
  // lower bound of 1 keeps the division defined when there are none.
  const double width =
      body.width() / static_cast<double>(std::max<std::size_t>(1, run.Measures.size()));
  for (std::size_t k = 0; k < run.Measures.size(); ++k) {
    DrawMeasures(scene, run.Measures[k],
                 QRectF(body.left() + width * static_cast<double>(k), upper.bottom(), width,
                        body.bottom() - upper.bottom()));
  }
}

// The x axis of a sweep's charts: the values of the setting, or their positions with the values
// as labels when they are no numbers.
QAbstractAxis* SweepXAxis(FigureScene& scene, QChart* chart, const StudyFigure& figure,
                          const std::vector<double>& x) {
  const QString title = Text(figure.XName);
  if (figure.CategoricalX) {
    auto* axis = new QCategoryAxis;
    // Value k sits at position k, with half a step free on either side: three labels give an axis
    // from -0.5 to 2.5.
    axis->setRange(-0.5, static_cast<double>(figure.XLabels.size()) - 0.5);
    for (std::size_t k = 0; k < figure.XLabels.size(); ++k) {
      // A category is given by its upper end, so label 1 reaches from 0.5 to 1.5 and is centred on
      // position 1.
      axis->append(Text(figure.XLabels[k]), static_cast<double>(k) + 0.5);
    }
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    FigureScene::Style(axis, title);
    chart->addAxis(axis, Qt::AlignBottom);
    return axis;
  }
  double low = x.empty() ? 0 : *std::min_element(x.begin(), x.end());
  double high = x.empty() ? 1 : *std::max_element(x.begin(), x.end());
  // Keeps the outermost points off the frame: values from 10 to 110 give an axis from 7 to 113. A
  // single value has no spread, so it gets 0.5 on each side instead of an axis of no length.
  const double pad = high > low ? (high - low) * 0.03 : 0.5;
  auto* axis = scene.AddValueAxis(chart, title, low - pad, high + pad, Qt::AlignBottom, 8);
  // The anchor is the lowest value, not the padded end of the axis, so that dynamic ticks count
  // from a value of the sweep.
  axis->setTickAnchor(low);
  return axis;
}

// Draws one panel as two charts over the same x values: the final counts in countsArea, the share
// of runs won in wonArea. The caller decides whether they lie side by side or one above the other.
void DrawSweepPanel(FigureScene& scene, const StudyFigure& figure, const SweepPanel& panel,
                    const QRectF& countsArea, const QRectF& wonArea) {
  const QString prefix = panel.Title.empty() ? QString() : Text(panel.Title) + ": ";
  QChart* counts = scene.AddChart(prefix + "mean final agents per group, 5–95 % band", countsArea);
  QAbstractAxis* x = SweepXAxis(scene, counts, figure, panel.X);
  auto* y =
      scene.AddValueAxis(counts, "agents at the end", 0, figure.Agents, Qt::AlignLeft, 10, true);
  for (const GroupSeries& group : panel.Counts) {
    scene.AddBand(counts, Text(group.Name) + " 5–95 %", panel.X, group.Low, group.High,
                  GroupColor(group.Group), x, y);
  }
  for (const GroupSeries& group : panel.Counts) {
    auto* line =
        scene.AddLine(counts, Text(group.Name), panel.X, group.Mean, GroupPen(group.Group), x, y);
    // Up to 30 points are marked one by one; beyond that the marks would crowd the curve.
    line->setPointsVisible(panel.X.size() <= 30);
  }

  QChart* won = scene.AddChart(prefix + "share of runs won", wonArea);
  // A chart owns its axes, so the second chart needs an x axis of its own, built from the same
  // values.
  QAbstractAxis* wonX = SweepXAxis(scene, won, figure, panel.X);
  auto* wonY = scene.AddValueAxis(won, "% of runs won", 0, 100, Qt::AlignLeft, 10, true);
  for (const GroupSeries& group : panel.Won) {
    // A group without an interval still gets its curve in the next loop.
    if (group.Low.empty()) continue;
    scene.AddBand(won, Text(group.Name) + " 95 % interval", panel.X, group.Low, group.High,
                  GroupColor(group.Group), wonX, wonY);
  }
  for (const GroupSeries& group : panel.Won) {
    auto* line = scene.AddLine(won, Text(group.Name), panel.X, group.Mean, GroupPen(group.Group),
                               wonX, wonY);
    line->setPointsVisible(panel.X.size() <= 30);
  }
}

void DrawSweep(FigureScene& scene, const StudyFigure& figure, QRectF body) {
  // The legend reads the first panel, so there must be one; without panels only title and caption
  // remain.
  if (figure.Panels.empty()) return;
  // One legend serves all panels, which relies on their having the same groups in the same
  // colours.
  scene.AddLegend(body.top(), LegendGroups(figure.Panels.front().Counts));
  body.setTop(body.top() + LegendHeight);
  const auto count = static_cast<int>(figure.Panels.size());
  if (count == 1) {
    const double half = body.width() / 2;
    DrawSweepPanel(scene, figure, figure.Panels.front(),
                   QRectF(body.left(), body.top(), half, body.height()),
                   QRectF(body.left() + half, body.top(), half, body.height()));
    return;
  }
  // Small multiples: a column per panel, counts above and share won below, wrapping into more
  // rows when there are many.
  const PanelGrid grid = PanelGridOf(count);
  const double width = body.width() / grid.Columns;
  // Each grid row holds two charts, one above the other. With two rows in a height of 800 a chart
  // is 200 high, and the second row starts at 400.
  const double height = body.height() / (2 * grid.Rows);
  for (int k = 0; k < count; ++k) {
    const double left = body.left() + width * (k % grid.Columns);
    const double top = body.top() + 2 * height * (k / grid.Columns);
    DrawSweepPanel(scene, figure, figure.Panels[static_cast<std::size_t>(k)],
                   QRectF(left, top, width, height), QRectF(left, top + height, width, height));
  }
}

// The heat map's colours, as the figure's layout decides them.
QColor ShareColor(int group, double share) {
  const QColor full = GroupColor(group);
  // The qualified name picks the layout's function, which works on plain Rgb values; this one only
  // converts from and to QColor.
  const Rgb mixed = figure::ShareColor({full.red(), full.green(), full.blue()}, share);
  return QColor(mixed.Red, mixed.Green, mixed.Blue);
}

// Works in three passes: the cells as chart series, then the numbers over them, then the colour
// scale in the strip of scaleWidth kept free at the right. The last two are plain scene items
// placed from the chart's geometry.
void DrawHeatMap(FigureScene& scene, const StudyFigure& figure, QRectF body) {
  const HeatMap& heat = figure.Heat;
  const double scaleWidth = 90;
  QChart* chart =
      scene.AddChart("Share of runs won by " + Text(heat.GroupName) + " (%)",
                     QRectF(body.left(), body.top(), body.width() - scaleWidth, body.height()));
  QCategoryAxis* x = CellAxis(heat.XLabels, Text(figure.XName));
  QCategoryAxis* y = CellAxis(heat.YLabels, Text(heat.YName));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // Rows count upwards from the x axis: Share[2][3] fills the cell from 3 to 4 across and from 2
  // to 3 up, matching the order of YLabels.
  for (std::size_t row = 0; row < heat.Share.size(); ++row) {
    for (std::size_t column = 0; column < heat.Share[row].size(); ++column) {
      const auto cx = static_cast<double>(column);
      const auto cy = static_cast<double>(row);
      scene.AddCell(chart, cx, cy, cx + 1, cy + 1, ShareColor(heat.Group, heat.Share[row][column]),
                    x, y);
    }
  }
  // Numbers and scale are placed from the plot area, which depends on the chart's layout, so this
  // stands after the last axis and cell and before the first mapping.
  Settle();
  // The share written in each cell, in black or white as the cell's lightness asks.
  const QFont font = Font(heat.XLabels.size() > 12 ? 9 : 12);
  // The cells share both axes, so the first one serves to map any point. It is read only inside
  // the loops, where at least one cell exists.
  const auto series = chart->series();
  for (std::size_t row = 0; row < heat.Share.size(); ++row) {
    for (std::size_t column = 0; column < heat.Share[row].size(); ++column) {
      const double share = heat.Share[row][column];
      const QPointF centre = chart->mapToPosition(
          QPointF(static_cast<double>(column) + 0.5, static_cast<double>(row) + 0.5),
          series.front());
      // A share that is NaN shows a dash; others are rounded to whole per cent.
      auto* label = scene.Scene().addSimpleText(
          std::isnan(share) ? QStringLiteral("–") : QString::number(share, 'f', 0), font);
      // Lightness runs from 0 to 255, so 128 is the middle.
      label->setBrush(ShareColor(heat.Group, share).lightness() < 128 ? Qt::white : Qt::black);
      const QRectF box = label->boundingRect();
      // The mapped centre is in the chart's coordinates and the label in the scene's. Half the
      // label's size is taken off because setPos places its top-left corner.
      label->setPos(chart->mapToScene(centre) - QPointF(box.width() / 2, box.height() / 2));
    }
  }
  // The colour scale beside the map.
  const QRectF plot = chart->mapRectToScene(chart->plotArea());
  const double left = body.right() - scaleWidth + 16;
  const int steps = 20;
  const double step = plot.height() / steps;
  // Twenty strips stacked from the bottom, each in the colour of the share at its middle: 2.5 %
  // for the lowest, 97.5 % for the highest.
  for (int k = 0; k < steps; ++k) {
    const double share = 100.0 * (k + 0.5) / steps;
    scene.Scene().addRect(left, plot.bottom() - step * (k + 1), 18, step, Qt::NoPen,
                          ShareColor(heat.Group, share));
  }
  // Drawn after the strips, so that they do not cover the outline.
  scene.Scene().addRect(left, plot.top(), 18, plot.height(), QPen(Qt::black, 0.5));
  for (const int share : {0, 50, 100}) {
    auto* label = scene.Scene().addSimpleText(QString::number(share) + " %", Font(11));
    // The 7 units lift the text so that its middle, not its top, is about level with the share it
    // names.
    label->setPos(left + 22, plot.bottom() - plot.height() * share / 100 - 7);
  }
}

}  // namespace

QSize DefaultSize(const StudyFigure& figure) {
  const FigureSize size = DefaultFigureSize(figure);
  return {size.Width, size.Height};
}

QByteArray EncodedPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // On failure the bytes already written are dropped, so a caller does not get half an image.
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

int WriteFigure(const StudyFigure& figure, Format format, QSize size, QIODevice& device) {
  FigureScene scene(size);
  // Title and caption come first because the heights they return bound the body.
  const int top = scene.AddTitle(figure.Title);
  // The caption's last line: what the points vary and what drew the figure.
  std::string made = figure.Ranges;
  // The separator appears only between two parts: ranges "a" and maker "b" give "a; made with b",
  // the maker alone "made with b".
  if (!figure.Made.empty()) made += (made.empty() ? "" : "; ") + ("made with " + figure.Made);
  const int bottom = scene.AddCaption(made.empty() ? figure.Caption : figure.Caption + "\n" + made);
  // Leaves a margin of 8 on the left and right.
  const QRectF body(8, top, size.width() - 16, size.height() - top - bottom);
  switch (figure.Type) {
    case Kind::Batch:
      DrawBatch(scene, figure, body);
      break;
    case Kind::Sweep:
      DrawSweep(scene, figure, body);
      break;
    case Kind::HeatMap:
      DrawHeatMap(scene, figure, body);
      break;
    case Kind::Run:
      DrawRun(scene, figure, body);
      break;
    case Kind::Invasion:
      DrawInvasion(scene, figure, body);
      break;
    case Kind::Sensitivity:
      DrawSensitivity(scene, figure, body);
      break;
  }
  // The charts must have their final layout before the scene is rendered, whichever function drew
  // them.
  Settle();

  // Used as both source and target, so one scene unit becomes one pixel or one SVG user unit.
  const QRectF whole(0, 0, size.width(), size.height());
  if (format == Format::Png) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background has to be filled before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.Scene().render(&painter, whole, whole);
    // The painter lets go of the image before its text is set and it is saved.
    painter.end();
    // The version with its commit goes into the file's text, not its pixels.
    if (!figure.Software.empty()) image.setText(QStringLiteral("Software"), Text(figure.Software));
    if (!image.save(&device, "PNG")) throw std::runtime_error("cannot encode the figure as PNG");
  } else {
    QSvgGenerator svg;
    // Device, size and view box are set before painting begins, as the generator writes its header
    // from them.
    svg.setOutputDevice(&device);
    svg.setSize(size);
    svg.setViewBox(whole);
    svg.setTitle(Text(figure.Title));
    svg.setDescription(Text(figure.Software.empty()
                                ? figure.Caption
                                : figure.Caption + "\nSoftware: " + figure.Software));
    QPainter painter;
    // begin is called by hand, not through the constructor, so that a device that cannot be
    // written is noticed.
    if (!painter.begin(&svg)) throw std::runtime_error("cannot write the figure as SVG");
    painter.setRenderHint(QPainter::Antialiasing);
    scene.Scene().render(&painter, whole, whole);
    // Ending the painter completes the SVG document, so it happens while generator and device are
    // alive.
    painter.end();
  }
  return scene.SeriesDrawn();
}

}  // namespace zantrel::figure
