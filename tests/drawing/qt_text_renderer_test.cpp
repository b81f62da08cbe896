// The canvas's letters through Qt's fonts, and the canvas as Qt types for the window.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include <set>
#include <string_view>

#include "canvas.hpp"
#include "qt_image.hpp"
#include "qt_text_renderer.hpp"

namespace zantrel {
namespace {

// Pixels read back as 0xAARRGGBB with full alpha, while the canvas's colour fields are set as
// 0xRRGGBB: a font colour of 0xFF0000 must come back as 0xFFFF0000.
constexpr Color White = 0xFFFFFFFF;
constexpr Color Red = 0xFFFF0000;
constexpr Color Blue = 0xFF0000FF;

Color At(const Canvas& canvas, int x, int y) {
  return canvas.Image().At(x, y);
}

TEST(QtText, FillsItsBoxWithTheBrushAndDrawsInTwoColoursOnly) {
  Canvas canvas(QtText());
  canvas.FontName = TimesNewRomanFace();
  canvas.FontStyleValue = Canvas::FontStyle::Bold;
  canvas.FontSize = 12;
  canvas.FontColor = 0xFF0000;
  canvas.BrushColor = 0x0000FF;
  canvas.TextOut(50, 60, "Strategy Map");
  // Measured with the font fields still as they were for TextOut, so this is the box that the text
  // should have filled.
  const Size box = canvas.TextExtent("Strategy Map");
  ASSERT_GT(box.Width, 40);
  ASSERT_GE(box.Height, 16);

  // A set keeps each colour once, so a single blended pixel at a letter's edge adds a third entry
  // and fails the comparison.
  std::set<Color> inside;
  for (int y = 60; y < 60 + box.Height; ++y) {
    for (int x = 50; x < 50 + box.Width; ++x) inside.insert(At(canvas, x, y));
  }
  EXPECT_EQ(inside, (std::set<Color>{Red, Blue})) << "no blend of the two colours: no antialiasing";
  // The box starts at the given corner and ends with the text's extent.
  EXPECT_EQ(At(canvas, 50, 60), Blue);
  // The box is half-open: its columns run from 50 to 50 + Width - 1, so the pixel at 50 + Width
  // must still have the blank canvas's white, as must those just left, above and below.
  EXPECT_EQ(At(canvas, 49, 60), White);
  EXPECT_EQ(At(canvas, 50, 59), White);
  EXPECT_EQ(At(canvas, 50 + box.Width, 60), White);
  EXPECT_EQ(At(canvas, 50, 60 + box.Height), White);
}

TEST(QtText, ExtentIsTheFontsAdvanceAndLineHeight) {
  const FontFace face = ResolveFace(TimesNewRomanFace(), true);
  QFont font(face.family);
  font.setPixelSize(PixelHeightOfPoints(10));
  font.setWeight(static_cast<QFont::Weight>(face.weight));
  // Hinting and antialiasing can change a glyph's advance, so these must match the renderer's own
  // font for the widths to agree to the pixel.
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  font.setHintingPreference(QFont::PreferFullHinting);
  const QFontMetrics metrics(font);
  const Size extent = QtText().Extent({std::string(TimesNewRomanFace()), 10, true}, "iteration");
  EXPECT_EQ(extent.Width, metrics.horizontalAdvance(QStringLiteral("iteration")));
  EXPECT_EQ(extent.Height, metrics.height());
}

TEST(QtText, LargerSizesDrawTallerText) {
  Canvas canvas(QtText());
  canvas.FontName = TimesNewRomanFace();
  canvas.FontStyleValue = Canvas::FontStyle::Bold;
  canvas.FontSize = 8;
  // The extent follows the font fields at the time of the call, so one canvas can give both
  // heights.
  const int small = canvas.TextExtent("8").Height;
  canvas.FontSize = 12;
  const int large = canvas.TextExtent("8").Height;
  EXPECT_LT(small, large);
}

struct FaceCase {
  std::string_view designed;
  bool bold;
  QString family;
  int weight;
};

// The Windows faces of the design resolve to fonts that the set-up script installs; the test
// fails when a font package is missing, since Qt would otherwise substitute any face it finds.
TEST(QtText, DesignedFacesResolveToInstalledFonts) {
  // Weight depends on the face as well as on the bold flag: the last case asks for bold and
  // expects Black, not Bold.
  const FaceCase cases[] = {
      {TimesNewRomanFace(), true, "Liberation Serif", QFont::Bold},
      {ProportionalGothicFace(), false, "IPAPGothic", QFont::Normal},
      {FixedGothicFace(), true, "IPAGothic", QFont::Bold},
      {ArialBlackFace(), true, "Lato", QFont::Black},
  };
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.family.toStdString());
    const FontFace face = ResolveFace(c.designed, c.bold);
    EXPECT_EQ(face.family, c.family);
    EXPECT_EQ(face.weight, c.weight);
    QFont font(face.family);
    font.setWeight(static_cast<QFont::Weight>(face.weight));
    // QFont::family() would only repeat the requested name; QFontInfo tells which font Qt really
    // matched.
    EXPECT_EQ(QFontInfo(font).family(), c.family);
  }
}

TEST(QtImage, ViewShowsTheCanvasPixelsAndRegionTheDirtyAreas) {
  Canvas canvas(QtText());
  // Empties the list of dirty areas, so that the later call returns just what the two rectangles
  // touched.
  canvas.TakeDirty();
  canvas.PenColor = 0xFF0000;
  canvas.BrushColor = 0x0000FF;
  // Right and bottom are exclusive: columns 10 to 29 and rows 20 to 24, hence the 20 by 5 region
  // below and white at x = 30.
  canvas.Rectangle(10, 20, 30, 25);
  // One pixel in size, so it is all outline and shows the pen's red.
  canvas.Rectangle(400, 400, 401, 401);
  const QImage view = ImageView(canvas.Image());
  ASSERT_EQ(view.size(), QSize(Canvas::Width, Canvas::Height));
  EXPECT_EQ(view.pixel(10, 20), Red);
  EXPECT_EQ(view.pixel(15, 22), Blue);
  EXPECT_EQ(view.pixel(30, 20), White);
  EXPECT_EQ(view.pixel(400, 400), Red);

  const QRegion region = ToQRegion(canvas.TakeDirty());
  // The two areas must stay apart: one bounding box around both would be 391 by 381 and would not
  // compare equal.
  EXPECT_EQ(region, QRegion(10, 20, 20, 5) | QRegion(400, 400, 1, 1));
}

}  // namespace
}  // namespace zantrel
