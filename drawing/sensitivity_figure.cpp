// The sensitivity figure: the first- and total-order indices of each outcome with their intervals.
#include <algorithm>
#include <cmath>

#include "figure_scene.hpp"

namespace zantrel::figure::drawn {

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
  // Without outcomes the legend still stands; the grid below is worked out only for one panel or
  // more.
  if (count == 0) return;
  // One scale for every panel, so that bars of different outcomes compare.
  double low = 0, high = 1;
  // The scale starts as 0 to 1 and only widens, so an index of 0.2 is not blown up to fill its
  // panel. A NaN estimate or bound leaves the scale as it is.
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
  // Rounded outwards to tenths, so no bar or whisker is cut: -0.03 gives -0.1 and 1.04 gives 1.1.
  low = std::floor(low * 10) / 10;
  high = std::ceil(high * 10) / 10;
  const PanelGrid grid = PanelGridOf(count);
  const double width = body.width() / grid.Columns;
  const double height = body.height() / grid.Rows;
  for (int k = 0; k < count; ++k) {
    const SensitivityPanel& panel = figure.Sensitivity[static_cast<std::size_t>(k)];
    // Panels fill the grid row by row: with three columns, k = 4 lands in the second column of the
    // second row.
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
      // Draws one bar, 0.36 wide, with its interval. Setting b owns the stretch from b to b + 1:
      // for b = 2 the first-order bar covers 2.10 to 2.46 and the total-order bar 2.54 to 2.90.
      const auto draw = [&](double left, double value, double from, double to, QColor color) {
        if (std::isnan(value)) return;
        // The bar reaches from zero to the value, so a negative index hangs below the zero line.
        scene.AddCell(chart, left, std::min(0.0, value), left + 0.36, std::max(0.0, value), color,
                      x, y);
        // A NaN lower bound means no interval; the bar stands alone.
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

}  // namespace zantrel::figure::drawn
