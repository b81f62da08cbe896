// The invasion figure: the diagram of who invades whom and the stationary shares beside it.
#include <algorithm>

#include "figure_scene.hpp"
#include "invasion_diagram.hpp"

namespace zantrel::figure::drawn {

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
  // Many strategies leave each a category too narrow for Qt, which elides its id to dots: the
  // ids are then written turned under the bars, in room kept below the plot.
  const bool turned = diagram.Strategies.size() > 20;
  if (turned) {
    categories->setLabelsVisible(false);
    chart->setMargins(chart->margins() + QMargins(0, 0, 0, 24));
  }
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
  if (!turned) return;
  Settle();
  const QRectF plot = chart->mapRectToScene(chart->plotArea());
  for (std::size_t k = 0; k < diagram.Strategies.size(); ++k) {
    const QPointF bar =
        chart->mapToScene(chart->mapToPosition(QPointF(static_cast<double>(k), 0), series));
    auto* label = scene.Scene().addSimpleText(labels[static_cast<qsizetype>(k)], Font(10));
    const QRectF box = label->boundingRect();
    label->setRotation(-90);
    label->setPos(bar.x() - box.height() / 2, plot.bottom() + 4 + box.width());
  }
}

}  // namespace zantrel::figure::drawn
