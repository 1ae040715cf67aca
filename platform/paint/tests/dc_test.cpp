// Device-context state: mapping, selections, save/restore, clipping, pixels, flood fills, text,
// indexed bitmaps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

using namespace paint;

namespace {

// The window 700 x 450 maps onto the viewport 1400 x 300: x doubles and y scales by 2/3. (1,1)
// maps to (2, 0.67), which rounds to (2,1). Mapping back gives (1, 1.5), which rounds to (1,2), so
// that case is not a round trip.
TEST(Mapping, AnisotropicPageToWindow) {
  Bitmap b(10, 10);
  DC dc(b);
  dc.setMapMode(MapMode::Anisotropic);
  dc.setWindowExt(700, 450);
  dc.setViewportExt(1400, 300);
  struct Case {
    Point l, d;
    bool back;
  };
  for (const Case& c : {Case{{0, 0}, {0, 0}, true}, Case{{700, 450}, {1400, 300}, true}, Case{{1, 1}, {2, 1}, false},
                        Case{{3, 3}, {6, 2}, true}, Case{{-3, -3}, {-6, -2}, true}, Case{{350, 75}, {700, 50}, true}}) {
    EXPECT_EQ(dc.lpToDp(c.l), c.d);
    if (c.back) {
      EXPECT_EQ(dc.dpToLp(c.d), c.l);
    }
  }
  EXPECT_EQ(dc.dpToLp(Point{2, 1}), (Point{1, 2}));  // 1.5 rounds up
  // halves round up (towards plus infinity) in both directions
  dc.setViewportExt(1, 2);
  dc.setWindowExt(2, 4);
  // The scale is 1/2 in both axes. 1 maps to 0.5, which rounds to 1, and -1 maps to -0.5, which
  // rounds to 0. toDevice returns the unrounded 0.5.
  EXPECT_EQ(dc.lpToDp(Point{1, 1}), (Point{1, 1}));
  EXPECT_EQ(dc.lpToDp(Point{-1, -1}), (Point{0, 0}));
  const PointD d = dc.toDevice(PointD{1, 1});
  EXPECT_DOUBLE_EQ(d.x, 0.5);
  EXPECT_DOUBLE_EQ(d.y, 0.5);
}

TEST(Mapping, ZoomedPageDoesNotOverflow) {
  Bitmap b(100, 100);
  DC dc(b);
  dc.setMapMode(MapMode::Anisotropic);
  dc.setWindowExt(28000, 28000);
  dc.setViewportExt(84000000, 84000000);
  dc.setViewportOrg(-83999000, -1000);
  // The scale is 84000000 / 28000 = 3000, so x = 28000*3000 - 83999000 = 1000 and y = 3000 - 1000
  // = 2000. The product 2.352e12 needs wider than 32-bit arithmetic.
  EXPECT_EQ(dc.lpToDp(Point{28000, 1}), (Point{1000, 2000}));
  EXPECT_EQ(dc.dpToLp(Point{1000, 2000}), (Point{28000, 1}));
  EXPECT_EQ(dc.lpToDp(Point{2000000000, 0}).x, 2147483647);  // clamped, not wrapped
  dc.setPixel(28000, 1, kWhite);                             // far logical values reach the picture exactly
  // Device (1000, 2000) lies outside the 100 x 100 bitmap, so pixel (0,0) keeps its initial black.
  EXPECT_EQ(b.pixel(1000 - 1000, 2000 - 2000), kBlack);
  // Logical (27999, 0) maps to device (-2000, -1000), which is off the bitmap.
  EXPECT_EQ(dc.pixel(27999, 0), kInvalidColor);
}

TEST(Mapping, IsotropicKeepsTheAspect) {
  Bitmap b(10, 10);
  DC dc(b);
  dc.setMapMode(MapMode::Isotropic);
  dc.setWindowExt(100, 100);
  dc.setViewportExt(200, -50);
  // Isotropic mode uses the smaller viewport magnitude (50) for both axes and keeps each sign, so
  // 100 maps to 50 in x and -50 in y.
  EXPECT_EQ(dc.lpToDp(Point{100, 100}), (Point{50, -50}));
  dc.setMapMode(MapMode::Text);
  EXPECT_EQ(dc.lpToDp(Point{7, 8}), (Point{7, 8}));
  dc.setWindowOrg(2, 3);
  dc.setViewportOrg(10, 10);
  // Text mode is one to one with origins: 7 - 2 + 10 = 15 and 8 - 3 + 10 = 15.
  EXPECT_EQ(dc.lpToDp(Point{7, 8}), (Point{15, 15}));
}

TEST(State, SelectionsPutTheOldObjectBack) {
  Bitmap a(4, 4), other(2, 2);
  DC dc(a);
  const Pen red{PenStyle::Solid, 3, rgb(255, 0, 0)};
  {
    // The selection handles put the previous objects back when they leave scope. Selecting a
    // bitmap resets the clip to that bitmap's bounds.
    auto p = dc.select(red);
    auto f = dc.select(Font{"DejaVu Sans", 20, 700});
    auto t = dc.select(other);
    EXPECT_EQ(dc.pen(), red);
    EXPECT_EQ(&dc.bitmap(), &other);
    EXPECT_EQ(dc.clip(), (Rect{0, 0, 2, 2}));
    EXPECT_EQ(p.previous(), Pen{});
  }
  EXPECT_EQ(dc.pen(), Pen{});
  EXPECT_EQ(dc.font(), Font{});
  EXPECT_EQ(&dc.bitmap(), &a);
}

TEST(State, SaveAndRestoreLevels) {
  Bitmap b(4, 4);
  DC dc(b);
  // restore() fails while nothing is saved. save() numbers the levels from 1.
  EXPECT_FALSE(dc.restore());
  const int l1 = dc.save();
  dc.setBkColor(1);
  dc.setMapMode(MapMode::Anisotropic);
  dc.setViewportExt(3, 3);
  dc.moveTo(2, 2);
  const int l2 = dc.save();
  dc.setBkColor(2);
  dc.setClip(Rect{1, 1, 2, 2});
  dc.save();
  dc.setBkColor(3);
  EXPECT_EQ(l1, 1);
  EXPECT_EQ(l2, 2);
  // -1 restores the most recently saved state. Restoring level 1 then also drops level 2, which is
  // why restore(l2) fails at the end.
  EXPECT_TRUE(dc.restore(-1));
  EXPECT_EQ(dc.bkColor(), 2u);
  EXPECT_EQ(dc.clip(), (Rect{1, 1, 2, 2}));
  EXPECT_TRUE(dc.restore(l1));
  // Restoring level 1 returns the state from before the first save: white background, Text
  // mapping, position (0,0) and the whole-bitmap clip.
  EXPECT_EQ(dc.bkColor(), kWhite);
  EXPECT_EQ(dc.mapMode(), MapMode::Text);
  EXPECT_EQ(dc.position(), (Point{0, 0}));
  EXPECT_EQ(dc.clip(), (Rect{0, 0, 4, 4}));
  EXPECT_FALSE(dc.restore(l2));  // popped with level 1
}

TEST(Pixels, ClippedAndInvalidOutside) {
  Bitmap b = whiteBitmap(5, 5);
  DC dc(b);
  EXPECT_EQ(dc.pixel(5, 0), kInvalidColor);
  EXPECT_EQ(dc.pixel(-1, 2), kInvalidColor);
  EXPECT_EQ(dc.setPixel(9, 9, kBlack), kInvalidColor);
  EXPECT_EQ(dc.setPixel(2, 2, rgb(1, 2, 3)), rgb(1, 2, 3));
  EXPECT_EQ(dc.pixel(2, 2), rgb(1, 2, 3));
  // The clip now keeps only x < 2. setPixel is refused there, and the line along row 4 is drawn
  // only at x = 0 and 1.
  dc.intersectClip(Rect{0, 0, 2, 5});
  EXPECT_EQ(dc.setPixel(3, 3, kBlack), kInvalidColor);
  EXPECT_EQ(b.pixel(3, 3), kWhite);
  dc.moveTo(0, 4);
  dc.lineTo(5, 4);
  EXPECT_EQ(b.pixel(1, 4), kBlack);
  EXPECT_EQ(b.pixel(2, 4), kWhite);
}

TEST(FloodFill, BorderModeFillsUpToTheBorder) {
  Bitmap b = whiteBitmap(20, 12);
  DC dc(b);
  auto pen = dc.select(Pen{PenStyle::Solid, 0, rgb(0, 0, 255)});
  auto hollow = dc.select(Brush::hollow());
  // A zero-width border draws x = 2 and 9 and y = 2 and 8. The interior is x 3..8 by y 3..7, which
  // is 6 * 5 pixels.
  dc.rectangle(2, 2, 10, 9);
  b.setPixel(5, 5, rgb(9, 9, 9));  // other colours inside are painted over
  auto brush = dc.select(Brush::solid(rgb(255, 0, 0)));
  EXPECT_TRUE(dc.extFloodFillBorder(4, 4, rgb(0, 0, 255)));
  EXPECT_EQ(countColour(b, rgb(255, 0, 0)), 6 * 5);
  EXPECT_EQ(b.pixel(5, 5), rgb(255, 0, 0));
  EXPECT_EQ(b.pixel(12, 4), kWhite);
  EXPECT_FALSE(dc.extFloodFillBorder(2, 2, rgb(0, 0, 255)));  // starts on the border
  EXPECT_FALSE(dc.extFloodFillBorder(50, 2, rgb(0, 0, 255)));
  // the fill colour may equal the border colour without running away
  auto blue = dc.select(Brush::solid(rgb(0, 0, 255)));
  EXPECT_TRUE(dc.extFloodFillBorder(15, 5, rgb(0, 0, 255)));
  EXPECT_EQ(b.pixel(0, 0), rgb(0, 0, 255));
  EXPECT_EQ(b.pixel(19, 11), rgb(0, 0, 255));
  EXPECT_EQ(b.pixel(4, 4), rgb(255, 0, 0));
}

TEST(FloodFill, WholePictureFromTheCentre) {
  Bitmap b = whiteBitmap(580, 600);
  DC dc(b);
  dc.moveTo(10, 10);
  // The line uses the default pen, not the border colour.
  dc.lineTo(500, 400);  // the curve is no border of its own colour: the fill covers it
  auto brush = dc.select(Brush::solid(rgb(0, 0, 128)));
  EXPECT_TRUE(dc.extFloodFillBorder(290, 300, rgb(0, 0, 128)));
  // The fill therefore covers every one of the 580 * 600 pixels.
  EXPECT_EQ(countColour(b, rgb(0, 0, 128)), 580 * 600);
}

TEST(FloodFill, SurfaceMode) {
  Bitmap b = whiteBitmap(10, 10);
  DC dc(b);
  dc.moveTo(5, 0);
  // The default pen draws a black line at x = 5 that splits the white surface. The fill from (1,1)
  // reaches only x 0..4 on 10 rows, which is 50 pixels.
  dc.lineTo(5, 10);
  auto brush = dc.select(Brush::solid(rgb(0, 255, 0)));
  EXPECT_TRUE(dc.extFloodFillSurface(1, 1, kWhite));
  EXPECT_EQ(countColour(b, rgb(0, 255, 0)), 50);
  // The start pixel lies on the black line and is not white, so the fill fails.
  EXPECT_FALSE(dc.extFloodFillSurface(5, 5, kWhite));
}

TEST(Text, DrawsInTheTextColourWithinItsCell) {
  Bitmap b = whiteBitmap(120, 40);
  DC dc(b);
  dc.setTextColor(rgb(0, 0, 200));
  dc.setBkMode(BkMode::Transparent);
  auto f = dc.select(Font{"DejaVu Sans", 20});
  const Size ext = dc.textExtent("Vykresli čára");
  // A positive height of 20 is the cell, and the forced descent makes the extent exactly 20.
  EXPECT_EQ(ext.cy, 20);
  EXPECT_GT(ext.cx, 60);
  EXPECT_GT(dc.textExtent("Vykresli čáry a oblouky").cx, ext.cx);
  dc.textOut(5, 10, "Vykresli čára");
  const int ink = countColour(b, rgb(0, 0, 200));
  EXPECT_GT(ink, 100);
  // Only the text colour and white may appear.
  EXPECT_EQ(ink + countColour(b, kWhite), 120 * 40);  // no antialiasing
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if (b.pixel(x, y) != kWhite) {
        EXPECT_GE(x, 5);
        // The 2-pixel slack allows for ink that overhangs the last advance.
        EXPECT_LT(x, 5 + ext.cx + 2);
        EXPECT_GE(y, 10);
        EXPECT_LT(y, 30);
      }
}

// Without any font, every text call throws a NoFontError naming the face and draws nothing. Run in a
// process of its own (fontconfig reads its configuration once), told of no font folder.
TEST(Text, NoFontIsAnErrorNotAnEmptyText) {
  // The threadsafe style runs the child as a fresh process, so fontconfig first reads its
  // configuration after setenv.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<std::pair<const char*, std::function<void(DC&)>>> calls{
      {"textOut", [](DC& dc) { dc.textOut(2, 2, "Kalmetra"); }},
      {"drawText",
       [](DC& dc) {
         dc.drawText(Rect{0, 0, 60, 20}, "Kalmetra", kAlignCenter);
       }},
      {"textExtent", [](DC& dc) { (void)dc.textExtent("Kalmetra"); }}};
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EXIT(
        {
          setenv("FONTCONFIG_FILE", PAINT_FIXTURES "/no-fonts.conf", 1);
          Bitmap b = whiteBitmap(60, 20);
          DC dc(b);
          auto f = dc.select(Font{"DejaVu Serif", 14});
          int status = 3;
          try {
            // Status 3 means no exception was thrown. Status 2 means the error named the wrong
            // face or something was drawn.
            call(dc);
          } catch (const NoFontError& e) {
            status = e.face() == "DejaVu Serif" && std::string(e.what()).find("DejaVu Serif") != std::string::npos &&
                             countColour(b, kWhite) == 60 * 20
                         ? 0
                         : 2;
          }
          std::exit(status);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(Text, OpaqueBackgroundAndCentredDrawText) {
  Bitmap b = whiteBitmap(200, 30);
  DC dc(b);
  dc.setBkColor(rgb(255, 255, 0));
  auto f = dc.select(Font{"DejaVu Sans", -12});
  // The default background mode is opaque, so the yellow cell is painted. Font -12 is a 12-pixel
  // em height.
  const int h = dc.drawText(Rect{0, 0, 200, 30}, "Hotovo", kAlignCenter | kAlignVCenter | kSingleLine);
  EXPECT_GT(h, 10);
  int left = 200, right = -1;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x)
      if (b.pixel(x, y) == rgb(255, 255, 0)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_LT(left, right);
  // Centring the box in columns 0..199 makes left + right close to 199.
  EXPECT_NEAR(left + right, 199, 2);  // the background box sits in the middle
  EXPECT_GT(countColour(b, kBlack), 20);
  // drawText clips to its rectangle unless told otherwise
  Bitmap c = whiteBitmap(200, 30);
  DC dc2(c);
  // With the default font and no kNoClip flag, the text is clipped at x = 10.
  dc2.drawText(Rect{0, 0, 10, 30}, "Hotovo", kAlignLeft);
  for (int y = 0; y < 30; ++y)
    for (int x = 10; x < 200; ++x) EXPECT_EQ(c.pixel(x, y), kWhite);
}

TEST(Indexed, DrawingOnMonoAndPalettedBitmaps) {
  Bitmap m = Bitmap::mono(8, 8);
  EXPECT_TRUE(m.isMono());
  EXPECT_EQ(m.bitsPerPixel(), 1);
  DC dc(m);
  auto brush = dc.select(Brush::solid(rgb(250, 250, 240)));
  // On a mono bitmap the near-white fill becomes white, and the default pen border becomes black.
  dc.rectangle(0, 0, 8, 8);
  EXPECT_EQ(m.pixel(0, 0), kBlack);
  EXPECT_EQ(m.pixel(3, 3), kWhite);  // nearest palette entry
  Bitmap p(4, 4, PixelFormat::Indexed8);
  p.setPalette({kBlack, rgb(255, 0, 0), rgb(0, 0, 255)});
  EXPECT_FALSE(p.isMono());
  // rgb(200, 10, 10) is stored as the nearest palette entry, index 1 (red), and toRgb32 expands it
  // back to pure red.
  p.setPixel(1, 1, rgb(200, 10, 10));
  EXPECT_EQ(p.indexRow(1)[1], 1);
  EXPECT_EQ(p.toRgb32().pixel(1, 1), rgb(255, 0, 0));
  EXPECT_EQ(p.pixel(4, 0), kInvalidColor);
  // A negative width throws std::length_error instead of creating an empty bitmap.
  EXPECT_THROW(Bitmap(-1, 3), std::length_error);
}

}  // namespace
