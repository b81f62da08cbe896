#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>

#include "study_figure.hpp"

namespace zantrel::figure {

// The size a figure is drawn at unless asked for another: wide enough for its panels side by
// side, in pixels (PNG) or in the SVG's user units.
QSize DefaultSize(const StudyFigure& figure);

// Draws the figure with Qt Charts and writes it into `device` as PNG or SVG (texts as text).
// Needs a QApplication. Returns the number of data series drawn: a line, a band, a set of boxes,
// a set of bars or a heat map's cell each count once. Throws std::runtime_error when the
// encoding fails.
int WriteFigure(const StudyFigure& figure, Format format, QSize size, QIODevice& device);

// The image as PNG bytes, encoded in memory; empty when encoding fails.
QByteArray EncodedPng(const QImage& image);

}  // namespace zantrel::figure
