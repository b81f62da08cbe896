#include "controls.hpp"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPolygon>
#include <QResizeEvent>

#include "qt_image.hpp"
#include "qt_text_renderer.hpp"

namespace zantrel {

SystemColors SystemColors::FromPalette(const QPalette& palette) {
  SystemColors colors;
  colors.BtnFace = palette.color(QPalette::Button);
  colors.Window = palette.color(QPalette::Base);
  colors.WindowText = palette.color(QPalette::WindowText);
  colors.ScrollBar = palette.color(QPalette::Mid);
  colors.Light3D = palette.color(QPalette::Midlight);
  colors.Highlight = palette.color(QPalette::Light);
  colors.Shadow = palette.color(QPalette::Dark);
  return colors;
}

QFont WindowFont::Font() const {
  const FontFace face = ResolveFace(Face, Bold);
  QFont font(face.family);
  font.setPixelSize(PixelHeight);
  font.setWeight(static_cast<QFont::Weight>(face.weight));
  return font;
}

PaintBox::PaintBox(const Canvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
  setFocusPolicy(Qt::NoFocus);
  // The image covers the whole box; nothing beneath it needs drawing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.drawImage(area.topLeft(), ImageView(canvas_.Image()), area);
}

Panel::Panel(const SystemColors& colors, QWidget* parent) : QWidget(parent), colors_(colors) {}

void Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect all = rect();
  painter.fillRect(all, colors_.ScrollBar);
  // Outer and inner bevel, both raised: light top and left edges, dark bottom and right ones.
  for (int inset = 0; inset < 2; ++inset) {
    const QRect r = all.adjusted(inset, inset, -inset, -inset);
    painter.setPen(colors_.Highlight);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(colors_.Shadow);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
  }
}

int RadioIndicatorStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                     const QWidget* widget) const {
  if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight) {
    return IndicatorSize;
  }
  return QProxyStyle::pixelMetric(metric, option, widget);
}

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent), indicatorStyle_(new RadioIndicatorStyle), columns_(columns) {
  indicatorStyle_->setParent(this);
  for (const QString& text : items) {
    auto* button = new QRadioButton(text, this);
    button->setStyle(indicatorStyle_);
    group_.addButton(button, static_cast<int>(buttons_.size()));
    buttons_.push_back(button);
  }
  // A click on the selected item changes nothing and raises no event.
  connect(&group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (!checked) return;
    FollowSelection();
    if (!updating_ && OnClick) OnClick();
  });
  FollowSelection();
  Arrange();
}

void RadioGroup::FollowSelection() {
  // Tab enters the group at its selected item and leaves it from there; the arrow keys still move
  // between all items, and a click still focuses the item clicked.
  for (QRadioButton* button : buttons_) {
    button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

int RadioGroup::ItemIndex() const {
  return group_.checkedId();
}

void RadioGroup::SetItemIndex(int index) {
  updating_ = true;
  buttons_[static_cast<std::size_t>(index)]->setChecked(true);
  updating_ = false;
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  Arrange();
}

void RadioGroup::paintEvent(QPaintEvent*) {
  // An etched frame that begins half a line down, and the caption 8 pixels in, over the frame on
  // the group's own background. A group narrower than that shows its frame alone.
  QPainter painter(this);
  const QFontMetrics metrics(font());
  const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(frame.adjusted(1, 1, 0, 0));
  const QRect caption(8, 0, metrics.horizontalAdvance(title()), metrics.height());
  painter.fillRect(caption, palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop, title());
}

void RadioGroup::Arrange() {
  if (buttons_.empty()) return;
  // Below the caption the items share the height of a column evenly; the columns share the width.
  const int lineHeight = QFontMetrics(font()).height();
  const int perColumn = (Count() + columns_ - 1) / columns_;
  const int columnWidth = (width() - 10) / columns_;
  const int free = height() - lineHeight - 5;
  const int itemHeight = free / perColumn;
  const int topMargin = lineHeight + 1 + (free % perColumn) / 2;
  for (int i = 0; i < Count(); ++i) {
    const int column = i / perColumn;
    const int row = i % perColumn;
    Item(i)->setGeometry(8 + column * columnWidth, topMargin + row * itemHeight, columnWidth,
                         itemHeight);
  }
}

namespace {

// Pictures are drawn on a transparent background: the olive corner pixel of the designed bitmaps
// marks transparency and needs no counterpart here.
QPixmap BlankPicture() {
  QPixmap pixmap(18, 18);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

QIcon CheckMarkPicture() {
  QPixmap pixmap = BlankPicture();
  QPainter painter(&pixmap);
  const QPolygon tick({{2, 9}, {5, 9}, {7, 12}, {14, 2}, {16, 3}, {7, 16}});
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x00, 0x00, 0x80));
  painter.drawPolygon(tick.translated(1, 1));  // the shadow
  painter.setBrush(QColor(0x00, 0xA0, 0x00));
  painter.drawPolygon(tick);
  return QIcon(pixmap);
}

QIcon OpenDoorPicture() {
  QPixmap pixmap = BlankPicture();
  QPainter painter(&pixmap);
  // The sign above the door.
  painter.fillRect(QRect(4, 0, 10, 3), QColor(0x00, 0x80, 0x00));
  // The door frame, dark inside where the door stands open.
  painter.fillRect(QRect(5, 4, 9, 14), QColor(0x40, 0x40, 0x40));
  painter.setPen(QColor(0x00, 0x00, 0x00));
  painter.drawRect(QRect(5, 4, 8, 13));
  // The door leaf, swung open towards the viewer.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xB0, 0x70, 0x30));
  painter.drawPolygon(QPolygon({{5, 4}, {10, 6}, {10, 17}, {5, 17}}));
  painter.fillRect(QRect(8, 11, 1, 2), QColor(0xFF, 0xE0, 0x40));  // the knob
  return QIcon(pixmap);
}

}  // namespace zantrel
