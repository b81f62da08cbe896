#pragma once

#include <QButtonGroup>
#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string_view>
#include <vector>

#include "canvas.hpp"

namespace zantrel {

// The window's system colours, taken from the desktop's palette.
struct SystemColors {
  QColor BtnFace;  // button face: the window background
  QColor Window;   // edit boxes and the cleared drawing surface
  QColor WindowText;
  QColor ScrollBar;  // scroll-bar track: the panel behind the choices
  QColor Light3D;    // 3-D light: the two choices
  QColor Highlight;  // bevel light edge
  QColor Shadow;     // bevel dark edge
  static SystemColors FromPalette(const QPalette& palette);
};

// A font of the window: face name as designed, character height in pixels and weight. Its
// colour goes into the control's palette.
struct WindowFont {
  std::string_view Face;  // a face name of the program
  int PixelHeight;
  bool Bold;
  QFont Font() const;
};

// The drawing surface: shows the canvas image. A repaint shows the image as it is; only the
// window's own handlers set up and redraw the charts.
class PaintBox : public QWidget {
 public:
  PaintBox(const Canvas& canvas, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const Canvas& canvas_;
};

// A panel with a raised outer and inner bevel of one pixel each and no border.
class Panel : public QWidget {
 public:
  Panel(const SystemColors& colors, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SystemColors colors_;
};

// Radio indicators of 12 pixels, as on the designed platform: the rows of "Strategies" are 13
// to 14 pixels high, and the desktop style's larger indicators would overlap and be clipped there.
class RadioIndicatorStyle : public QProxyStyle {
 public:
  static constexpr int IndicatorSize = 12;
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override;
};

// A captioned group of radio buttons laid out column by column; OnClick runs when the user
// selects another item. As one control it is a single tab stop, its selected item.
class RadioGroup : public QGroupBox {
 public:
  RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

  int ItemIndex() const;
  void SetItemIndex(int index);
  QRadioButton* Item(int index) const { return buttons_[static_cast<std::size_t>(index)]; }
  int Count() const { return static_cast<int>(buttons_.size()); }
  int Columns() const { return columns_; }

  std::function<void()> OnClick;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Arrange();
  void FollowSelection();

  RadioIndicatorStyle* indicatorStyle_;
  std::vector<QRadioButton*> buttons_;
  QButtonGroup group_;
  int columns_;
  bool updating_ = false;
};

// The 18 x 18 pictures of the two buttons, drawn here: a green check mark with a dark blue
// shadow, and an open door under a small green sign.
QIcon CheckMarkPicture();
QIcon OpenDoorPicture();

}  // namespace zantrel
