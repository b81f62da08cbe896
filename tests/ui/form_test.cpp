#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "chart_observer.hpp"
#include "charts.hpp"
#include "form.hpp"
#include "qt_image.hpp"
#include "qt_text_renderer.hpp"
#include "run.hpp"
#include "version.hpp"
#include "window_options.hpp"

namespace zantrel {
namespace {

constexpr std::uint64_t Seed = 4711;

std::unique_ptr<TForm1> MakeForm() {
  auto form = std::make_unique<TForm1>();
  form->SeedSource = [] { return Seed; };
  return form;
}

// The settings that the window's two choices give.
ModelSettings ChoiceSettings(int scenarioIndex, int roundLimitIndex) {
  ModelSettings settings;
  settings.ApplyChoices(scenarioIndex, roundLimitIndex);
  return settings;
}

// The canvas's pixels as the window shows them.
QImage Picture(const Canvas& canvas) {
  return ImageView(canvas.Image()).copy();
}

// The surface as the window's set-up draws it: cleared in the window colour, then the starting
// picture of the scenario.
QImage StartingPicture(const TForm1& form, int scenario, int roundLimit) {
  Population population;
  population.DefaultValues(ChoiceSettings(scenario, roundLimit));
  Canvas canvas(QtText());
  ClearSurface(canvas, form.Colors().Window.rgb());
  DrawAll(canvas, population);
  return Picture(canvas);
}

// The same run without a window: the population it leaves, its number of rounds and the picture
// it draws over the starting picture.
struct HeadlessRun {
  Population population;
  int rounds = 0;
  QImage picture;
};
HeadlessRun RunHeadless(const TForm1& form, int scenario, int roundLimitIndex) {
  HeadlessRun result;
  Canvas canvas(QtText());
  ClearSurface(canvas, form.Colors().Window.rgb());
  result.population.DefaultValues(ChoiceSettings(scenario, roundLimitIndex));
  DrawAll(canvas, result.population);
  Xoshiro256 random(Seed);
  ChartObserver observer(canvas);
  zantrel::Run<Xoshiro256> run(result.population, random, &observer);
  run.Execute(ChoiceSettings(scenario, roundLimitIndex));
  result.rounds = run.State().Round;
  result.picture = Picture(canvas);
  return result;
}

void ShowAndActivate(TForm1& form) {
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

QString MemoText(const TForm1& form) {
  return form.Memo1->toPlainText();
}

struct ControlCase {
  const char* name;
  const char* parent;
  QRect geometry;
  QString text;
};

TEST(Window, ControlsHaveTheirNamesPlacesSizesAndTexts) {
  auto form = MakeForm();
  EXPECT_EQ(form->windowTitle(), "Zantrel");
  EXPECT_EQ(form->pos(), QPoint(127, 17));
  const ControlCase cases[] = {
      {"PaintBox1", "", {32, 64, 600, 600}, ""},
      {"StaticText1", "", {64, 16, 585, 37}, "Zantrel Simulation (Demo)"},
      {"Panel1", "", {648, 112, 153, 270}, ""},
      {"RadioGroup2", "Panel1", {16, 102, 121, 59}, "Rounds"},
      {"RadioGroup3", "Panel1", {56, 174, 9, 11}, "Solving Time"},
      {"RadioGroup1", "", {662, 125, 131, 76}, "Strategies"},
      {"BitBtn1", "", {672, 304, 90, 30}, "Start"},
      {"BitBtn2", "", {672, 338, 90, 30}, "End"},
      {"Label2", "", {656, 410, 60, 15}, "Round"},
      {"Edit2", "", {725, 408, 40, 20}, ""},
      {"Label3", "", {659, 443, 60, 15}, "Iteration"},
      {"Edit1", "", {725, 440, 40, 20}, ""},
      {"Memo1", "", {654, 496, 139, 145}, ""},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* control = form->findChild<QWidget*>(c.name);
    ASSERT_NE(control, nullptr);
    const QWidget* parent = *c.parent ? form->findChild<QWidget*>(c.parent) : form.get();
    EXPECT_EQ(control->parentWidget(), parent);
    EXPECT_EQ(control->geometry(), c.geometry);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(control)) text = group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) text = edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) text = memo->toPlainText();
    EXPECT_EQ(text, c.text);
  }
  // The children of the panel lie in the window at 664, 214 and 704, 286.
  EXPECT_EQ(form->RadioGroup2->mapTo(form.get(), QPoint(0, 0)), QPoint(664, 214));
  EXPECT_EQ(form->RadioGroup3->mapTo(form.get(), QPoint(0, 0)), QPoint(704, 286));
}

TEST(Window, ChoicesHaveTheirItemsColumnsAndInitialSelections) {
  auto form = MakeForm();
  struct GroupCase {
    RadioGroup* group;
    QStringList items;
    int columns;
    int selected;
  };
  const GroupCase cases[] = {
      {form->RadioGroup1, {"C_Alt", "5% C_Alts", "C/I_Alt", "5% I_Alt"}, 1, 2},
      {form->RadioGroup2, {" 50", "100", "300", "500"}, 2, 0},
      {form->RadioGroup3, {"C 1"}, 2, 0},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.group->title().toStdString());
    ASSERT_EQ(c.group->Count(), c.items.size());
    for (int i = 0; i < c.group->Count(); ++i) EXPECT_EQ(c.group->Item(i)->text(), c.items[i]);
    EXPECT_EQ(c.group->Columns(), c.columns);
    EXPECT_EQ(c.group->ItemIndex(), c.selected);
  }
  // "Rounds" fills its columns one after the other: " 50" above "100", "300" beside " 50".
  const auto at = [&](int i) { return form->RadioGroup2->Item(i)->geometry().topLeft(); };
  EXPECT_EQ(at(0).x(), at(1).x());
  EXPECT_LT(at(0).y(), at(1).y());
  EXPECT_EQ(at(0).y(), at(2).y());
  EXPECT_LT(at(0).x(), at(2).x());
  EXPECT_EQ(at(2).x(), at(3).x());
  // "Strategies" stacks its four items in one column, inside the box.
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(form->RadioGroup1->Item(i)->x(), form->RadioGroup1->Item(0)->x());
    EXPECT_GT(form->RadioGroup1->Item(i)->y(), form->RadioGroup1->Item(i - 1)->y());
  }
  EXPECT_LE(form->RadioGroup1->Item(3)->geometry().bottom(), form->RadioGroup1->height());
}

TEST(Window, FontsColoursButtonsAndMemoSettings) {
  auto form = MakeForm();
  struct FontCase {
    QWidget* control;
    QString family;
    int pixels;
    bool bold;
  };
  const FontCase fonts[] = {
      {form->Edit1, "IPAPGothic", 12, false},     {form->Memo1, "IPAPGothic", 12, false},
      {form->Label2, "IPAPGothic", 13, true},     {form->RadioGroup3, "IPAPGothic", 13, true},
      {form->RadioGroup1, "IPAGothic", 13, true}, {form->RadioGroup2, "IPAGothic", 13, true},
      {form->BitBtn1, "IPAGothic", 13, true},     {form->BitBtn2, "IPAGothic", 13, true},
  };
  for (const FontCase& c : fonts) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    EXPECT_EQ(QFontInfo(c.control->font()).family(), c.family);
    EXPECT_EQ(c.control->font().pixelSize(), c.pixels);
    EXPECT_EQ(c.control->font().bold(), c.bold);
  }
  EXPECT_EQ(QFontInfo(form->StaticText1->font()).family(), "Lato");
  EXPECT_EQ(form->StaticText1->font().pixelSize(), 24);
  EXPECT_EQ(form->StaticText1->font().weight(), QFont::Black);

  const QColor navy(0x00, 0x00, 0x80);
  for (QLabel* label : {form->Label2, form->Label3}) {
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), navy);
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(label->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  }
  EXPECT_EQ(form->StaticText1->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(form->RadioGroup1->palette().color(QPalette::WindowText), navy);
  EXPECT_EQ(form->BitBtn1->palette().color(QPalette::ButtonText), QColor(Qt::black));

  for (QPushButton* button : {form->BitBtn1, form->BitBtn2}) {
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->iconSize(), QSize(18, 18));
  }
  // The insides of the edit boxes and the memo are in the window colour, the window's background
  // in button face.
  ASSERT_NE(form->Colors().Window, form->Colors().BtnFace);
  form->show();
  for (QWidget* edit : {static_cast<QWidget*>(form->Edit1), static_cast<QWidget*>(form->Edit2),
                        static_cast<QWidget*>(form->Memo1->viewport())}) {
    SCOPED_TRACE(edit->objectName().toStdString());
    const QImage inside = edit->grab().toImage();
    EXPECT_EQ(QColor(inside.pixel(inside.width() / 2, inside.height() / 2)), form->Colors().Window);
  }
  EXPECT_EQ(QColor(form->grab(QRect(820, 20, 1, 1)).toImage().pixel(0, 0)), form->Colors().BtnFace);

  EXPECT_EQ(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_FALSE(form->Memo1->isReadOnly());
  EXPECT_FALSE(form->Edit1->isReadOnly());
  for (QWidget* passive :
       {static_cast<QWidget*>(form->PaintBox1), static_cast<QWidget*>(form->Label2),
        static_cast<QWidget*>(form->Label3), static_cast<QWidget*>(form->StaticText1)}) {
    EXPECT_EQ(passive->focusPolicy(), Qt::NoFocus) << passive->objectName().toStdString();
  }
}

TEST(Window, StackingAndTabOrder) {
  auto form = MakeForm();
  // Controls created later lie on top: the surface and the labels at the bottom, the panel below
  // the choice and the buttons it backs, the banner on top.
  const QObjectList& children = form->children();
  const auto rank = [&](QWidget* w) { return children.indexOf(w); };
  const std::vector<QWidget*> stack = {form->PaintBox1, form->Panel1,      form->BitBtn1,
                                       form->BitBtn2,   form->Edit1,       form->Edit2,
                                       form->Memo1,     form->RadioGroup1, form->StaticText1};
  for (std::size_t i = 1; i < stack.size(); ++i) {
    EXPECT_LT(rank(stack[i - 1]), rank(stack[i])) << stack[i]->objectName().toStdString();
  }
  EXPECT_LT(rank(form->Label2), rank(form->Panel1));

  // Tab order, with each radio button standing for its group.
  std::vector<QWidget*> order;
  QWidget* widget = form->BitBtn1;
  for (int step = 0; step < 100; ++step) {
    if (widget->focusPolicy() & Qt::TabFocus) {
      QWidget* control = widget;
      if (qobject_cast<QRadioButton*>(widget)) control = widget->parentWidget();
      if (order.empty() || order.back() != control) order.push_back(control);
    }
    widget = widget->nextInFocusChain();
    if (widget == form->BitBtn1) break;
  }
  const std::vector<QWidget*> expected = {form->BitBtn1,     form->BitBtn2,    form->RadioGroup2,
                                          form->RadioGroup3, form->Edit1,      form->Edit2,
                                          form->Memo1,       form->RadioGroup1};
  EXPECT_EQ(order, expected);
}

// The default-button look is on the button that Enter presses: the focused button, "End" from any
// other control, neither from the memo, where Enter starts a new line.
TEST(Window, TheDefaultButtonLookFollowsWhatEnterPresses) {
  auto form = MakeForm();
  // Before the window is shown the focus waits on "Start".
  EXPECT_TRUE(form->BitBtn1->isDefault());
  EXPECT_FALSE(form->BitBtn2->isDefault());
  ShowAndActivate(*form);
  struct Case {
    QWidget* focus;
    bool startLooksDefault, endLooksDefault;
  };
  const Case cases[] = {
      {form->BitBtn2, false, true},
      {form->BitBtn1, true, false},
      {form->Edit1, false, true},
      {form->Memo1, false, false},
      {form->RadioGroup1->Item(2), false, true},
      {form->BitBtn1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus->objectName().toStdString() + " " + c.focus->metaObject()->className());
    c.focus->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), c.focus);
    EXPECT_EQ(form->BitBtn1->isDefault(), c.startLooksDefault);
    EXPECT_EQ(form->BitBtn2->isDefault(), c.endLooksDefault);
  }
}

// A choice is one tab stop, its selected item: Tab from the memo enters "Strategies" there, and
// Tab from there leaves the choice.
TEST(Window, TabEntersAChoiceAtItsSelectedItem) {
  auto form = MakeForm();
  ShowAndActivate(*form);
  const auto tabFromMemo = [&] {
    form->Memo1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->Memo1, Qt::Key_Tab);
    return QApplication::focusWidget();
  };
  EXPECT_EQ(tabFromMemo(), form->RadioGroup1->Item(2));  // "C/I_Alt", selected at start-up
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->BitBtn1);

  form->RadioGroup1->Item(0)->click();
  EXPECT_EQ(tabFromMemo(), form->RadioGroup1->Item(0));
  // The arrow keys still move within the choice, selecting as they go.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), form->RadioGroup1->Item(1));
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(tabFromMemo(), form->RadioGroup1->Item(1));
}

// Each radio indicator lies inside its own row: in "Strategies" rows of 13 to 14 pixels, the
// desktop style's 14-pixel indicators touched and were clipped.
TEST(Window, RadioIndicatorsFitTheirRows) {
  auto form = MakeForm();
  form->show();
  for (RadioGroup* group : {form->RadioGroup1, form->RadioGroup2}) {
    SCOPED_TRACE(group->title().toStdString());
    for (int i = 0; i < group->Count(); ++i) {
      QRadioButton* item = group->Item(i);
      QStyleOptionButton option;
      option.initFrom(item);
      const QRect indicator =
          item->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, item);
      EXPECT_TRUE(item->rect().adjusted(0, 1, 0, -1).contains(indicator))
          << "row " << item->height() << " px, indicator " << indicator.height() << " px";
      if (i > 0 && item->x() == group->Item(i - 1)->x()) {
        EXPECT_FALSE(item->geometry().intersects(group->Item(i - 1)->geometry()));
      }
    }
  }
}

TEST(Window, OpensOnTheCIAltStartWithTheFocusOnStart) {
  auto form = MakeForm();
  EXPECT_EQ(Picture(form->Surface()), StartingPicture(*form, 2, 0));
  Population start;
  start.DefaultValues(ChoiceSettings(2, 0));
  EXPECT_EQ(form->CurrentPopulation().AgentStrategy, start.AgentStrategy);
  EXPECT_EQ(form->CurrentSettings().RoundLimit, 50);

  ShowAndActivate(*form);
  EXPECT_EQ(QApplication::focusWidget(), form->BitBtn1);
  // The outer frame is the designed 844 x 709 where the platform reports a frame; otherwise the
  // client area keeps the designed size.
  const QRect frame = form->frameGeometry();
  if (frame.size() != form->size()) {
    EXPECT_EQ(frame.size(), TForm1::OuterSize);
  } else {
    EXPECT_EQ(form->size(), TForm1::DesignedClientSize);
  }
}

TEST(Window, PickingAChoiceSetsUpAndRedrawsAtOnce) {
  auto form = MakeForm();
  form->RadioGroup1->Item(0)->click();  // "C_Alt"
  EXPECT_EQ(Picture(form->Surface()), StartingPicture(*form, 0, 0));
  EXPECT_EQ(form->CurrentPopulation().GroupCount[6], 0);
  EXPECT_EQ(form->CurrentPopulation().InitialGroupCount[2], 10);

  form->RadioGroup2->Item(3)->click();  // "500"
  EXPECT_EQ(form->CurrentSettings().RoundLimit, 500);
  EXPECT_EQ(Picture(form->Surface()), StartingPicture(*form, 0, 3));
}

TEST(Window, RunDrawsCountsAndReportsLikeTheHeadlessRunThenAChoiceResets) {
  auto form = MakeForm();
  ShowAndActivate(*form);
  const HeadlessRun expected = RunHeadless(*form, 2, 0);
  ASSERT_GT(expected.rounds, 1);

  // What the user typed: the counters are overwritten, the memo keeps it.
  form->Edit2->setText("typed");
  form->Memo1->setPlainText("my note");

  form->BitBtn1->click();
  EXPECT_FALSE(form->Running());
  EXPECT_EQ(form->Edit2->text(), QString::number(expected.rounds));
  EXPECT_EQ(form->Edit1->text(), "300");
  EXPECT_EQ(MemoText(*form), "my note\nNormal End of Job");
  EXPECT_EQ(form->CurrentPopulation().AgentStrategy, expected.population.AgentStrategy);
  EXPECT_EQ(Picture(form->Surface()), expected.picture);
  // One column per round and no more.
  const QImage& image = Picture(form->Surface());
  const auto columnPixel = [&](int column) {
    return image.pixel(100 + 8 * (column - 1) + 4, 548) & 0xFFFFFF;
  };
  EXPECT_NE(columnPixel(1), colors::White);
  EXPECT_NE(columnPixel(expected.rounds), colors::White);
  if (expected.rounds < 50) {
    EXPECT_EQ(columnPixel(expected.rounds + 1), colors::White);
  }
  // What the surface shows is what was drawn.
  EXPECT_EQ(form->PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32),
            expected.picture);

  // A second run starts afresh and adds a second line.
  form->BitBtn1->click();
  EXPECT_EQ(MemoText(*form), "my note\nNormal End of Job\nNormal End of Job");
  EXPECT_EQ(Picture(form->Surface()), expected.picture);

  // Another round limit resets the population and the picture; the counters stay.
  form->RadioGroup2->Item(1)->click();
  EXPECT_EQ(Picture(form->Surface()), StartingPicture(*form, 2, 1));
  Population start;
  start.DefaultValues(ChoiceSettings(2, 1));
  EXPECT_EQ(form->CurrentPopulation().StrategyCount, start.StrategyCount);
  EXPECT_EQ(form->Edit2->text(), QString::number(expected.rounds));
  EXPECT_EQ(form->Edit1->text(), "300");
}

TEST(Window, RepaintsKeepThePictureAndThePopulationOfARun) {
  auto form = MakeForm();
  ShowAndActivate(*form);
  form->BitBtn1->click();
  const QImage afterRun = Picture(form->Surface()).copy();
  const Population evolved = form->CurrentPopulation();

  form->PaintBox1->repaint();
  form->hide();  // as when minimised and restored
  form->show();
  form->resize(300, 300);  // shrunk and enlarged again
  form->resize(TForm1::DesignedClientSize);
  QApplication::processEvents();

  EXPECT_EQ(Picture(form->Surface()), afterRun);
  EXPECT_EQ(form->CurrentPopulation().AgentStrategy, evolved.AgentStrategy);
  EXPECT_EQ(form->PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32), afterRun);
}

TEST(Window, CloseDuringARunTakesEffectWhenItEndsAndStartIsNotEnteredTwice) {
  auto form = MakeForm();
  ShowAndActivate(*form);
  bool fired = false;
  bool runningThen = false;
  bool visibleAfterClose = false;
  // The timer fires at the run's first refresh, inside the handler.
  QTimer::singleShot(0, form.get(), [&] {
    fired = true;
    runningThen = form->Running();
    form->close();
    visibleAfterClose = form->isVisible();
    form->BitBtn1Click();  // returns at once
  });
  form->BitBtn1->click();
  EXPECT_TRUE(fired);
  EXPECT_TRUE(runningThen);
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(MemoText(*form), "Normal End of Job");

  // The request was used up: a later run leaves the window open.
  form->show();
  form->BitBtn1->click();
  EXPECT_TRUE(form->isVisible());
}

// Where a refresh can lie in a run's order of updates, as (round, step): a round's start shows the
// new round while the iteration counter still shows the previous round's 300, or nothing in the
// first round of a fresh window (step 0); its iterations 1..300 follow; its end draws its column
// (step 301). With the column not drawn, 300 is either the start or the last iteration.
struct Sample {
  int round, iteration, columns;
};
std::vector<std::pair<int, int>> RunPositions(const Sample& s) {
  if (s.columns == s.round) {
    if (s.iteration == 300) return {{s.round, 301}};
    return {};
  }
  if (s.columns != s.round - 1) return {};
  if (s.iteration == 0) {
    if (s.round == 1) return {{1, 0}};
    return {};
  }
  if (s.iteration == 300 && s.round > 1) return {{s.round, 0}, {s.round, 300}};
  if (s.iteration >= 1 && s.iteration <= 300) return {{s.round, s.iteration}};
  return {};
}

// Samples the window at its refreshes during a run: the counters and the columns drawn so far
// always show a state that the run passes through, in the order it passes through them. Choice
// handlers entered meanwhile leave the run alone: it ends as the headless run does.
TEST(Window, RefreshesShowTheRunAsFarAsItHasGone) {
  auto form = MakeForm();
  form->RadioGroup1->Item(0)->click();  // "C_Alt": this seed goes the full 50 rounds
  ShowAndActivate(*form);
  const HeadlessRun expected = RunHeadless(*form, 0, 0);
  ASSERT_EQ(expected.rounds, 50);

  std::vector<Sample> samples;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, form.get(), [&] {
    if (!form->Running() || form->Edit2->text().isEmpty()) return;
    const QImage& image = Picture(form->Surface());
    int columns = 0;
    while (columns < 50 && (image.pixel(100 + 8 * columns + 4, 548) & 0xFFFFFF) != colors::White) {
      ++columns;
    }
    samples.push_back({form->Edit2->text().toInt(), form->Edit1->text().toInt(), columns});
    form->RadioGroup1Click();
    form->RadioGroup2Click();
  });
  sampler.start(5);
  form->BitBtn1->click();
  sampler.stop();

  ASSERT_FALSE(samples.empty());
  std::pair<int, int> reached{0, 0};
  for (const Sample& s : samples) {
    SCOPED_TRACE(testing::Message() << "round " << s.round << " iteration " << s.iteration
                                    << " columns " << s.columns);
    ASSERT_GE(s.round, 1);
    ASSERT_LE(s.round, 50);
    // The earliest place in the run that fits the sample and does not go back.
    const auto positions = RunPositions(s);
    const auto next = std::find_if(positions.begin(), positions.end(),
                                   [&](const std::pair<int, int>& at) { return at >= reached; });
    ASSERT_NE(next, positions.end())
        << "no state of the run after round " << reached.first << " step " << reached.second;
    reached = *next;
  }
  EXPECT_EQ(form->Edit2->text(), "50");
  EXPECT_EQ(form->Edit1->text(), "300");
  EXPECT_EQ(Picture(form->Surface()), expected.picture);
  EXPECT_EQ(form->CurrentPopulation().AgentStrategy, expected.population.AgentStrategy);
}

// Every "Start" prints its seed, as the runner does, and shows the wait cursor until the run
// has ended.
TEST(Window, StartPrintsItsSeedAndShowsAWaitCursorWhileItRuns) {
  auto form = MakeForm();
  ShowAndActivate(*form);
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  std::optional<Qt::CursorShape> during;
  QTimer::singleShot(0, form.get(), [&] {
    if (const QCursor* cursor = QApplication::overrideCursor()) during = cursor->shape();
  });
  testing::internal::CaptureStderr();
  form->BitBtn1->click();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "seed: " + std::to_string(Seed) + "\n");
  ASSERT_TRUE(during.has_value()) << "no override cursor during the run";
  EXPECT_EQ(*during, Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_TRUE(form->RunShown().has_value());
  EXPECT_EQ(form->RunShown()->Seed, Seed);
}

// --seed, --scenario and --rounds of the command line: the choices preselected and set up, and
// every "Start" repeating the run of the seed.
TEST(Window, PreselectedChoicesAndAFixedSeed) {
  auto form = MakeForm();
  form->Preselect(0, 3);
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(form->RadioGroup2->ItemIndex(), 3);
  EXPECT_EQ(form->CurrentSettings().RoundLimit, 500);
  EXPECT_EQ(Picture(form->Surface()), StartingPicture(*form, 0, 3));

  const WindowOptions options = ParseWindowOptions({"--seed=77", "--scenario", "5% I_Alt"});
  ASSERT_TRUE(options.Seed.has_value());
  form->SeedSource = [&] { return *options.Seed; };
  form->Preselect(options.ScenarioIndex, options.RoundLimitIndex);
  form->BitBtn1->click();
  const QImage first = Picture(form->Surface()).copy();
  form->BitBtn1->click();
  EXPECT_EQ(Picture(form->Surface()), first);
  EXPECT_EQ(form->RunShown()->Seed, 77u);
  EXPECT_EQ(form->RunShown()->Settings.Start.Scenario, 3);
  EXPECT_EQ(form->RunShown()->Settings.RoundLimit, 50);
}

// "About Zantrel Simulation" in the surface's menu, on before any run: the version of the build,
// the licence and how to cite.
TEST(Window, AboutNamesTheVersionTheLicenceAndHowToCite) {
  auto form = MakeForm();
  QString shown;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown = box->text();
    box->accept();
  });
  ASSERT_TRUE(form->AboutAction->isEnabled());
  form->AboutAction->trigger();
  EXPECT_TRUE(shown.contains(QStringLiteral("Zantrel Simulation</b> ") + Version()))
      << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Apache License, Version 2.0")));
  EXPECT_TRUE(shown.contains(QStringLiteral("CITATION.cff")));
}

struct KeyCase {
  const char* name;
  QWidget* (*target)(TForm1&);
  Qt::Key key;
  bool closes;
  bool runs;
};

TEST(Window, Keyboard) {
  const KeyCase cases[] = {
      {"Enter on Start starts a run", [](TForm1& f) -> QWidget* { return f.BitBtn1; },
       Qt::Key_Return, false, true},
      {"Escape does nothing", [](TForm1& f) -> QWidget* { return f.BitBtn1; }, Qt::Key_Escape,
       false, false},
      {"Enter on End closes", [](TForm1& f) -> QWidget* { return f.BitBtn2; }, Qt::Key_Return, true,
       false},
      {"Enter in an edit box presses End", [](TForm1& f) -> QWidget* { return f.Edit1; },
       Qt::Key_Enter, true, false},
      {"Enter in the memo starts a new line", [](TForm1& f) -> QWidget* { return f.Memo1; },
       Qt::Key_Return, false, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = MakeForm();
    ShowAndActivate(*form);
    QWidget* target = c.target(*form);
    target->setFocus();
    QTest::keyClick(target, c.key);
    EXPECT_EQ(!form->isVisible(), c.closes);
    EXPECT_EQ(MemoText(*form).contains("Normal End of Job"), c.runs);
    if (target == form->Memo1) {
      EXPECT_EQ(MemoText(*form), "\n");
    }
  }

  // After a pick in a choice the focus is on a radio button: Enter closes the window.
  auto form = MakeForm();
  ShowAndActivate(*form);
  QRadioButton* item = form->RadioGroup1->Item(0);
  QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
  ASSERT_EQ(form->RadioGroup1->ItemIndex(), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace zantrel
