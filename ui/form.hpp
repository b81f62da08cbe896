#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "canvas.hpp"
#include "controls.hpp"
#include "population.hpp"

namespace zantrel {

// The program's one window: the two choices, "Start" and "End", the counters, the memo and the
// 600 x 600 drawing surface with the three charts.
class TForm1 : public QWidget {
 public:
  static constexpr QSize OuterSize{844, 709};
  static constexpr QPoint DesignedPosition{127, 17};
  // The client area that the designed frame (4-pixel borders, 30-pixel title bar) leaves; used
  // until the desktop reports its own frame.
  static constexpr QSize DesignedClientSize{836, 675};

  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Controls, stacked in this order of creation: the surface and the labels lie beneath the
  // controls that have windows of their own.
  PaintBox* PaintBox1;
  QLabel* Label2;
  QLabel* Label3;
  Panel* Panel1;
  RadioGroup* RadioGroup2;
  RadioGroup* RadioGroup3;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPlainTextEdit* Memo1;
  RadioGroup* RadioGroup1;
  QLabel* StaticText1;

  // Handlers.
  void FormCreate();
  void PaintB();
  void PaintB1();
  void RadioGroup1Click();
  void RadioGroup2Click();
  void BitBtn1Click();
  void BitBtn2Click();

  // Where "Start" takes its seed from; the clock unless a test sets another.
  std::function<std::uint64_t()> SeedSource;

  const Population& CurrentPopulation() const { return population_; }
  // The settings of the two choices as the latest set-up applied them.
  const ModelSettings& CurrentSettings() const { return settings_; }
  const Canvas& Surface() const { return canvas_; }
  const SystemColors& Colors() const { return colors_; }
  bool Running() const { return running_; }

  // The sub-steps of a run call this at its hand-over points: shows the counters and what has
  // been drawn, and lets the window's repaints through.
  void ShowProgress(int round, int iteration);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void CreateControls();
  void SetTabOrder();
  void SetUpAndRedraw();
  void FitFrame();

  SystemColors colors_;
  ModelSettings settings_;
  Population population_;
  Canvas canvas_;
  bool running_ = false;
  bool closeRequested_ = false;
  bool frameFitted_ = false;
};

// The one window of the program, set while it exists.
inline TForm1* Form1 = nullptr;

}  // namespace zantrel
