#pragma once

#include <QFont>
#include <QGraphicsScene>
#include <QRectF>

#include <cstddef>

#include "study_figure.hpp"

namespace zantrel::figure {

// Draws who invades whom into `area` of the scene: the strategies evenly on a circle from the
// top, clockwise, each a dot in its group's colour with its name outside, and an arrow from each
// resident to each mutant that took over more often than neutral, its width growing with the
// fixation over neutral, dashed where its interval holds the neutral chance. Returns the arrows
// drawn.
int DrawInvasionDiagram(QGraphicsScene& scene, const InvasionDiagram& diagram, const QRectF& area,
                        const QFont& labels);

// The pen width of an arrow of fixation `relative` times neutral among `strategies` on the
// circle: 1 px at neutral, growing with the logarithm so that a pair far above neutral does not
// hide the others, at most 9 px, and narrower where many strategies share the circle.
double ArrowWidth(double relative, std::size_t strategies);

}  // namespace zantrel::figure
