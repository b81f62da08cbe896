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
#include "invasion_diagram.hpp"

namespace zantrel::figure {

namespace {

// Liberation Sans is installed with the program's other faces; a figure names it so that it
// looks the same wherever it is drawn.
const QString FontFamily = QStringLiteral("Liberation Sans");

QFont Font(int pixels, bool bold = false) {
  QFont font(FontFamily);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QColor GroupColor(int group) {
  return QColor::fromRgb(GroupBrushColor[group]);
}

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// Builds the charts of one figure in a graphics scene and counts the data series drawn.
class FigureScene {
 public:
  explicit FigureScene(QSize size) : size_(size) {
    scene_.setSceneRect(0, 0, size.width(), size.height());
    scene_.setBackgroundBrush(Qt::white);
  }

  QGraphicsScene& Scene() { return scene_; }
  int SeriesDrawn() const { return series_; }

  // The figure's title on top, within the figure's width: at a smaller size when it is too wide,
  // and wrapped between words when it is too wide even at the smallest. Returns the height it
  // takes.
  int AddTitle(const std::string& title) {
    const QString text = Text(title);
    const double room = size_.width() - 24;
    QFont font = Font(TitleLargestPixels, true);
    for (int pixels = TitleLargestPixels; pixels >= TitleSmallestPixels; --pixels) {
      font = Font(pixels, true);
      if (QFontMetricsF(font).horizontalAdvance(text) <= room) break;
    }
    QStringList lines;
    const QFontMetricsF metrics(font);
    for (const QString& word : text.split(' ')) {
      const QString longer = lines.isEmpty() ? word : lines.back() + ' ' + word;
      if (!lines.isEmpty() && metrics.horizontalAdvance(longer) <= room) {
        lines.back() = longer;
      } else {
        lines.append(word);
      }
    }
    for (qsizetype k = 0; k < lines.size(); ++k) {
      auto* item = scene_.addSimpleText(lines[k], font);
      item->setPos(12, 8 + TitleLineHeight * static_cast<double>(k));
    }
    return TitleHeight +
           TitleLineHeight * static_cast<int>(std::max<qsizetype>(lines.size() - 1, 0));
  }

  // Caption lines at the bottom; returns the height they take.
  int AddCaption(const std::string& caption) {
    const QStringList lines = Text(caption).split('\n');
    const int height = static_cast<int>(lines.size()) * CaptionLineHeight + 8;
    for (qsizetype k = 0; k < lines.size(); ++k) {
      auto* item = scene_.addSimpleText(lines[k], Font(12));
      item->setPos(12, size_.height() - height + 2 + CaptionLineHeight * static_cast<double>(k));
    }
    return height;
  }

  // One row of legend entries: a swatch in each group's colour and its name, then the extra
  // entries drawn as a short line.
  void AddLegend(double y, const std::vector<std::pair<int, std::string>>& groups,
                 const std::vector<std::pair<QPen, std::string>>& lines = {}) {
    double x = 12;
    const QFont font = Font(12);
    for (const auto& [group, name] : groups) {
      scene_.addRect(x, y + 6, 14, 14, QPen(Qt::black, 0.5), GroupColor(group));
      auto* label = scene_.addSimpleText(Text(name), font);
      label->setPos(x + 19, y + 5);
      x += 19 + label->boundingRect().width() + 16;
    }
    for (const auto& [pen, name] : lines) {
      scene_.addLine(x, y + 13, x + 26, y + 13, pen);
      auto* label = scene_.addSimpleText(Text(name), font);
      label->setPos(x + 31, y + 5);
      x += 31 + label->boundingRect().width() + 16;
    }
  }

  QChart* AddChart(const QString& title, const QRectF& area) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(Font(13, true));
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->legend()->hide();
    scene_.addItem(chart);
    chart->setGeometry(area);
    return chart;
  }

  // A value axis from `low` to `high`, or a little past `high` with `headroom` (AxisEnd).
  QValueAxis* AddValueAxis(QChart* chart, const QString& title, double low, double high,
                           Qt::Alignment side, int ticks = 10, bool headroom = false) {
    auto* axis = new QValueAxis;
    axis->setRange(low, headroom ? AxisEnd(low, high) : high);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(NiceStep(high - low, ticks));
    axis->setLabelFormat("%g");
    Style(axis, title);
    chart->addAxis(axis, side);
    return axis;
  }

  static void Style(QAbstractAxis* axis, const QString& title) {
    axis->setTitleText(title);
    axis->setTitleFont(Font(12));
    axis->setLabelsFont(Font(11));
  }

  QLineSeries* AddLine(QChart* chart, const QString& name, const std::vector<double>& x,
                       const std::vector<double>& y, const QPen& pen, QAbstractAxis* xAxis,
                       QAbstractAxis* yAxis) {
    auto* line = new QLineSeries;
    line->setName(name);
    for (std::size_t k = 0; k < x.size() && k < y.size(); ++k) line->append(x[k], y[k]);
    line->setPen(pen);
    Attach(chart, line, xAxis, yAxis);
    return line;
  }

  // The area between two curves, outlined in a thin dashed line of `color` and not filled: the
  // bands of several groups overlap, and translucent fills would blend there into a colour that
  // reads as a third group's, where outlines keep each group's own colour.
  void AddBand(QChart* chart, const QString& name, const std::vector<double>& x,
               const std::vector<double>& low, const std::vector<double>& high, QColor color,
               QAbstractAxis* xAxis, QAbstractAxis* yAxis) {
    auto* area = new QAreaSeries;
    auto* upper = new QLineSeries(area);
    auto* lower = new QLineSeries(area);
    for (std::size_t k = 0; k < x.size(); ++k) {
      upper->append(x[k], high[k]);
      lower->append(x[k], low[k]);
    }
    area->setUpperSeries(upper);
    area->setLowerSeries(lower);
    area->setName(name);
    area->setBrush(Qt::NoBrush);
    area->setPen(BandPen(color));
    Attach(chart, area, xAxis, yAxis);
  }

  static QPen BandPen(const QColor& color) {
    QPen pen(color, 1, Qt::DashLine);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
  }

  // A filled rectangle from (x0, y0) to (x1, y1) in the chart's values: a heat map's cell.
  void AddCell(QChart* chart, double x0, double y0, double x1, double y1, QColor color,
               QAbstractAxis* xAxis, QAbstractAxis* yAxis) {
    auto* area = new QAreaSeries;
    auto* upper = new QLineSeries(area);
    auto* lower = new QLineSeries(area);
    upper->append(x0, y1);
    upper->append(x1, y1);
    lower->append(x0, y0);
    lower->append(x1, y0);
    area->setUpperSeries(upper);
    area->setLowerSeries(lower);
    area->setBrush(color);
    area->setPen(QPen(Qt::white, 1));
    Attach(chart, area, xAxis, yAxis);
  }

  void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* xAxis, QAbstractAxis* yAxis) {
    chart->addSeries(series);
    series->attachAxis(xAxis);
    series->attachAxis(yAxis);
    ++series_;
  }

  void Count() { ++series_; }

 private:
  QSize size_;
  QGraphicsScene scene_;
  int series_ = 0;
};

// The charts lay themselves out through posted events.
void Settle() {
  for (int pass = 0; pass < 3; ++pass) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// A curve in a group's colour. Qt Charts draws a solid line segment by segment but any other
// pen style as one path; a dash pattern whose gaps are far below a pixel looks solid and keeps
// every curve one element in an SVG, which is how an editor or a reader takes it apart.
QPen GroupPen(int group, double width = 2) {
  QPen pen(GroupColor(group), width);
  pen.setDashPattern({1e5, 1e-4});
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

QPen GoingPen() {
  QPen pen(Qt::black, 1.2, Qt::DashLine);
  return pen;
}

std::vector<std::pair<int, std::string>> LegendGroups(const std::vector<GroupSeries>& series) {
  std::vector<std::pair<int, std::string>> groups;
  for (const GroupSeries& s : series) groups.emplace_back(s.Group, s.Name);
  return groups;
}

void DrawTrajectories(FigureScene& scene, const TrajectoryPanel& panel, int agents,
                      const QRectF& area) {
  QChart* chart = scene.AddChart(
      panel.Going.empty()
          ? QString("Agents per group over the rounds")
          : QString("Agents per group over the rounds: mean and 5–95 % band of the runs"),
      area);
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
  auto* going = scene.AddValueAxis(chart, "runs still going", 0, std::max(1.0, panel.Runs),
                                   Qt::AlignRight, 10, true);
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
  const auto color = [](int group) { return group > 0 ? GroupColor(group) : QColor(Qt::black); };
  for (const MeasureLine& line : panel.Lines) {
    if (line.Low.empty()) continue;
    scene.AddBand(chart, Text(line.Name) + " 5–95 %", line.X, line.Low, line.High,
                  color(line.Group), x, y);
  }
  for (const MeasureLine& line : panel.Lines) {
    QPen pen = line.Group > 0 ? GroupPen(line.Group) : GroupPen(1);
    pen.setColor(color(line.Group));
    for (std::size_t first = 0; first < line.X.size();) {
      std::size_t end = first + 1;
      while (end < line.X.size() && line.X[end] == line.X[end - 1] + 1) ++end;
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
  auto* x = new QBarCategoryAxis;
  x->append(names);
  FigureScene::Style(x, "group");
  x->setLabelsFont(Font(10));
  chart->addAxis(x, Qt::AlignBottom);
  auto* y = scene.AddValueAxis(chart, "agents at the end", 0, agents, Qt::AlignLeft, 10, true);
  scene.Attach(chart, series, x, y);
}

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
  QAbstractBarSeries* series = horizontal
                                   ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                   : static_cast<QAbstractBarSeries*>(new QBarSeries);
  series->append(set);
  series->setBarWidth(0.7);
  series->setLabelsVisible(true);
  series->setLabelsPosition(horizontal ? QAbstractBarSeries::LabelsInsideBase
                                       : QAbstractBarSeries::LabelsOutsideEnd);
  series->setLabelsPrecision(4);
  set->setLabelFont(Font(11));
  set->setLabelColor(horizontal ? QColor(Qt::white) : QColor(Qt::black));
  auto* categories = new QBarCategoryAxis;
  categories->append(labels);
  FigureScene::Style(categories, categoryTitle);
  chart->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
  const double top = maximum > 0 ? maximum : std::max(1.0, largest * 1.05);
  auto* values = scene.AddValueAxis(chart, valueTitle, 0, top,
                                    horizontal ? Qt::AlignBottom : Qt::AlignLeft, 5, maximum > 0);
  scene.Attach(chart, series, categories, values);
}

void DrawBatch(FigureScene& scene, const StudyFigure& figure, QRectF body) {
  const BatchFigure& batch = figure.Batch;
  std::vector<std::pair<int, std::string>> groups;
  for (const GroupBox& box : batch.Finals) groups.emplace_back(box.Group, box.Name);
  scene.AddLegend(
      body.top(), groups,
      batch.Trajectories
          ? std::vector<std::pair<QPen, std::string>>{{GoingPen(), "runs still going (right axis)"}}
          : std::vector<std::pair<QPen, std::string>>{});
  body.setTop(body.top() + LegendHeight);
  QRectF lower = body;
  if (batch.Trajectories) {
    QRectF upper(body.left(), body.top(), body.width(), body.height() * 0.55);
    lower.setTop(upper.bottom());
    if (batch.Measure) {
      const QRectF beside(upper.left() + upper.width() * 0.6, upper.top(), upper.width() * 0.4,
                          upper.height());
      upper.setWidth(upper.width() * 0.6);
      DrawMeasures(scene, *batch.Measure, beside);
    }
    DrawTrajectories(scene, *batch.Trajectories, figure.Agents, upper);
  }
  const double w = lower.width();
  DrawFinals(scene, batch.Finals, figure.Agents,
             QRectF(lower.left(), lower.top(), w * 0.46, lower.height()));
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
    axis->setRange(-0.5, static_cast<double>(figure.XLabels.size()) - 0.5);
    for (std::size_t k = 0; k < figure.XLabels.size(); ++k) {
      axis->append(Text(figure.XLabels[k]), static_cast<double>(k) + 0.5);
    }
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    FigureScene::Style(axis, title);
    chart->addAxis(axis, Qt::AlignBottom);
    return axis;
  }
  double low = x.empty() ? 0 : *std::min_element(x.begin(), x.end());
  double high = x.empty() ? 1 : *std::max_element(x.begin(), x.end());
  const double pad = high > low ? (high - low) * 0.03 : 0.5;
  auto* axis = scene.AddValueAxis(chart, title, low - pad, high + pad, Qt::AlignBottom, 8);
  axis->setTickAnchor(low);
  return axis;
}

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
    line->setPointsVisible(panel.X.size() <= 30);
  }

  QChart* won = scene.AddChart(prefix + "share of runs won", wonArea);
  QAbstractAxis* wonX = SweepXAxis(scene, won, figure, panel.X);
  auto* wonY = scene.AddValueAxis(won, "% of runs won", 0, 100, Qt::AlignLeft, 10, true);
  for (const GroupSeries& group : panel.Won) {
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
  if (figure.Panels.empty()) return;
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
  const Rgb mixed = figure::ShareColor({full.red(), full.green(), full.blue()}, share);
  return QColor(mixed.Red, mixed.Green, mixed.Blue);
}

QCategoryAxis* CellAxis(const std::vector<std::string>& labels, const QString& title) {
  auto* axis = new QCategoryAxis;
  axis->setRange(0, static_cast<double>(labels.size()));
  for (std::size_t k = 0; k < labels.size(); ++k) {
    axis->append(Text(labels[k]), static_cast<double>(k) + 1);
  }
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
  axis->setGridLineVisible(false);
  FigureScene::Style(axis, title);
  return axis;
}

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
  for (std::size_t row = 0; row < heat.Share.size(); ++row) {
    for (std::size_t column = 0; column < heat.Share[row].size(); ++column) {
      const auto cx = static_cast<double>(column);
      const auto cy = static_cast<double>(row);
      scene.AddCell(chart, cx, cy, cx + 1, cy + 1, ShareColor(heat.Group, heat.Share[row][column]),
                    x, y);
    }
  }
  Settle();
  // The share written in each cell, in black or white as the cell's lightness asks.
  const QFont font = Font(heat.XLabels.size() > 12 ? 9 : 12);
  const auto series = chart->series();
  for (std::size_t row = 0; row < heat.Share.size(); ++row) {
    for (std::size_t column = 0; column < heat.Share[row].size(); ++column) {
      const double share = heat.Share[row][column];
      const QPointF centre = chart->mapToPosition(
          QPointF(static_cast<double>(column) + 0.5, static_cast<double>(row) + 0.5),
          series.front());
      auto* label = scene.Scene().addSimpleText(
          std::isnan(share) ? QStringLiteral("–") : QString::number(share, 'f', 0), font);
      label->setBrush(ShareColor(heat.Group, share).lightness() < 128 ? Qt::white : Qt::black);
      const QRectF box = label->boundingRect();
      label->setPos(chart->mapToScene(centre) - QPointF(box.width() / 2, box.height() / 2));
    }
  }
  // The colour scale beside the map.
  const QRectF plot = chart->mapRectToScene(chart->plotArea());
  const double left = body.right() - scaleWidth + 16;
  const int steps = 20;
  const double step = plot.height() / steps;
  for (int k = 0; k < steps; ++k) {
    const double share = 100.0 * (k + 0.5) / steps;
    scene.Scene().addRect(left, plot.bottom() - step * (k + 1), 18, step, Qt::NoPen,
                          ShareColor(heat.Group, share));
  }
  scene.Scene().addRect(left, plot.top(), 18, plot.height(), QPen(Qt::black, 0.5));
  for (const int share : {0, 50, 100}) {
    auto* label = scene.Scene().addSimpleText(QString::number(share) + " %", Font(11));
    label->setPos(left + 22, plot.bottom() - plot.height() * share / 100 - 7);
  }
}

// Who invades whom on the left; the stationary shares as bars with their intervals on the right.
void DrawInvasion(FigureScene& scene, const StudyFigure& figure, QRectF body) {
  const InvasionDiagram& diagram = figure.Invasion;
  const QRectF left(body.left(), body.top(), body.width() * 0.5, body.height());
  const QRectF right(body.left() + body.width() * 0.52, body.top(), body.width() * 0.48,
                     body.height());
  const int arrows = DrawInvasionDiagram(scene.Scene(), diagram, left,
                                         Font(diagram.Strategies.size() > 24 ? 10 : 12));
  for (int k = 0; k < arrows; ++k) scene.Count();
  if (!diagram.Stationary) {
    // Why there is none, in the place of the chart, a clause a line.
    QString note = Text(diagram.StationaryNote);
    note.replace(": ", ":\n");
    scene.Scene().addSimpleText(note, Font(13))->setPos(right.left() + 24, right.top() + 24);
    return;
  }
  QChart* chart = scene.AddChart("Stationary distribution of the small-mutation limit", right);
  auto* set = new QBarSet("share");
  QStringList labels;
  for (const InvasionNode& node : diagram.Strategies) {
    *set << node.Share;
    labels << "s" + QString::number(node.Strategy);
  }
  set->setBrush(QColor::fromRgb(colors::Navy));
  set->setPen(Qt::NoPen);
  auto* series = new QBarSeries;
  series->append(set);
  series->setBarWidth(0.6);
  auto* categories = new QBarCategoryAxis;
  categories->append(labels);
  FigureScene::Style(categories, "strategy");
  if (diagram.Strategies.size() > 20) categories->setLabelsAngle(-90);
  chart->addAxis(categories, Qt::AlignBottom);
  double top = 0;
  for (const InvasionNode& node : diagram.Strategies) top = std::max(top, node.High);
  auto* values = scene.AddValueAxis(chart, "% of the time", 0,
                                    std::min(100.0, std::max(1.0, top * 1.08)), Qt::AlignLeft, 8);
  scene.Attach(chart, series, categories, values);
  // Each share's 95 % interval as a whisker over its bar.
  const QPen whisker(Qt::black, 1.5);
  for (std::size_t k = 0; k < diagram.Strategies.size(); ++k) {
    const InvasionNode& node = diagram.Strategies[k];
    const auto x = static_cast<double>(k);
    scene.AddLine(chart, {}, {x, x}, {node.Low, node.High}, whisker, categories, values);
    scene.AddLine(chart, {}, {x - 0.15, x + 0.15}, {node.Low, node.Low}, whisker, categories,
                  values);
    scene.AddLine(chart, {}, {x - 0.15, x + 0.15}, {node.High, node.High}, whisker, categories,
                  values);
  }
}

// Sobol indices: a chart per outcome, for each setting a bar of its first-order and one of its
// total-order index, each with its interval as a line with caps.
void DrawSensitivity(FigureScene& scene, const StudyFigure& figure, QRectF body) {
  const QColor first = QColor::fromRgb(colors::Navy);
  const QColor total = QColor(0x9A, 0xB8, 0xE0);
  const QPen whisker(Qt::black, 1.5);
  QPen firstSwatch(first, 12);
  QPen totalSwatch(total, 12);
  firstSwatch.setCapStyle(Qt::FlatCap);
  totalSwatch.setCapStyle(Qt::FlatCap);
  scene.AddLegend(body.top(), {},
                  {{firstSwatch, "first order S1"},
                   {totalSwatch, "total order ST"},
                   {whisker, "95 % interval"}});
  body.setTop(body.top() + LegendHeight);
  const auto count = static_cast<int>(figure.Sensitivity.size());
  if (count == 0) return;
  // One scale for every panel, so that bars of different outcomes compare.
  double low = 0, high = 1;
  for (const SensitivityPanel& panel : figure.Sensitivity) {
    for (const IndexBar& bar : panel.Bars) {
      for (const double value : {bar.First, bar.FirstLow, bar.Total, bar.TotalLow}) {
        if (!std::isnan(value)) low = std::min(low, value);
      }
      for (const double value : {bar.First, bar.FirstHigh, bar.Total, bar.TotalHigh}) {
        if (!std::isnan(value)) high = std::max(high, value);
      }
    }
  }
  low = std::floor(low * 10) / 10;
  high = std::ceil(high * 10) / 10;
  const PanelGrid grid = PanelGridOf(count);
  const double width = body.width() / grid.Columns;
  const double height = body.height() / grid.Rows;
  for (int k = 0; k < count; ++k) {
    const SensitivityPanel& panel = figure.Sensitivity[static_cast<std::size_t>(k)];
    const QRectF area(body.left() + width * (k % grid.Columns),
                      body.top() + height * (k / grid.Columns), width, height);
    QChart* chart = scene.AddChart(Text(panel.Title), area);
    std::vector<std::string> names;
    for (const IndexBar& bar : panel.Bars) names.push_back(bar.Setting);
    QCategoryAxis* x = CellAxis(names, "setting");
    x->setLabelsFont(Font(10));
    chart->addAxis(x, Qt::AlignBottom);
    QValueAxis* y = scene.AddValueAxis(chart, "index", low, high, Qt::AlignLeft, 12);
    for (std::size_t b = 0; b < panel.Bars.size(); ++b) {
      const IndexBar& bar = panel.Bars[b];
      const auto at = static_cast<double>(b);
      const auto draw = [&](double left, double value, double from, double to, QColor color) {
        if (std::isnan(value)) return;
        scene.AddCell(chart, left, std::min(0.0, value), left + 0.36, std::max(0.0, value), color,
                      x, y);
        if (std::isnan(from)) return;
        const double middle = left + 0.18;
        scene.AddLine(chart, {}, {middle, middle}, {from, to}, whisker, x, y);
        for (const double end : {from, to}) {
          scene.AddLine(chart, {}, {middle - 0.06, middle + 0.06}, {end, end}, whisker, x, y);
        }
      };
      draw(at + 0.1, bar.First, bar.FirstLow, bar.FirstHigh, first);
      draw(at + 0.54, bar.Total, bar.TotalLow, bar.TotalHigh, total);
    }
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
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

int WriteFigure(const StudyFigure& figure, Format format, QSize size, QIODevice& device) {
  FigureScene scene(size);
  const int top = scene.AddTitle(figure.Title);
  const int bottom = scene.AddCaption(figure.Caption);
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
  Settle();

  const QRectF whole(0, 0, size.width(), size.height());
  if (format == Format::Png) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.Scene().render(&painter, whole, whole);
    painter.end();
    if (!image.save(&device, "PNG")) throw std::runtime_error("cannot encode the figure as PNG");
  } else {
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(size);
    svg.setViewBox(whole);
    svg.setTitle(Text(figure.Title));
    svg.setDescription(Text(figure.Caption));
    QPainter painter;
    if (!painter.begin(&svg)) throw std::runtime_error("cannot write the figure as SVG");
    painter.setRenderHint(QPainter::Antialiasing);
    scene.Scene().render(&painter, whole, whole);
    painter.end();
  }
  return scene.SeriesDrawn();
}

}  // namespace zantrel::figure
