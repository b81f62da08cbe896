#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "canvas.hpp"
#include "controls.hpp"
#include "population.hpp"
#include "qt_text_renderer.hpp"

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

  // The context menu of the drawing surface: the run it shows, to repeat and to keep.
  QMenu* SurfaceMenu;
  QAction* CopySeedAction;
  QAction* SavePictureAction;
  QAction* SaveCsvAction;
  QAction* AboutAction;  // always on: the version, the licence and how to cite

  // Where "Start" takes its seed from; the clock unless --seed or a test sets another.
  std::function<std::uint64_t()> SeedSource;

  // Asks for the name of a file to save, given a caption, a suggested name and a filter; an
  // empty answer cancels. A file dialog unless a test sets another.
  std::function<QString(const QString&, const QString&, const QString&)> AskSaveFileName;

  // The run on the surface: from the end of a run until a pick in a choice replaces its picture.
  struct ShownRun {
    std::uint64_t Seed;
    ModelSettings Settings;
  };
  const std::optional<ShownRun>& RunShown() const { return shownRun_; }

  // Selects the items of the two choices, as the command line asks, and sets them up.
  void Preselect(int scenarioIndex, int roundLimitIndex);

  // The actions of the context menu, for the run shown. The saves return why the file could not
  // be written, or nothing.
  void CopySeed();
  QString SavePicture(const QString& path);
  QString SaveRunCsv(const QString& path);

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
  void CreateSurfaceMenu();
  void SetTabOrder();
  void SetUpAndRedraw();
  void FitFrame();
  void ShowDefaultButton();
  void SaveAs(const QString& caption, const QString& extension, const QString& filter,
              QString (TForm1::*save)(const QString&));

  SystemColors colors_;
  ModelSettings settings_;
  Population population_;
  Canvas canvas_{QtText()};
  std::optional<ShownRun> shownRun_;
  QMetaObject::Connection focusFollower_;
  bool running_ = false;
  bool closeRequested_ = false;
  bool frameFitted_ = false;
};

// What "About Zantrel Simulation" shows: the version, the licence, how to cite.
QString AboutText();

// The one window of the program, set while it exists.
inline TForm1* Form1 = nullptr;

}  // namespace zantrel
