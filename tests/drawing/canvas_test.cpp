#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include <set>

#include "canvas.hpp"

namespace zantrel {
namespace {

constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;

QRgb At(const Canvas& canvas, int x, int y) {
  return canvas.Image().pixel(x, y);
}

struct RectangleCase {
  const char* name;
  int x1, y1, x2, y2;
};

// Pen red, brush blue: the area X1..X2-1 by Y1..Y2-1 is blue inside and red on its outermost
// ring; nothing else changes.
TEST(CanvasRectangle, FillsAndOutlinesWithoutRightAndBottomEdge) {
  const RectangleCase cases[] = {
      {"ordinary", 10, 20, 16, 25},
      {"one pixel", 30, 30, 31, 31},
      {"two by two", 40, 40, 42, 42},
      {"touching the image's corner", 590, 590, 600, 600},
  };
  for (const RectangleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    canvas.PenColor = QColor(Red);
    canvas.BrushColor = QColor(Blue);
    canvas.Rectangle(c.x1, c.y1, c.x2, c.y2);
    for (int y = c.y1 - 2; y <= c.y2 + 1; ++y) {
      for (int x = c.x1 - 2; x <= c.x2 + 1; ++x) {
        if (x < 0 || y < 0 || x >= Canvas::Width || y >= Canvas::Height) continue;
        const bool inside = x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2;
        const bool ring = inside && (x == c.x1 || x == c.x2 - 1 || y == c.y1 || y == c.y2 - 1);
        const QRgb expected = ring ? Red : inside ? Blue : White;
        ASSERT_EQ(At(canvas, x, y), expected) << "at " << x << ", " << y;
      }
    }
  }
}

TEST(CanvasRectangle, WholeSurfaceIncludingEdges) {
  Canvas canvas;
  canvas.PenColor = QColor(Blue);
  canvas.BrushColor = QColor(Blue);
  canvas.Rectangle(0, 0, 600, 600);
  for (const QPoint p : {QPoint(0, 0), QPoint(599, 599), QPoint(300, 300), QPoint(599, 0)}) {
    EXPECT_EQ(At(canvas, p.x(), p.y()), Blue);
  }
}

TEST(CanvasLine, LeavesOutItsEndPointAndMovesThePosition) {
  Canvas canvas;
  canvas.PenColor = QColor(Red);
  canvas.MoveTo(10, 10);
  canvas.LineTo(10, 20);  // down
  EXPECT_EQ(canvas.PenPos(), QPoint(10, 20));
  canvas.LineTo(30, 20);  // right, from where the last line ended
  for (int y = 10; y < 20; ++y) EXPECT_EQ(At(canvas, 10, y), Red) << y;
  for (int x = 10; x < 30; ++x) EXPECT_EQ(At(canvas, x, 20), Red) << x;
  EXPECT_EQ(At(canvas, 30, 20), White);  // the last end point
  EXPECT_EQ(At(canvas, 10, 9), White);
  EXPECT_EQ(At(canvas, 11, 19), White);

  canvas.MoveTo(100, 100);
  canvas.LineTo(105, 105);  // a diagonal: one pixel per step
  for (int k = 0; k < 5; ++k) EXPECT_EQ(At(canvas, 100 + k, 100 + k), Red) << k;
  EXPECT_EQ(At(canvas, 105, 105), White);
  EXPECT_EQ(At(canvas, 101, 100), White);
}

TEST(CanvasPolygon, FillsInsideAndDrawsEveryEdgeIncludingTheVertices) {
  Canvas canvas;
  canvas.PenColor = QColor(Red);
  canvas.BrushColor = QColor(Blue);
  const QPoint square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  canvas.Polygon(square);
  for (int y = 8; y <= 22; ++y) {
    for (int x = 8; x <= 22; ++x) {
      const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
      const bool edge = inside && (x == 10 || x == 20 || y == 10 || y == 20);
      ASSERT_EQ(At(canvas, x, y), edge ? Red : inside ? Blue : White) << x << ", " << y;
    }
  }
}

TEST(CanvasPolygon, TriangleNarrowsToItsPoint) {
  // A quadrilateral whose two right-hand corners coincide, as a band that dies out in a column.
  Canvas canvas;
  canvas.PenColor = QColor(Blue);
  canvas.BrushColor = QColor(Blue);
  const QPoint band[] = {{100, 400}, {108, 420}, {108, 420}, {100, 440}};
  canvas.Polygon(band);
  // The point, which the steep edges reach with a few pixels in the last column.
  EXPECT_EQ(At(canvas, 108, 420), Blue);
  EXPECT_EQ(At(canvas, 108, 416), White);
  EXPECT_EQ(At(canvas, 108, 424), White);
  for (int y = 400; y <= 440; ++y) EXPECT_EQ(At(canvas, 100, y), Blue) << y;  // the left side
  EXPECT_EQ(At(canvas, 104, 411), Blue);                                      // inside, half way
  EXPECT_EQ(At(canvas, 104, 405), White);  // above the upper edge
  EXPECT_EQ(At(canvas, 104, 435), White);  // below the lower edge
  EXPECT_EQ(At(canvas, 99, 420), White);
  EXPECT_EQ(At(canvas, 109, 420), White);
}

TEST(CanvasText, FillsItsBoxWithTheBrushAndDrawsInTwoColoursOnly) {
  Canvas canvas;
  canvas.FontName = TimesNewRomanFace();
  canvas.FontStyleValue = Canvas::FontStyle::Bold;
  canvas.FontSize = 12;
  canvas.FontColor = QColor(Red);
  canvas.BrushColor = QColor(Blue);
  canvas.TextOut(50, 60, QStringLiteral("Strategy Map"));
  const QSize box = canvas.TextExtent(QStringLiteral("Strategy Map"));
  ASSERT_GT(box.width(), 40);
  ASSERT_GE(box.height(), 16);

  std::set<QRgb> inside;
  for (int y = 60; y < 60 + box.height(); ++y) {
    for (int x = 50; x < 50 + box.width(); ++x) inside.insert(At(canvas, x, y));
  }
  EXPECT_EQ(inside, (std::set<QRgb>{Red, Blue})) << "no blend of the two colours: no antialiasing";
  // The box starts at the given corner and ends with the text's extent.
  EXPECT_EQ(At(canvas, 50, 60), Blue);
  EXPECT_EQ(At(canvas, 49, 60), White);
  EXPECT_EQ(At(canvas, 50, 59), White);
  EXPECT_EQ(At(canvas, 50 + box.width(), 60), White);
  EXPECT_EQ(At(canvas, 50, 60 + box.height()), White);
}

TEST(CanvasText, TextCutByTheImageEdgesKeepsItsVisiblePart) {
  const auto draw = [](Canvas& canvas, int x, int y) {
    canvas.FontName = TimesNewRomanFace();
    canvas.FontStyleValue = Canvas::FontStyle::Bold;
    canvas.FontSize = 12;
    canvas.FontColor = QColor(Red);
    canvas.BrushColor = QColor(Blue);
    canvas.TextOut(x, y, QStringLiteral("Wg"));
  };
  Canvas whole;
  draw(whole, 100, 100);
  const QSize box = whole.TextExtent(QStringLiteral("Wg"));
  struct Corner {
    int x, y;
  };
  for (const Corner corner : {Corner{-5, -3}, Corner{Canvas::Width - 6, Canvas::Height - 7}}) {
    SCOPED_TRACE(testing::Message() << corner.x << ", " << corner.y);
    Canvas cut;
    draw(cut, corner.x, corner.y);
    for (int dy = 0; dy < box.height(); ++dy) {
      for (int dx = 0; dx < box.width(); ++dx) {
        const int x = corner.x + dx;
        const int y = corner.y + dy;
        if (x < 0 || y < 0 || x >= Canvas::Width || y >= Canvas::Height) continue;
        ASSERT_EQ(At(cut, x, y), At(whole, 100 + dx, 100 + dy)) << dx << ", " << dy;
      }
    }
  }
}

TEST(CanvasText, SizesInPointsGiveTheCharacterHeightsOf96PixelsPerInch) {
  EXPECT_EQ(PixelHeightOfPoints(12), 16);
  EXPECT_EQ(PixelHeightOfPoints(10), 13);
  EXPECT_EQ(PixelHeightOfPoints(8), 11);
  EXPECT_EQ(PixelHeightOfPoints(9), 12);

  // The drawn height grows with the size: a larger size is not silently replaced.
  Canvas canvas;
  canvas.FontName = TimesNewRomanFace();
  canvas.FontStyleValue = Canvas::FontStyle::Bold;
  canvas.FontSize = 8;
  const int small = canvas.TextExtent("8").height();
  canvas.FontSize = 12;
  const int large = canvas.TextExtent("8").height();
  EXPECT_LT(small, large);
}

struct FaceCase {
  QString designed;
  bool bold;
  QString family;
  int weight;
};

// The Windows faces of the design resolve to fonts that the set-up script installs; the test
// fails when a font package is missing, since Qt would otherwise substitute any face it finds.
TEST(CanvasFonts, DesignedFacesResolveToInstalledFonts) {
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
    EXPECT_EQ(QFontInfo(font).family(), c.family);
  }
}

}  // namespace
}  // namespace zantrel

namespace zantrel {
namespace {

// The window repaints only the part that TakeDirty names: every pixel a call changes must lie in
// it, or the screen would keep stale pixels until something else covered them.
TEST(CanvasDirty, NamesEveryPixelThatADrawingCallChanged) {
  struct DrawCase {
    const char* name;
    void (*draw)(Canvas&);
  };
  const DrawCase cases[] = {
      {"rectangle", [](Canvas& c) { c.Rectangle(10, 20, 60, 45); }},
      {"text", [](Canvas& c) { c.TextOut(300, 200, QStringLiteral("Evolution Process")); }},
      {"line up and left",
       [](Canvas& c) {
         c.MoveTo(400, 400);
         c.LineTo(380, 350);
       }},
      {"polygon",
       [](Canvas& c) {
         const QPoint band[] = {{100, 350}, {108, 360}, {108, 400}, {100, 380}};
         c.Polygon(band);
       }},
      {"far apart",
       [](Canvas& c) {
         c.Rectangle(0, 0, 5, 5);
         c.TextOut(500, 560, QStringLiteral("iteration"));
         c.Rectangle(590, 10, 600, 20);
       }},
      {"scattered more than the rectangles kept",
       [](Canvas& c) {
         // Sixteen squares too far apart to merge, then one more in the far corner.
         for (int row = 0; row < 4; ++row) {
           for (int column = 0; column < 4; ++column) {
             c.Rectangle(150 * column, 150 * row, 150 * column + 60, 150 * row + 60);
           }
         }
         c.Rectangle(580, 580, 590, 590);
       }},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    canvas.PenColor = QColor(Red);
    canvas.BrushColor = QColor(Blue);
    canvas.FontColor = QColor(Red);
    canvas.TakeDirty();
    const QImage before = canvas.Image().copy();
    c.draw(canvas);
    const QRegion dirty = canvas.TakeDirty();
    int changed = 0;
    for (int y = 0; y < Canvas::Height; ++y) {
      for (int x = 0; x < Canvas::Width; ++x) {
        if (canvas.Image().pixel(x, y) == before.pixel(x, y)) continue;
        ++changed;
        ASSERT_TRUE(dirty.contains(QPoint(x, y))) << x << ", " << y;
      }
    }
    EXPECT_GT(changed, 0);
    EXPECT_TRUE(canvas.TakeDirty().isEmpty());  // taken once
  }
}

}  // namespace
}  // namespace zantrel
