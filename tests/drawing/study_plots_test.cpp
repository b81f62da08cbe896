// The figure files: PNG of the asked size, SVG that parses as XML with one path per curve and
// band and its texts as text; and `plot` and `--plot` end to end, with their refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <vector>

#include "charts.hpp"
#include "cli_process.hpp"
#include "study_plots.hpp"

namespace zantrel {
namespace {

using ::testing::HasSubstr;
using namespace zantrel::cli::testing;

figure::GroupSeries Series(int group, const char* name, std::vector<double> mean,
                           std::vector<double> low = {}, std::vector<double> high = {}) {
  return {group, name, std::move(mean), std::move(low), std::move(high)};
}

figure::StudyFigure BatchWithRounds() {
  figure::StudyFigure figure;
  figure.Type = figure::Kind::Batch;
  figure.Title = "scenario C_Alt, round limit 3 · 4 runs, seeds 1..4";
  figure.Caption = "A caption\nand its second line";
  figure::TrajectoryPanel panel;
  panel.Rounds = {0, 1, 2, 3};
  panel.Going = {4, 4, 3, 1};
  panel.Runs = 4;
  panel.Groups = {Series(1, "NonCoop", {60, 50, 40, 30}, {60, 40, 30, 20}, {60, 60, 50, 40}),
                  Series(5, "C_Alt 10.0", {40, 50, 60, 70}, {40, 40, 50, 60}, {40, 60, 70, 80})};
  figure.Batch.Trajectories = panel;
  figure.Batch.Finals = {{1, "NonCoop", 10, 20, 30, 40, 50}, {5, "C_Alt 10.0", 50, 60, 70, 80, 90}};
  figure.Batch.StoppedBy = {
      {"steady", 25}, {"round-limit", 75}, {"uniform-group", 0}, {"uniform-gift", 0}};
  figure.Batch.RoundsRun = {{"1", 1}, {"2", 0}, {"3", 3}};
  return figure;
}

figure::StudyFigure SweepOfTwoPanels() {
  figure::StudyFigure figure;
  figure.Type = figure::Kind::Sweep;
  figure.Title = "sweep of 4 points";
  figure.Caption = "Top row, bottom row";
  figure.XName = "benefit";
  figure.XLabels = {"1.5", "3"};
  for (const char* title : {"selection=5", "selection=10"}) {
    figure::SweepPanel panel;
    panel.Title = title;
    panel.X = {1.5, 3};
    panel.Counts = {Series(1, "NonCoop", {90, 25}, {80, 0}, {100, 50}),
                    Series(9, "I_Alt 10.0", {10, 75}, {0, 50}, {20, 100})};
    panel.Won = {Series(1, "NonCoop", {100, 50}), Series(9, "I_Alt 10.0", {0, 50})};
    if (figure.Panels.empty()) panel.Won[0] = Series(1, "NonCoop", {100, 50}, {70, 20}, {100, 80});
    figure.Panels.push_back(panel);
  }
  return figure;
}

figure::StudyFigure HeatMapOfTwoByTwo() {
  figure::StudyFigure figure;
  figure.Type = figure::Kind::HeatMap;
  figure.Title = "sweep of 3 points";
  figure.XName = "benefit";
  figure.Heat = {3, "C_Alt 5.0", "selection", {"2", "3"}, {"5", "10"}, {{100, 50}, {0, NAN}}};
  return figure;
}

QByteArray Draw(const figure::StudyFigure& figure, figure::Format format, QSize size,
                int* series = nullptr) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const int drawn = figure::WriteFigure(figure, format, size, buffer);
  if (series) *series = drawn;
  return bytes;
}

// What an SVG holds: its paths by the colour that strokes or fills them, and its texts.
struct SvgContents {
  bool Valid = false;
  std::string Error;
  std::map<std::string, int> Curves;  // stroke colour -> paths stroked 2 wide in it
  std::map<std::string, int> Bands;   // stroke colour -> paths outlined 1 wide and dashed in it
  int Translucent = 0;                // paths filled in a colour that lets others show through
  std::vector<std::string> Texts;
  // The bold texts with their font size in pixels: the titles.
  std::vector<std::pair<std::string, double>> BoldTexts;
};

SvgContents ReadSvg(const QByteArray& bytes) {
  SvgContents contents;
  QXmlStreamReader xml(bytes);
  std::vector<QXmlStreamAttributes> groups;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == u"g") groups.push_back(xml.attributes());
      if (xml.name() == u"path" && !groups.empty()) {
        const QXmlStreamAttributes& g = groups.back();
        if (g.value("stroke-width") == u"2" && g.hasAttribute("stroke")) {
          ++contents.Curves[g.value("stroke").toString().toStdString()];
        }
        if (g.value("stroke-width") == u"1" && g.hasAttribute("stroke-dasharray") &&
            g.value("fill") == u"none") {
          ++contents.Bands[g.value("stroke").toString().toStdString()];
        }
        if (g.value("fill") != u"none" && g.hasAttribute("fill-opacity") &&
            g.value("fill-opacity").toDouble() < 1) {
          ++contents.Translucent;
        }
      }
      if (xml.name() == u"text") {
        const bool bold = xml.attributes().value("font-weight") == u"700";
        const double pixels = xml.attributes().value("font-size").toDouble();
        contents.Texts.push_back(xml.readElementText().simplified().toStdString());
        if (bold) contents.BoldTexts.emplace_back(contents.Texts.back(), pixels);
      }
    } else if (xml.isEndElement() && xml.name() == u"g") {
      groups.pop_back();
    }
  }
  contents.Valid = !xml.hasError();
  contents.Error = xml.errorString().toStdString();
  return contents;
}

std::string Hex(int group) {
  return QColor::fromRgb(GroupBrushColor[group]).name().toStdString();
}

TEST(StudyPlotsTest, PngsHaveTheAskedSize) {
  struct Case {
    const char* name;
    figure::StudyFigure figure;
    QSize size;
  };
  const Case cases[] = {{"batch", BatchWithRounds(), {1200, 900}},
                        {"small batch", BatchWithRounds(), {640, 480}},
                        {"sweep", SweepOfTwoPanels(), {1000, 700}},
                        {"heat map", HeatMapOfTwoByTwo(), {700, 500}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray png = Draw(c.figure, figure::Format::Png, c.size);
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    EXPECT_EQ(image.size(), c.size);
    // Not blank: the group colours are there.
    bool groupColour = false;
    const QRgb wanted =
        0xFF000000 | GroupBrushColor[c.figure.Type == figure::Kind::HeatMap ? 3 : 1];
    for (int y = 0; y < image.height() && !groupColour; ++y) {
      for (int x = 0; x < image.width() && !groupColour; ++x)
        groupColour = image.pixel(x, y) == wanted;
    }
    EXPECT_TRUE(groupColour);
  }
}

TEST(StudyPlotsTest, SvgsHoldOnePathPerCurveAndBandAndTheirTextsAsText) {
  int series = 0;
  const SvgContents batch =
      ReadSvg(Draw(BatchWithRounds(), figure::Format::Svg, {1500, 1050}, &series));
  ASSERT_TRUE(batch.Valid) << batch.Error;
  // Per group one mean curve and one band over the rounds, the band outlined and not filled.
  EXPECT_EQ(batch.Translucent, 0);
  EXPECT_EQ(batch.Curves.at(Hex(1)), 1);
  EXPECT_EQ(batch.Curves.at(Hex(5)), 1);
  EXPECT_EQ(batch.Bands.at(Hex(1)), 1);
  EXPECT_EQ(batch.Bands.at(Hex(5)), 1);
  // Curves and bands of two groups, runs still going, the boxes and two bar charts.
  EXPECT_EQ(series, 2 * 2 + 1 + 1 + 2);
  for (const char* text : {"NonCoop", "C_Alt 10.0", "runs still going (right axis)", "agents",
                           "round-limit", "and its second line"}) {
    EXPECT_THAT(batch.Texts, ::testing::Contains(std::string(text))) << text;
  }
  EXPECT_THAT(batch.Texts, ::testing::Contains(HasSubstr("scenario C_Alt, round limit 3")));

  const SvgContents sweep =
      ReadSvg(Draw(SweepOfTwoPanels(), figure::Format::Svg, {1500, 1400}, &series));
  ASSERT_TRUE(sweep.Valid) << sweep.Error;
  // Two panels, each with a chart of counts (curve and band) and one of runs won (curve, and
  // the band of its interval where the figure has one: here the first panel's NonCoop).
  EXPECT_EQ(sweep.Translucent, 0);
  EXPECT_EQ(sweep.Curves.at(Hex(1)), 4);
  EXPECT_EQ(sweep.Curves.at(Hex(9)), 4);
  EXPECT_EQ(sweep.Bands.at(Hex(1)), 3);
  EXPECT_EQ(sweep.Bands.at(Hex(9)), 2);
  EXPECT_EQ(series, 13);
  EXPECT_THAT(sweep.Texts, ::testing::Contains(HasSubstr("selection=10")));
  EXPECT_THAT(sweep.Texts, ::testing::Contains(std::string("benefit")));

  const SvgContents heat =
      ReadSvg(Draw(HeatMapOfTwoByTwo(), figure::Format::Svg, {900, 700}, &series));
  ASSERT_TRUE(heat.Valid) << heat.Error;
  EXPECT_EQ(series, 4);  // a cell each
  for (const char* text : {"100", "50", "0", "–", "selection", "benefit"}) {
    EXPECT_THAT(heat.Texts, ::testing::Contains(std::string(text))) << text;
  }
}

figure::StudyFigure InvasionOfThree() {
  figure::StudyFigure figure;
  figure.Type = figure::Kind::Invasion;
  figure.Title = "Who invades whom: 3 strategies";
  figure.Caption = "Left: arrows";
  figure.Invasion.Strategies = {{1, 1, "s1 NonCoop v1", 60, 50, 70},
                                {21, 5, "s21 C_Alt 10.0 v1", 30, 20, 40},
                                {41, 9, "s41 I_Alt 10.0 v1", 10, 5, 15}};
  figure.Invasion.Arrows = {{1, 0, 6.5, false}, {2, 1, 1.2, true}};
  figure.Invasion.Stationary = true;
  return figure;
}

// The invasion diagram: a dot per strategy in its group's colour with its name, an arrow per
// favoured invasion (counted as a series each), and the stationary shares as bars with a
// whisker of three lines per strategy.
TEST(StudyPlotsTest, InvasionDiagramDrawsItsArrowsAndTheStationaryShares) {
  int series = 0;
  const SvgContents svg =
      ReadSvg(Draw(InvasionOfThree(), figure::Format::Svg, {1500, 820}, &series));
  ASSERT_TRUE(svg.Valid) << svg.Error;
  EXPECT_EQ(series, 2 + 1 + 3 * 3);
  for (const char* text : {"s1 NonCoop v1", "s21 C_Alt 10.0 v1", "s41 I_Alt 10.0 v1", "s21",
                           "Stationary distribution of the small-mutation limit"}) {
    EXPECT_THAT(svg.Texts, ::testing::Contains(std::string(text))) << text;
  }
  const QByteArray png = Draw(InvasionOfThree(), figure::Format::Png, {1200, 700});
  QImage image;
  ASSERT_TRUE(image.loadFromData(png, "PNG"));
  for (const int group : {1, 5, 9}) {
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y) {
      for (int x = 0; x < image.width() / 2 && !found; ++x) {
        found = image.pixel(x, y) == (0xFF000000 | GroupBrushColor[group]);
      }
    }
    EXPECT_TRUE(found) << "group " << group;
  }
  // Without a distribution the chart says why, and no bar is drawn.
  figure::StudyFigure partial = InvasionOfThree();
  partial.Invasion.Stationary = false;
  partial.Invasion.StationaryNote = "no stationary distribution: the rows hold 4 of the 6";
  const SvgContents without = ReadSvg(Draw(partial, figure::Format::Svg, {1500, 820}, &series));
  EXPECT_EQ(series, 2);
  EXPECT_THAT(without.Texts, ::testing::Contains(HasSubstr("the rows hold 4 of the 6")));
}

// Among 45 strategies each bar is named by its id in full, beside its place on the circle, and
// no name is elided to dots in a category too narrow for it; the many arrows are translucent.
TEST(StudyPlotsTest, ManyStrategiesAreNamedEachAndTheirArrowsTranslucent) {
  figure::StudyFigure figure = InvasionOfThree();
  figure.Invasion.Strategies.clear();
  figure.Invasion.Arrows.clear();
  for (int s = 1; s <= StrategyTotal; ++s) {
    const double share = 100.0 / StrategyTotal;
    figure.Invasion.Strategies.push_back(
        {s, (s - 1) / 5 + 1, "s" + std::to_string(s), share, share - 0.5, share + 0.5});
  }
  const SvgContents svg = ReadSvg(Draw(figure, figure::Format::Svg, {1500, 820}));
  ASSERT_TRUE(svg.Valid) << svg.Error;
  for (int s = 1; s <= StrategyTotal; ++s) {
    const std::string id = "s" + std::to_string(s);
    EXPECT_EQ(std::count(svg.Texts.begin(), svg.Texts.end(), id), 2) << id;
  }
  EXPECT_THAT(svg.Texts, ::testing::Not(::testing::Contains(HasSubstr("\u2026"))));
  // Their arrows, many to a strategy, are translucent, where the three's are not.
  EXPECT_EQ(svg.Translucent, 0);
  for (std::size_t k = 1; k < figure.Invasion.Strategies.size(); ++k) {
    figure.Invasion.Arrows.push_back({0, k, 2.0, false});
  }
  EXPECT_EQ(ReadSvg(Draw(figure, figure::Format::Svg, {1500, 820})).Translucent, StrategyTotal - 1);
  EXPECT_EQ(ReadSvg(Draw(InvasionOfThree(), figure::Format::Svg, {1500, 820})).Translucent, 0);
}

// A title longer than the figure is wide is set smaller and wrapped, never cut at the right
// border: in the PNG nothing is drawn in the title's rows next to the border, and in the SVG its
// lines hold every word and each fits the width at its size.
TEST(StudyPlotsTest, LongTitlesAreWrappedNotClipped) {
  figure::StudyFigure heat = HeatMapOfTwoByTwo();
  std::string title = "sweep of 4 points over benefit (2 values) and selection (2 values):";
  for (const char* setting : {"iterations=30", "discount=0.9", "stop=none", "error=0.01",
                              "update=imitation", "mutation=0.0125", "agents=100"}) {
    title += std::string(" ") + setting + ",";
  }
  title += " scenario C/I_Alt, round limit 10 · 2 runs per point, seeds 17..18 at every point";
  heat.Title = title;
  const QSize size = figure::DefaultSize(heat);

  QImage image;
  ASSERT_TRUE(image.loadFromData(Draw(heat, figure::Format::Png, size), "PNG"));
  for (int y = 0; y < 60; ++y) {
    for (int x = size.width() - 10; x < size.width(); ++x) {
      ASSERT_EQ(image.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    }
  }

  const SvgContents svg = ReadSvg(Draw(heat, figure::Format::Svg, size));
  ASSERT_TRUE(svg.Valid) << svg.Error;
  std::string joined;
  int lines = 0;
  for (const auto& [text, pixels] : svg.BoldTexts) {
    if (title.find(text) != 0 && title.find(" " + text) == std::string::npos) continue;
    ++lines;
    joined += (joined.empty() ? "" : " ") + text;
    QFont font("Liberation Sans");
    font.setPixelSize(static_cast<int>(pixels));
    font.setBold(true);
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(QString::fromStdString(text)),
              size.width() - 12)
        << text;
  }
  EXPECT_GE(lines, 2);
  EXPECT_EQ(joined, title);
}

// End to end through zantrel-cli.
TEST(PlotCommandTest, BatchPlotDrawsWhatPlotDrawsFromItsFiles) {
  const ScratchDir dir;
  const CliResult batch = RunCli(
      dir,
      "batch --runs 3 --seed 5 --rounds 4 --jobs 1 --output b.csv --trajectories t.csv --plot "
      "b.png");
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  const CliResult plot =
      RunCli(dir, "plot b.csv --trajectories t.csv --output p.png --width 1500 --height 1050");
  ASSERT_EQ(plot.exitCode, 0) << plot.err;
  QImage fromBatch, fromPlot;
  ASSERT_TRUE(fromBatch.load(QString::fromStdString((dir / "b.png").string()), "PNG"));
  ASSERT_TRUE(fromPlot.load(QString::fromStdString((dir / "p.png").string()), "PNG"));
  EXPECT_EQ(fromBatch.size(), QSize(1500, 1050));
  EXPECT_TRUE(fromBatch == fromPlot);

  const CliResult svg = RunCli(dir, "plot b.csv --output f.svg --width 800 --height 600");
  ASSERT_EQ(svg.exitCode, 0) << svg.err;
  const std::string text = ReadText(dir / "f.svg");
  EXPECT_THAT(text, HasSubstr("width=\"800"));
  EXPECT_TRUE(ReadSvg(QByteArray::fromStdString(text)).Valid);
}

// Bad input: exit code 2, a message, and no figure file nor any part of one left behind.
TEST(PlotCommandTest, BadInputExitsWithTwoAndLeavesNoFile) {
  const ScratchDir dir;
  ASSERT_EQ(RunCli(dir,
                   "batch --runs 2 --seed 1 --rounds 3 --jobs 1 --output b.csv "
                   "--trajectories t.csv")
                .exitCode,
            0);
  ASSERT_EQ(RunCli(dir,
                   "batch --runs 2 --seed 9 --rounds 3 --jobs 1 --output c.csv "
                   "--trajectories u.csv")
                .exitCode,
            0);
  ASSERT_EQ(RunCli(dir,
                   "sweep --runs 1 --seed 1 --rounds 2 --jobs 1 --vary benefit=2,3 "
                   "--output s.csv")
                .exitCode,
            0);
  WriteText(dir / "bad.csv", "run,seed\n1,2\n");
  fs::create_directory(dir / "folder");
  const fs::path older = fs::path(ZANTREL_SOURCE_DIR) / "tests" / "cli" / "older_layout";
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"plot bad.csv --output f.png", "bad.csv:1: not a study CSV"},
      {"plot b.csv --trajectories u.csv --output f.png",
       "the trajectory file belongs to another study"},
      // Files of the older layout, whose columns tell a batch from a sweep, are kept apart.
      {"plot " + (older / "batch.csv").string() + " " + (older / "sweep.csv").string() +
           " --output f.png",
       "plot the CSVs of batches and of sweeps apart"},
      {"plot b.csv --output f.jpg", "must end in .svg (vector, for papers) or .png"},
      {"plot b.csv --output folder", "must end in .svg"},
      {"plot b.csv --output folder/sub/f.png", "folder/sub/f.png"},
      {"plot b.csv --output f.png --width 10", "--width must be a whole number from 200 to 8000"},
      {"plot s.csv --output f.png --group C_Alt", "--group: unknown group \"C_Alt\""},
      {"plot s.csv --output f.png --group NonCoop", "--group draws the heat map of a sweep of two"},
      {"plot s.csv --output f.png --where nothing=1", "--where: unknown setting \"nothing\""},
      {"plot missing.csv --output f.png", "cannot read the study CSV \"missing.csv\""},
      {"batch --runs 1 --plot f.png",
       "--plot draws the figure from the study's CSV: give --output"},
      {"batch --runs 1 --output x.svg --plot x.svg", "names the same file as --output"},
      {"sweep --runs 1 --vary benefit=2,3 --vary selection=4,5 --vary iterations=9,10 "
       "--output y.csv --plot f.png",
       "--plot draws sweeps of up to two varied settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliResult result = RunCli(dir, c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.starts_with("f.") || name.find(".partial-") != std::string::npos ||
                   name == "x.svg" || name == "y.csv")
          << name;
    }
  }
}

}  // namespace
}  // namespace zantrel
