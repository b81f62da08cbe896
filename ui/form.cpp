#include "form.hpp"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSaveFile>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "chart_observer.hpp"
#include "charts.hpp"
#include "csv_recorder.hpp"
#include "qt_image.hpp"
#include "random.hpp"
#include "run.hpp"
#include "version.hpp"

namespace zantrel {

namespace {

void SetColors(QWidget* widget, const QColor& background, const QColor& text) {
  QPalette palette = widget->palette();
  for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
    palette.setColor(role, background);
  }
  for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(role, text);
  }
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

void SetTextColor(QWidget* widget, const QColor& text) {
  QPalette palette = widget->palette();
  for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(role, text);
  }
  widget->setPalette(palette);
}

const QColor Navy(0x00, 0x00, 0x80);
const QColor Yellow(0xFF, 0xFF, 0x00);

// Draws a run as it goes and shows it about 60 times a second: often enough for the counters and
// charts to follow the run and for the desktop to see a responsive window, seldom enough not to
// slow the run. Between two refreshes the counters may skip values; each refresh shows the
// latest ones.
class WindowRunObserver final : public ChartObserver {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration RefreshInterval =
      std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(16'667));

  WindowRunObserver(TForm1& form, Canvas& canvas) : ChartObserver(canvas), form_(form) {}

  void RunBegun(const Population& population, const RunState& state) override {
    ChartObserver::RunBegun(population, state);
    Tick();
  }
  void RoundBegun(const Population& population, const RunState& state) override {
    ChartObserver::RoundBegun(population, state);
    round_ = state.Round;
    Tick();
  }
  void IterationBegun(const Population&, const RunState& state) override {
    iteration_ = state.Iteration;
    Tick();
  }
  void RoundShown(const Population& population, const RunState& state) override {
    ChartObserver::RoundShown(population, state);
    Tick();
  }
  void RunEnded(const Population& population, const RunState& state) override {
    ChartObserver::RunEnded(population, state);
    form_.ShowProgress(round_, iteration_);
  }

 private:
  void Tick() {
    const Clock::time_point now = Clock::now();
    if (now < next_) return;
    next_ = now + RefreshInterval;
    form_.ShowProgress(round_, iteration_);
  }

  TForm1& form_;
  Clock::time_point next_{};
  int round_ = 0;  // 0: not written yet in this run, the counter keeps its text
  int iteration_ = 0;
};

// The wait cursor over the window while it runs and takes no input.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), SeedSource(SeedFromClock), colors_(SystemColors::FromPalette(palette())) {
  Form1 = this;
  AskSaveFileName = [this](const QString& caption, const QString& suggested,
                           const QString& filter) {
    return QFileDialog::getSaveFileName(this, caption, suggested, filter);
  };
  setWindowTitle(QStringLiteral("Zantrel"));
  move(DesignedPosition);
  resize(DesignedClientSize);
  SetColors(this, colors_.BtnFace, colors_.WindowText);
  // The edit boxes and the memo take their insides from the base role: the window colour.
  QPalette formPalette = palette();
  formPalette.setColor(QPalette::Base, colors_.Window);
  setPalette(formPalette);
  setFont(WindowFont{ProportionalGothicFace(), 12, false}.Font());
  CreateControls();
  CreateSurfaceMenu();
  SetTabOrder();
  BitBtn1->setFocus();
  focusFollower_ =
      connect(qApp, &QApplication::focusChanged, this, [this] { ShowDefaultButton(); });
  ShowDefaultButton();
  FormCreate();
}

TForm1::~TForm1() {
  // The controls go after this part of the window, moving the focus as they go.
  disconnect(focusFollower_);
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateControls() {
  const QFont labelFont = WindowFont{ProportionalGothicFace(), 13, true}.Font();
  const QFont choiceFont = WindowFont{FixedGothicFace(), 13, true}.Font();
  const QFont buttonFont = WindowFont{FixedGothicFace(), 13, true}.Font();
  const QFont bannerFont = WindowFont{ArialBlackFace(), 24, true}.Font();

  PaintBox1 = new PaintBox(canvas_, this);
  PaintBox1->setObjectName("PaintBox1");
  PaintBox1->setGeometry(32, 64, PaintWidth, PaintHeight);

  const auto makeLabel = [&](const char* name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(labelFont);
    SetColors(label, Yellow, Navy);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
  };
  Label2 = makeLabel("Label2", QStringLiteral("Round"), {656, 410, 60, 15});
  Label3 = makeLabel("Label3", QStringLiteral("Iteration"), {659, 443, 60, 15});

  Panel1 = new Panel(colors_, this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(648, 112, 153, 270);

  RadioGroup2 = new RadioGroup(
      QStringLiteral("Rounds"),
      {QStringLiteral(" 50"), QStringLiteral("100"), QStringLiteral("300"), QStringLiteral("500")},
      2, Panel1);
  RadioGroup2->setObjectName("RadioGroup2");
  RadioGroup2->setFont(choiceFont);
  SetColors(RadioGroup2, colors_.Light3D, Navy);
  RadioGroup2->setGeometry(16, 102, 121, 59);
  RadioGroup2->SetItemIndex(0);

  RadioGroup3 = new RadioGroup(QStringLiteral("Solving Time"), {QStringLiteral("C 1")}, 2, Panel1);
  RadioGroup3->setObjectName("RadioGroup3");
  RadioGroup3->setFont(labelFont);
  SetColors(RadioGroup3, colors_.BtnFace, Navy);
  RadioGroup3->setGeometry(56, 174, 9, 11);
  RadioGroup3->SetItemIndex(0);

  const auto makeButton = [&](const char* name, const QString& text, const QIcon& picture,
                              QRect geometry) {
    auto* button = new QPushButton(picture, text, this);
    button->setObjectName(name);
    button->setIconSize({18, 18});
    button->setFont(buttonFont);
    SetTextColor(button, Qt::black);
    button->setGeometry(geometry);
    // Enter presses the button that has the focus.
    button->setAutoDefault(true);
    return button;
  };
  BitBtn1 = makeButton("BitBtn1", QStringLiteral("Start"), CheckMarkPicture(), {672, 304, 90, 30});
  BitBtn2 = makeButton("BitBtn2", QStringLiteral("End"), OpenDoorPicture(), {672, 338, 90, 30});

  const auto makeEdit = [&](const char* name, QRect geometry) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    return edit;
  };
  Edit1 = makeEdit("Edit1", {725, 440, 40, 20});
  Edit2 = makeEdit("Edit2", {725, 408, 40, 20});

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(654, 496, 139, 145);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setWordWrapMode(QTextOption::WordWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on to the next control; Enter starts a new line.
  Memo1->setTabChangesFocus(true);

  RadioGroup1 = new RadioGroup(QStringLiteral("Strategies"),
                               {QStringLiteral("C_Alt"), QStringLiteral("5% C_Alts"),
                                QStringLiteral("C/I_Alt"), QStringLiteral("5% I_Alt")},
                               1, this);
  RadioGroup1->setObjectName("RadioGroup1");
  RadioGroup1->setFont(choiceFont);
  SetColors(RadioGroup1, colors_.Light3D, Navy);
  RadioGroup1->setGeometry(662, 125, 131, 76);
  RadioGroup1->SetItemIndex(DefaultScenarioIndex);

  StaticText1 = new QLabel(QStringLiteral("Zantrel Simulation (Demo)"), this);
  StaticText1->setObjectName("StaticText1");
  StaticText1->setFont(bannerFont);
  SetColors(StaticText1, Qt::white, colors_.WindowText);
  StaticText1->setGeometry(64, 16, 585, 37);
  StaticText1->setFocusPolicy(Qt::NoFocus);

  RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
  RadioGroup2->OnClick = [this] { RadioGroup2Click(); };
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

void TForm1::CreateSurfaceMenu() {
  SurfaceMenu = new QMenu(this);
  SurfaceMenu->setObjectName("SurfaceMenu");
  CopySeedAction =
      SurfaceMenu->addAction(QStringLiteral("Copy seed"), this, [this] { CopySeed(); });
  SavePictureAction = SurfaceMenu->addAction(QStringLiteral("Save picture..."), this, [this] {
    SaveAs(QStringLiteral("Save picture"), QStringLiteral("png"),
           QStringLiteral("PNG pictures (*.png)"), &TForm1::SavePicture);
  });
  SaveCsvAction = SurfaceMenu->addAction(QStringLiteral("Save run as CSV..."), this, [this] {
    SaveAs(QStringLiteral("Save run as CSV"), QStringLiteral("csv"),
           QStringLiteral("CSV files (*.csv)"), &TForm1::SaveRunCsv);
  });
  SurfaceMenu->addSeparator();
  AboutAction = SurfaceMenu->addAction(QStringLiteral("About Zantrel Simulation..."), this, [this] {
    QMessageBox::about(this, QStringLiteral("About Zantrel Simulation"), AboutText());
  });
  connect(SurfaceMenu, &QMenu::aboutToShow, this, [this] {
    for (QAction* action : {CopySeedAction, SavePictureAction, SaveCsvAction}) {
      action->setEnabled(shownRun_.has_value());
    }
  });
  PaintBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PaintBox1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { SurfaceMenu->popup(PaintBox1->mapToGlobal(at)); });
}

QString AboutText() {
  return QStringLiteral(
             "<p><b>Zantrel Simulation</b> %1</p>"
             "<p>The indirect giving game: 45 strategies give, receive and are copied.</p>"
             "<p>Licensed under the Apache License, Version 2.0. To cite it, use its "
             "CITATION.cff, or: Zantrel Simulation developers, <i>Zantrel Simulation</i>, "
             "version %1.</p>")
      .arg(QString::fromUtf8(Version()));
}

void TForm1::SetTabOrder() {
  std::vector<QWidget*> chain = {BitBtn1, BitBtn2};
  for (RadioGroup* group : {RadioGroup2, RadioGroup3}) {
    for (int i = 0; i < group->Count(); ++i) chain.push_back(group->Item(i));
  }
  chain.insert(chain.end(), {Edit1, Edit2, Memo1});
  for (int i = 0; i < RadioGroup1->Count(); ++i) chain.push_back(RadioGroup1->Item(i));
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) setTabOrder(chain[i], chain[i + 1]);
}

void TForm1::FormCreate() {
  PaintB1();
}

void TForm1::PaintB() {
  PaintBox1->resize(PaintWidth, PaintHeight);
  ClearSurface(canvas_, colors_.Window.rgb());
}

void TForm1::SetUpAndRedraw() {
  shownRun_.reset();  // its picture is replaced
  PaintB();
  settings_.ApplyChoices(RadioGroup1->ItemIndex(), RadioGroup2->ItemIndex());
  population_.DefaultValues(settings_);
  DrawAll(canvas_, population_);
  PaintBox1->update(ToQRegion(canvas_.TakeDirty()));
}

// Sets up the selected scenario and draws its starting picture. The window runs it when it is
// created; the surface's own repaints only show the image, so that a desktop event never wipes
// the picture of a run.
void TForm1::PaintB1() {
  SetUpAndRedraw();
}

void TForm1::RadioGroup1Click() {
  if (running_) return;  // the run owns the population until it ends
  SetUpAndRedraw();
}

void TForm1::RadioGroup2Click() {
  if (running_) return;
  SetUpAndRedraw();
}

void TForm1::BitBtn1Click() {
  // The run lets repaints through while it goes on; a press that reached the handler anyway
  // must not start a second run over the first.
  if (running_) return;
  running_ = true;
  // A run sets up the scenario of the current choices, as every set-up does.
  settings_.ApplyChoices(RadioGroup1->ItemIndex(), RadioGroup2->ItemIndex());
  const ShownRun settings{SeedSource(), settings_};
  // As the runner does: a run seen here can be repeated with `zantrel-cli run --seed`.
  std::cerr << "seed: " << settings.Seed << std::endl;
  {
    const WaitCursor busy;
    Xoshiro256 random(settings.Seed);
    WindowRunObserver observer(*this, canvas_);
    Run<Xoshiro256> run(population_, random, &observer);
    run.Execute(settings.Settings);
  }
  shownRun_ = settings;
  Memo1->appendPlainText(QStringLiteral("Normal End of Job"));
  running_ = false;
  if (std::exchange(closeRequested_, false)) close();
}

void TForm1::BitBtn2Click() {
  close();
}

void TForm1::Preselect(int scenarioIndex, int roundLimitIndex) {
  RadioGroup1->SetItemIndex(scenarioIndex);
  RadioGroup2->SetItemIndex(roundLimitIndex);
  PaintB1();
}

void TForm1::CopySeed() {
  if (shownRun_) QGuiApplication::clipboard()->setText(QString::number(shownRun_->Seed));
}

// The surface as it is: at the end of a run the picture that `zantrel-cli run --png` draws for it.
QString TForm1::SavePicture(const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (!ImageView(canvas_.Image()).save(&file, "PNG")) {
    file.cancelWriting();
    return QStringLiteral("the picture could not be encoded as PNG");
  }
  if (!file.commit()) return file.errorString();
  return {};
}

// The run once more from its seed, headless: the model repeats it exactly, and the runner's
// recorder writes the bytes of `zantrel-cli run --seed N --agents --payoffs`.
QString TForm1::SaveRunCsv(const QString& path) {
  if (!shownRun_) return QStringLiteral("no run is shown");
  const WaitCursor busy;
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&text, &size);
  if (memory == nullptr) return QStringLiteral("out of memory");
  QString failure;
  try {
    Population population;
    Xoshiro256 random(shownRun_->Seed);
    CsvRecorder recorder(memory, true, true);
    Run<Xoshiro256> run(population, random, &recorder);
    run.Execute(shownRun_->Settings);
  } catch (const CsvWriteError& error) {
    failure = QString::fromLocal8Bit(error.what());
  }
  // The memory stream holds its last bytes until it is closed, which can fail as a write can.
  if (std::fclose(memory) != 0 && failure.isEmpty()) failure = QStringLiteral("out of memory");
  const QByteArray csv =
      failure.isEmpty() ? QByteArray(text, static_cast<qsizetype>(size)) : QByteArray();
  std::free(text);
  if (!failure.isEmpty()) return failure;

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
    return file.errorString();
  }
  return {};
}

void TForm1::SaveAs(const QString& caption, const QString& extension, const QString& filter,
                    QString (TForm1::*save)(const QString&)) {
  if (!shownRun_) return;
  const QString suggested = QStringLiteral("zantrel-%1.%2").arg(shownRun_->Seed).arg(extension);
  const QString path = AskSaveFileName(caption, suggested, filter);
  if (path.isEmpty()) return;
  const QString problem = (this->*save)(path);
  if (!problem.isEmpty()) {
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("\"%1\" could not be written: %2").arg(path, problem));
  }
}

// The button that Enter presses looks like the default button: the focused button, "End" from
// any other control, and neither from the memo, where Enter starts a new line. Qt gives the look
// to a focused button on its own but takes it from "End" when "End" loses the focus; this runs
// after Qt's change.
void TForm1::ShowDefaultButton() {
  const QWidget* focus = focusWidget();
  BitBtn1->setDefault(focus == BitBtn1);
  BitBtn2->setDefault(focus != BitBtn1 && focus != Memo1);
}

void TForm1::ShowProgress(int round, int iteration) {
  const auto show = [](QLineEdit* edit, int value) {
    if (value <= 0) return;
    const QString text = QString::number(value);
    if (edit->text() != text) edit->setText(text);
  };
  show(Edit2, round);
  show(Edit1, iteration);
  const QRegion dirty = ToQRegion(canvas_.TakeDirty());
  if (!dirty.isEmpty()) PaintBox1->update(dirty);
  // Input stays queued until the run has ended.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // Enter reaches the window when the focused control has no use for it: it presses "End".
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    BitBtn2->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (running_) {
    // A close during a run takes effect when the run has ended.
    closeRequested_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

bool TForm1::event(QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) FitFrame();
  return QWidget::event(event);
}

void TForm1::FitFrame() {
  if (frameFitted_) return;
  const QWindow* handle = windowHandle();
  if (!handle) return;
  const QMargins margins = handle->frameMargins();
  if (margins.isNull()) return;
  frameFitted_ = true;
  resize(OuterSize.width() - margins.left() - margins.right(),
         OuterSize.height() - margins.top() - margins.bottom());
}

}  // namespace zantrel
