// The canvas's pixel work, without Qt: letters come from a stand-in renderer whose pixels are
// known, so that text placement, clipping and caching can be checked to the pixel.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "canvas.hpp"

namespace zantrel {
namespace {

constexpr Color White = 0xFFFFFFFF;
constexpr Color Red = 0xFFFF0000;
constexpr Color Blue = 0xFF0000FF;

// Letters as 6-pixel cells as high as the font's characters, each with one column of ink whose
// place follows the character, so that different texts give different pixels.
class BlockLetters : public TextRenderer {
 public:
  Size Extent(const Font& font, std::string_view text) override {
    return {6 * static_cast<int>(text.size()),
            PixelHeightOfPoints(font.Points) + (font.Bold ? 1 : 0)};
  }
  void Render(const Font& font, std::string_view text, Color ink, PixelImage& tile) override {
    ++renders;
    last = font;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int x = 6 * static_cast<int>(i) + 1 + static_cast<unsigned char>(text[i]) % 4;
      for (int y = 1; y + 1 < tile.Height(); ++y) tile.Row(y)[x] = ink;
    }
  }
  int renders = 0;
  Font last;
};

struct Fixture {
  BlockLetters letters;
  Canvas canvas{letters};
  Color At(int x, int y) const { return canvas.Image().At(x, y); }
};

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
      {"reaching past the image's edges", -5, -5, 3, 4},
  };
  for (const RectangleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.canvas.PenColor = 0xFF0000;
    f.canvas.BrushColor = 0x0000FF;
    f.canvas.Rectangle(c.x1, c.y1, c.x2, c.y2);
    for (int y = c.y1 - 2; y <= c.y2 + 1; ++y) {
      for (int x = c.x1 - 2; x <= c.x2 + 1; ++x) {
        if (x < 0 || y < 0 || x >= Canvas::Width || y >= Canvas::Height) continue;
        const bool inside = x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2;
        const bool ring = inside && (x == c.x1 || x == c.x2 - 1 || y == c.y1 || y == c.y2 - 1);
        const Color expected = ring ? Red : inside ? Blue : White;
        ASSERT_EQ(f.At(x, y), expected) << "at " << x << ", " << y;
      }
    }
  }
}

TEST(CanvasRectangle, WholeSurfaceIncludingEdgesAndNothingForAnEmptyArea) {
  Fixture f;
  f.canvas.PenColor = 0x0000FF;
  f.canvas.BrushColor = 0x0000FF;
  f.canvas.Rectangle(0, 0, 600, 600);
  for (const Point p : {Point{0, 0}, Point{599, 599}, Point{300, 300}, Point{599, 0}}) {
    EXPECT_EQ(f.At(p.X, p.Y), Blue);
  }
  f.canvas.TakeDirty();
  const PixelImage before = f.canvas.Image();
  f.canvas.PenColor = 0xFF0000;
  f.canvas.Rectangle(10, 10, 10, 20);  // no width
  f.canvas.Rectangle(10, 20, 20, 19);  // reversed
  EXPECT_TRUE(f.canvas.Image() == before);
  EXPECT_TRUE(f.canvas.TakeDirty().Empty());
}

TEST(CanvasLine, LeavesOutItsEndPointAndMovesThePosition) {
  Fixture f;
  f.canvas.PenColor = 0xFF0000;
  f.canvas.MoveTo(10, 10);
  f.canvas.LineTo(10, 20);  // down
  EXPECT_EQ(f.canvas.PenPos(), (Point{10, 20}));
  f.canvas.LineTo(30, 20);  // right, from where the last line ended
  for (int y = 10; y < 20; ++y) EXPECT_EQ(f.At(10, y), Red) << y;
  for (int x = 10; x < 30; ++x) EXPECT_EQ(f.At(x, 20), Red) << x;
  EXPECT_EQ(f.At(30, 20), White);  // the last end point
  EXPECT_EQ(f.At(10, 9), White);
  EXPECT_EQ(f.At(11, 19), White);

  f.canvas.MoveTo(100, 100);
  f.canvas.LineTo(105, 105);  // a diagonal: one pixel per step
  for (int k = 0; k < 5; ++k) EXPECT_EQ(f.At(100 + k, 100 + k), Red) << k;
  EXPECT_EQ(f.At(105, 105), White);
  EXPECT_EQ(f.At(101, 100), White);

  // A shallow line: one pixel per column, in the row nearest to the true line.
  f.canvas.MoveTo(200, 300);
  f.canvas.LineTo(212, 304);
  const int rows[] = {300, 300, 301, 301, 301, 302, 302, 302, 303, 303, 303, 304};
  for (int k = 0; k < 12; ++k) {
    for (int y = 299; y <= 306; ++y) {
      EXPECT_EQ(f.At(200 + k, y), y == rows[k] ? Red : White) << 200 + k << ", " << y;
    }
  }
  EXPECT_EQ(f.At(212, 304), White);
}

TEST(CanvasPolygon, FillsInsideAndDrawsEveryEdgeIncludingTheVertices) {
  Fixture f;
  f.canvas.PenColor = 0xFF0000;
  f.canvas.BrushColor = 0x0000FF;
  const Point square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  f.canvas.Polygon(square);
  for (int y = 8; y <= 22; ++y) {
    for (int x = 8; x <= 22; ++x) {
      const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
      const bool edge = inside && (x == 10 || x == 20 || y == 10 || y == 20);
      ASSERT_EQ(f.At(x, y), edge ? Red : inside ? Blue : White) << x << ", " << y;
    }
  }
}

TEST(CanvasPolygon, TriangleNarrowsToItsPoint) {
  // A quadrilateral whose two right-hand corners coincide, as a band that dies out in a column.
  Fixture f;
  f.canvas.PenColor = 0x0000FF;
  f.canvas.BrushColor = 0x0000FF;
  const Point band[] = {{100, 400}, {108, 420}, {108, 420}, {100, 440}};
  f.canvas.Polygon(band);
  // The point, which the steep edges reach with a few pixels in the last column.
  EXPECT_EQ(f.At(108, 420), Blue);
  EXPECT_EQ(f.At(108, 416), White);
  EXPECT_EQ(f.At(108, 424), White);
  for (int y = 400; y <= 440; ++y) EXPECT_EQ(f.At(100, y), Blue) << y;  // the left side
  EXPECT_EQ(f.At(104, 411), Blue);                                      // inside, half way
  EXPECT_EQ(f.At(104, 405), White);                                     // above the upper edge
  EXPECT_EQ(f.At(104, 435), White);                                     // below the lower edge
  EXPECT_EQ(f.At(99, 420), White);
  EXPECT_EQ(f.At(109, 420), White);
}

TEST(CanvasText, CopiesTheRenderedTextOnItsBrushBoxAtTheCorner) {
  Fixture f;
  f.canvas.FontName = TimesNewRomanFace();
  f.canvas.FontStyleValue = Canvas::FontStyle::Bold;
  f.canvas.FontSize = 12;
  f.canvas.FontColor = 0xFF0000;
  f.canvas.BrushColor = 0x0000FF;
  f.canvas.TextOut(50, 60, "ab");
  EXPECT_EQ(f.letters.last, (Font{"Times New Roman", 12, true}));
  const Size box = f.canvas.TextExtent("ab");
  ASSERT_EQ(box, (Size{12, 17}));  // 16 pixels for 12 points, one more in bold
  // 'a' (97) has its ink in column 1 + 97 % 4 = 2, 'b' in 6 + 1 + 98 % 4 = 9.
  for (int y = 59; y <= 60 + box.Height; ++y) {
    for (int x = 49; x <= 50 + box.Width; ++x) {
      const bool inBox = x >= 50 && x < 50 + box.Width && y >= 60 && y < 60 + box.Height;
      const bool ink = (x == 52 || x == 59) && y > 60 && y < 60 + box.Height - 1;
      ASSERT_EQ(f.At(x, y), ink ? Red : inBox ? Blue : White) << x << ", " << y;
    }
  }
}

TEST(CanvasText, TextCutByTheImageEdgesKeepsItsVisiblePart) {
  const auto draw = [](Canvas& canvas, int x, int y) {
    canvas.FontSize = 12;
    canvas.FontColor = 0xFF0000;
    canvas.BrushColor = 0x0000FF;
    canvas.TextOut(x, y, "Wg");
  };
  Fixture whole;
  draw(whole.canvas, 100, 100);
  const Size box = whole.canvas.TextExtent("Wg");
  for (const Point corner : {Point{-5, -3}, Point{Canvas::Width - 6, Canvas::Height - 7},
                             Point{-20, 100}, Point{100, Canvas::Height}}) {
    SCOPED_TRACE(testing::Message() << corner.X << ", " << corner.Y);
    Fixture cut;
    draw(cut.canvas, corner.X, corner.Y);
    int shown = 0;
    for (int dy = 0; dy < box.Height; ++dy) {
      for (int dx = 0; dx < box.Width; ++dx) {
        const int x = corner.X + dx;
        const int y = corner.Y + dy;
        if (x < 0 || y < 0 || x >= Canvas::Width || y >= Canvas::Height) continue;
        ++shown;
        ASSERT_EQ(cut.At(x, y), whole.At(100 + dx, 100 + dy)) << dx << ", " << dy;
      }
    }
    // Nothing else was drawn: the blue pixels are the visible part of the box.
    int blue = 0;
    for (int y = 0; y < Canvas::Height; ++y) {
      for (int x = 0; x < Canvas::Width; ++x) blue += cut.At(x, y) != White;
    }
    EXPECT_EQ(blue, shown);
  }
}

TEST(CanvasText, RendersEachTextOncePerFontAndColours) {
  Fixture f;
  f.canvas.TextOut(0, 0, "12");
  f.canvas.TextOut(100, 100, "12");
  f.canvas.TextExtent("12");
  EXPECT_EQ(f.letters.renders, 1);
  f.canvas.BrushColor = 0x00FF00;  // another box colour is another picture
  f.canvas.TextOut(0, 0, "12");
  f.canvas.FontSize = 10;
  f.canvas.TextOut(0, 0, "12");
  f.canvas.TextOut(0, 0, "13");
  EXPECT_EQ(f.letters.renders, 4);
  EXPECT_EQ(f.At(0, 0), 0xFF00FF00);  // the last text's box, not an earlier one's
}

TEST(CanvasText, SizesInPointsGiveTheCharacterHeightsOf96PixelsPerInch) {
  EXPECT_EQ(PixelHeightOfPoints(12), 16);
  EXPECT_EQ(PixelHeightOfPoints(10), 13);
  EXPECT_EQ(PixelHeightOfPoints(8), 11);
  EXPECT_EQ(PixelHeightOfPoints(9), 12);
}

// The window repaints only the part that TakeDirty names: every pixel a call changes must lie in
// it, or the screen would keep stale pixels until something else covered them.
TEST(CanvasDirty, NamesEveryPixelThatADrawingCallChanged) {
  struct DrawCase {
    const char* name;
    void (*draw)(Canvas&);
  };
  const DrawCase cases[] = {
      {"rectangle", [](Canvas& c) { c.Rectangle(10, 20, 60, 45); }},
      {"text", [](Canvas& c) { c.TextOut(300, 200, "Evolution Process"); }},
      {"text over the right edge", [](Canvas& c) { c.TextOut(590, 200, "iteration"); }},
      {"line up and left",
       [](Canvas& c) {
         c.MoveTo(400, 400);
         c.LineTo(380, 350);
       }},
      {"polygon",
       [](Canvas& c) {
         const Point band[] = {{100, 350}, {108, 360}, {108, 400}, {100, 380}};
         c.Polygon(band);
       }},
      {"far apart",
       [](Canvas& c) {
         c.Rectangle(0, 0, 5, 5);
         c.TextOut(500, 560, "iteration");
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
    Fixture f;
    f.canvas.PenColor = 0xFF0000;
    f.canvas.BrushColor = 0x0000FF;
    f.canvas.FontColor = 0xFF0000;
    f.canvas.TakeDirty();
    const PixelImage before = f.canvas.Image();
    c.draw(f.canvas);
    const Region dirty = f.canvas.TakeDirty();
    int changed = 0;
    for (int y = 0; y < Canvas::Height; ++y) {
      for (int x = 0; x < Canvas::Width; ++x) {
        if (f.At(x, y) == before.At(x, y)) continue;
        ++changed;
        ASSERT_TRUE(dirty.Contains({x, y})) << x << ", " << y;
      }
    }
    EXPECT_GT(changed, 0);
    EXPECT_TRUE(f.canvas.TakeDirty().Empty());  // taken once
  }
}

// Far-apart drawing stays a few separate areas rather than one box over the whole surface.
TEST(CanvasDirty, KeepsDistantAreasApartAndMergesNearOnes) {
  Fixture f;
  f.canvas.TakeDirty();
  f.canvas.Rectangle(0, 0, 10, 10);
  f.canvas.Rectangle(10, 0, 20, 10);  // beside the first: one area
  f.canvas.Rectangle(500, 500, 510, 510);
  const Region dirty = f.canvas.TakeDirty();
  ASSERT_EQ(dirty.Areas().size(), 2u);
  EXPECT_EQ(dirty.Areas()[0], (Rect{0, 0, 20, 10}));
  EXPECT_EQ(dirty.Areas()[1], (Rect{500, 500, 510, 510}));
  EXPECT_FALSE(dirty.Contains({300, 300}));
}

}  // namespace
}  // namespace zantrel
