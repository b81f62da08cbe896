// `run --png` against the window: both on Qt's offscreen platform, no display needed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>

#include <memory>

#include "cli_process.hpp"
#include "form.hpp"
#include "qt_image.hpp"

namespace zantrel::cli::testing {
namespace {

using ::testing::HasSubstr;

// How many pixels two pictures of the same size differ in.
int DifferentPixels(const QImage& a, const QImage& b) {
  int different = 0;
  // The bounds come from a alone, so the caller checks the size before counting; the comparison
  // with 0 below means every pixel matches.
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) different += (a.pixel(x, y) != b.pixel(x, y));
  }
  return different;
}

TEST(RunPictureTest, ThePngIsTheWindowsSurfaceAfterTheSameSeededRun) {
  struct Case {
    int scenario;
    int roundLimitIndex;
    std::uint64_t seed;
  };
  // "5% C_Alts" ends early by a uniform group; "C/I_Alt" mutates and fills many columns.
  for (const Case& c : {Case{1, 0, 31}, Case{2, 0, 4711}}) {
    SCOPED_TRACE("scenario " + std::to_string(c.scenario));
    TForm1 form;
    // Set before BitBtn1 is clicked, so that the run starts from the seed the runner is given
    // below.
    form.SeedSource = [&] { return c.seed; };
    form.RadioGroup1->Item(c.scenario)->click();
    form.RadioGroup2->Item(c.roundLimitIndex)->click();
    form.BitBtn1->click();
    // The run has to be over once click() returns, or the surface would be compared half drawn.
    ASSERT_FALSE(form.Running());

    const ScratchDir dir;
    // The window picks a round limit by its index, the runner takes the number itself, so
    // RoundLimitChoices translates between them.
    const CliResult result = RunCli(dir, "run --seed " + std::to_string(c.seed) + " --scenario " +
                                             std::to_string(c.scenario) + " --rounds " +
                                             std::to_string(RoundLimitChoices[c.roundLimitIndex]) +
                                             " --png " + (dir / "run.png").string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    QImage png;
    ASSERT_TRUE(png.load(QString::fromStdString((dir / "run.png").string()), "PNG"));
    // Stops here on a wrong size, because the pixel loop below takes its bounds from png.
    ASSERT_EQ(png.size(), QSize(600, 600));
    const QImage window = ImageView(form.Surface().Image());
    // In RGB32 every pixel reads as opaque, so a different alpha channel or storage format in the
    // file does not count as a difference.
    EXPECT_EQ(DifferentPixels(png.convertToFormat(QImage::Format_RGB32),
                              window.convertToFormat(QImage::Format_RGB32)),
              0);
    // The newline ends the number: without it, 12 in the window would also match "rounds run:
    // 120".
    EXPECT_THAT(result.err, HasSubstr("rounds run: " + form.Edit2->text().toStdString() + "\n"));
  }
}

// The window's context menu on the surface keeps the run shown: its seed, its picture as the
// runner's `run --png` draws it and its CSV as `run --seed N --agents --payoffs` writes it, byte
// for byte. With no run shown, before the first and after a pick, only its About is on.
TEST(RunPictureTest, TheWindowsContextMenuKeepsWhatTheRunnerWritesForTheSameSeed) {
  struct Case {
    int scenario;
    int roundLimitIndex;
    std::uint64_t seed;
  };
  for (const Case& c : {Case{1, 0, 31}, Case{0, 0, 1}}) {
    SCOPED_TRACE("scenario " + std::to_string(c.scenario));
    const ScratchDir dir;
    TForm1 form;
    form.SeedSource = [&] { return c.seed; };
    form.Preselect(c.scenario, c.roundLimitIndex);
    form.show();
    std::string suggested;
    // Answers in place of a user: it records the proposed name and returns a path in the scratch
    // directory. Each save overwrites suggested, so it is checked before the next one is
    // triggered.
    form.AskSaveFileName = [&](const QString&, const QString& name, const QString&) {
      suggested = name.toStdString();
      return QString::fromStdString((dir / name.toStdString()).string());
    };
    // What a right click on the surface offers.
    const auto offered = [&] {
      // sendEvent delivers at once, so the menu can be examined on return. The point is the middle
      // of the 600 by 600 surface.
      QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(300, 300),
                              form.PaintBox1->mapToGlobal(QPoint(300, 300)));
      QApplication::sendEvent(form.PaintBox1, &click);
      // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda returns a
      // vector.
      EXPECT_TRUE(form.SurfaceMenu->isVisible());
      std::vector<std::string> enabled;
      for (const QAction* action : form.SurfaceMenu->actions()) {
        // Separators are actions too, and enabled by default.
        if (action->isEnabled() && !action->isSeparator()) {
          enabled.push_back(action->text().toStdString());
        }
      }
      // Hidden again, so that the visibility check of the next call proves a new opening.
      form.SurfaceMenu->hide();
      return enabled;
    };
    const std::vector<std::string> always = {"About Zantrel Simulation..."};
    EXPECT_EQ(offered(), always);

    form.BitBtn1->click();
    ASSERT_FALSE(form.Running());
    EXPECT_EQ(offered(), (std::vector<std::string>{"Copy seed", "Save picture...",
                                                   "Save run as CSV...", always[0]}));
    // trigger() does nothing on a disabled action, so these steps rely on the entries found
    // enabled above.
    form.CopySeedAction->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), std::to_string(c.seed));
    form.SavePictureAction->trigger();
    const std::string png = "zantrel-" + std::to_string(c.seed) + ".png";
    EXPECT_EQ(suggested, png);
    form.SaveCsvAction->trigger();
    const std::string csv = "zantrel-" + std::to_string(c.seed) + ".csv";
    EXPECT_EQ(suggested, csv);

    // Without --output the CSV arrives in runner.out. The picture gets a name of its own because
    // the window has already saved, for seed 31, zantrel-31.png in the same directory.
    const CliResult runner = RunCli(dir, "run --seed " + std::to_string(c.seed) + " --scenario " +
                                             std::to_string(c.scenario) + " --rounds " +
                                             std::to_string(RoundLimitChoices[c.roundLimitIndex]) +
                                             " --agents --payoffs --png runner.png");
    ASSERT_EQ(runner.exitCode, 0) << runner.err;
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not both files.
    EXPECT_TRUE(ReadText(dir / csv) == runner.out) << "the CSVs differ";
    EXPECT_TRUE(ReadText(dir / png) == ReadText(dir / "runner.png")) << "the PNGs differ";
    // Two empty texts would also have compared equal.
    EXPECT_FALSE(runner.out.empty());

    // Both cases start from index 0, so item 1 is a real change; a case that starts from index 1
    // would need another item here.
    form.RadioGroup2->Item(1)->click();
    EXPECT_EQ(offered(), always);
  }
}

TEST(RunPictureTest, TheCsvAndSummaryAreThoseOfRunWithoutPng) {
  const ScratchDir dir;
  const std::string run = "run --seed 8 --rounds 3 --scenario C_Alt --agents --payoffs";
  const CliResult plain = RunCli(dir, run);
  const CliResult drawn = RunCli(dir, run + " --png " + (dir / "run.png").string());
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  EXPECT_EQ(drawn.out, plain.out);
  EXPECT_EQ(drawn.err, plain.err);
  // Equal output alone would also pass if --png were ignored.
  EXPECT_TRUE(fs::exists(dir / "run.png"));
}

TEST(RunPictureTest, AnUnwritablePngFailsBeforeTheRunAndLeavesNoFiles) {
  const ScratchDir dir;
  const CliResult result =
      RunCli(dir, "run --seed 8 --rounds 3 --output " + (dir / "run.csv").string() +
                      " --png /nonexistent-zantrel-dir/run.png");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err,
              HasSubstr("cannot write the output file \"/nonexistent-zantrel-dir/run.png\""));
  // The picture's path has to be tried before the CSV is created, or an empty or partial run.csv
  // would remain.
  EXPECT_FALSE(fs::exists(dir / "run.csv"));
  // The quotes reach the shell, which passes an empty argument; without them --png would have no
  // value at all.
  const CliResult empty = RunCli(dir, "run --seed 8 --rounds 3 --png ''");
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_THAT(empty.err, HasSubstr("--png needs the name of a file to write, not an empty value"));
}

}  // namespace
}  // namespace zantrel::cli::testing

int main(int argc, char** argv) {
  // QApplication picks its platform while it is constructed, so the variable has to be set first.
  // A value already in the environment wins, which lets the tests run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Lives until main returns, because widgets such as TForm1 need an application object. It
  // removes Qt's own arguments before GoogleTest reads the rest.
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
