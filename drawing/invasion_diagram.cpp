/*
 * Lays the strategies out on a circle and adds arrows, dots and names to the caller's scene as
 * plain graphics items. Positions are computed first, because each arrow refers to its two ends by
 * index into them. Arrows go in before the dots and labels, so that these lie on top. Crowding
 * thins the pens, shrinks the dots and fades the ink.
 */
#include "invasion_diagram.hpp"

#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "charts.hpp"

namespace zantrel::figure {

// The factor is 1 up to 12 strategies and 0.5 at 48. Among 12, a relative of 4 gives 5 px and 16
// reaches the cap of 9; among 48 the cap is 5. Anything below neutral counts as 1.
double ArrowWidth(double relative, std::size_t strategies) {
  const double crowding = std::sqrt(std::min(1.0, 12.0 / static_cast<double>(strategies)));
  return std::clamp(1.0 + 2.0 * crowding * std::log2(std::max(relative, 1.0)), 1.0,
                    1.0 + 8.0 * crowding);
}

int DrawInvasionDiagram(QGraphicsScene& scene, const InvasionDiagram& diagram, const QRectF& area,
                        const QFont& labels) {
  const auto count = static_cast<int>(diagram.Strategies.size());
  if (count == 0) return 0;
  const QFontMetricsF metrics(labels);
  double widest = 0;
  for (const InvasionNode& node : diagram.Strategies) {
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(node.Label)));
  }
  const QPointF centre = area.center();
  // Leaves room for the widest name on either side; the floor of 40 wins in a small area, where
  // names may then stick out.
  const double radius =
      std::max(40.0, std::min(area.width() / 2 - widest - 16, area.height() / 2 - 28));
  const double dot = std::clamp(radius * 2.4 / count, 5.0, 14.0);
  std::vector<QPointF> at;
  for (int k = 0; k < count; ++k) {
    // Scene y grows downwards, so -pi/2 is the top and growing angles run clockwise.
    const double angle = 2 * std::numbers::pi * k / count - std::numbers::pi / 2;
    at.emplace_back(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
  }

  // On a crowded circle the arrows are translucent, the more so the more strategies, with small
  // heads: where many cross the shade shows how many, rather than one black disc.
  const bool crowded = count > 12;
  const QColor ink(40, 40, 40, crowded ? 255 * 12 / count : 255);
  int drawn = 0;
  for (const InvasionArrow& arrow : diagram.Arrows) {
    const QPointF from = at[arrow.From], to = at[arrow.To];
    const QPointF along = to - from;
    const double length = std::hypot(along.x(), along.y());
    // Also keeps a zero length out of the division below; a skipped arrow is not counted in the
    // result.
    if (length <= 2 * dot) continue;
    const QPointF unit = along / length;
    // Both ways between two strategies: each arrow keeps to its own side of the line.
    const QPointF side(-unit.y(), unit.x());
    // The reverse arrow has the opposite unit, hence the opposite side, so the pair lies 7 px
    // apart.
    const QPointF shift = side * 3.5;
    const QPointF start = from + unit * (dot + 2) + shift;
    const QPointF tip = to - unit * (dot + 3) + shift;
    const double width = ArrowWidth(arrow.Relative, diagram.Strategies.size());
    const double head = (crowded ? 4 : 7) + 1.5 * width;
    QPen pen(ink, width, arrow.Dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap);
    // Qt measures dashes in pen widths: at width 2 this is 7 px on, 5 px off.
    if (arrow.Dashed) pen.setDashPattern({4.0 / width + 1.5, 3.0 / width + 1.0});
    const QPointF base = tip - unit * head;
    scene.addLine(QLineF(start, base), pen);
    QPolygonF triangle;
    triangle << tip << base + side * (head * 0.45) << base - side * (head * 0.45);
    scene.addPolygon(triangle, Qt::NoPen, ink);
    ++drawn;
  }
  for (int k = 0; k < count; ++k) {
    const InvasionNode& node = diagram.Strategies[static_cast<std::size_t>(k)];
    scene.addEllipse(at[k].x() - dot, at[k].y() - dot, 2 * dot, 2 * dot, QPen(Qt::black, 0.8),
                     QColor::fromRgb(GroupBrushColor[node.Group]));
    auto* label = scene.addSimpleText(QString::fromStdString(node.Label), labels);
    const QRectF box = label->boundingRect();
    const QPointF outward = (at[k] - centre) / radius;
    // Placed past the dot along the ray from the centre, its nearer edge towards the dot.
    const QPointF anchor = at[k] + outward * (dot + 6);
    // Pointing right puts the label's left edge at the anchor, pointing left its right edge,
    // straight up or down its middle.
    const double x = anchor.x() - box.width() * (0.5 - 0.5 * outward.x());
    const double y = anchor.y() - box.height() * (0.5 - 0.5 * outward.y());
    label->setPos(x, y);
  }
  return drawn;
}

}  // namespace zantrel::figure
