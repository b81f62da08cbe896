#pragma once

// What the figure kinds draw with: the scene that holds a figure's charts, its fonts and
// colours, and the kinds drawn in files of their own. Internal to the study figures.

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

#include <string>

#include "charts.hpp"
#include "figure_layout.hpp"

namespace zantrel::figure::drawn {

// Liberation Sans is installed with the program's other faces; a figure names it so that it
// looks the same wherever it is drawn.
inline const QString FontFamily = QStringLiteral("Liberation Sans");

inline QFont Font(int pixels, bool bold = false) {
  QFont font(FontFamily);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

inline QColor GroupColor(int group) {
  return QColor::fromRgb(GroupBrushColor[group]);
}

inline QString Text(const std::string& text) {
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
inline void Settle() {
  for (int pass = 0; pass < 3; ++pass) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// An axis of one labelled cell per value, as a heat map and the index charts have.

inline QCategoryAxis* CellAxis(const std::vector<std::string>& labels, const QString& title) {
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

// The figure kinds drawn in files of their own, into `body` of the scene.
void DrawInvasion(FigureScene& scene, const StudyFigure& figure, QRectF body);
void DrawSensitivity(FigureScene& scene, const StudyFigure& figure, QRectF body);

}  // namespace zantrel::figure::drawn
