// Blits: raster ops, mono<->colour conversions, mirrored and scaled stretches, patterns.
#include <gtest/gtest.h>

#include "test_util.h"

using namespace paint;

namespace {

constexpr Color kRed = rgb(255, 0, 0), kGreen = rgb(0, 255, 0), kBlue = rgb(0, 0, 255);
constexpr Color kMagenta = rgb(255, 0, 255);

// Every pixel gets a distinct colour: red 10 + x, green 20 + y, blue 30. The channels stay inside
// uint8 only while w <= 245 and h <= 235.
Bitmap ramp(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, rgb(std::uint8_t(10 + x), std::uint8_t(20 + y), 30));
  return b;
}

// Each raster op is applied to uniform 2 x 2 source, destination and pattern fills. The result is
// compared with its bitwise formula on 24-bit colours, where & 0xFFFFFF discards the top byte that
// ~ sets.
TEST(Blit, RasterOpsCombinePerBit) {
  struct Case {
    Rop rop;
    Color expected;
  };
  // The channels mix set and clear bits, so AND, OR and XOR give different values and a swapped
  // operation shows up.
  const Color S = rgb(0xF0, 0x0F, 0x55), D = rgb(0xCC, 0x33, 0x0F), P = rgb(0xAA, 0x55, 0xFF);
  for (const Case& c :
       {Case{Rop::SrcCopy, S}, Case{Rop::SrcAnd, S & D}, Case{Rop::SrcPaint, S | D}, Case{Rop::SrcInvert, S ^ D},
        Case{Rop::SrcErase, S & (~D & 0xFFFFFF)}, Case{Rop::NotSrcCopy, ~S & 0xFFFFFF}, Case{Rop::MergeCopy, P & S},
        Case{Rop::PatCopy, P}, Case{Rop::PatInvert, P ^ D}, Case{Rop::DstInvert, ~D & 0xFFFFFF},
        Case{Rop::Blackness, kBlack}, Case{Rop::Whiteness, kWhite}, Case{Rop::MergePaint, (~S | D) & 0xFFFFFF},
        Case{Rop::NotSrcErase, ~(S | D) & 0xFFFFFF}, Case{Rop::PatPaint, (P | ~S | D) & 0xFFFFFF}}) {
    Bitmap src(2, 2), dst(2, 2);
    src.fill(S);
    dst.fill(D);
    DC dc(dst);
    auto brush = dc.select(Brush::solid(P));
    EXPECT_TRUE(dc.bitBlt(0, 0, 2, 2, src, 0, 0, c.rop));
    EXPECT_EQ(dst.pixel(1, 1), c.expected) << std::hex << std::uint32_t(c.rop);
  }
}

// When colour becomes mono, pixels equal to the source's background colour become white and all
// other pixels become black.
TEST(Blit, ColourToMonoByTheSourceBackground) {
  Bitmap colour = whiteBitmap(3, 1);
  colour.setPixel(0, 0, kMagenta);
  colour.setPixel(1, 0, kRed);
  Bitmap mask = Bitmap::mono(3, 1);
  DC src(colour), dst(mask);
  src.setBkColor(kMagenta);
  dst.setBkColor(kRed);  // the destination's colours play no part here
  EXPECT_TRUE(dst.bitBlt(0, 0, 3, 1, src, 0, 0, Rop::SrcCopy));
  EXPECT_EQ(mask.pixel(0, 0), kWhite);
  EXPECT_EQ(mask.pixel(1, 0), kBlack);
  EXPECT_EQ(mask.pixel(2, 0), kBlack);
}

// Here the destination's colours decide. In the colour-to-mono case above, the source's background
// decides.
TEST(Blit, MonoToColourByTheDestinationColours) {
  Bitmap mask = Bitmap::mono(2, 1);
  mask.setPixel(1, 0, kWhite);
  Bitmap colour(2, 1);
  DC dst(colour);
  dst.setTextColor(kGreen);
  dst.setBkColor(kBlue);
  DC src(mask);
  EXPECT_TRUE(dst.bitBlt(0, 0, 2, 1, src, 0, 0, Rop::SrcCopy));
  EXPECT_EQ(colour.pixel(0, 0), kGreen);  // 0 bits: text colour
  EXPECT_EQ(colour.pixel(1, 0), kBlue);   // 1 bits: background colour
}

// The transparent draw of a motif copy: mask by the transparent colour, black out the transparent
// pixels of the copy, cut the opaque area out of the target with the mask, paint the copy in.
TEST(Blit, TransparentDrawThroughAMask) {
  const Color transparent = kWhite;
  Bitmap copy = whiteBitmap(4, 3);
  copy.setPixel(1, 1, kRed);
  copy.setPixel(2, 1, kGreen);
  // This near-black opaque pixel checks that dark colours survive the AND and OR steps.
  copy.setPixel(3, 2, rgb(1, 2, 3));
  Bitmap target = ramp(8, 6);
  const Bitmap before = target;

  Bitmap colour(4, 3);
  DC colourDc(colour);
  colourDc.bitBlt(0, 0, 4, 3, copy, 0, 0, Rop::SrcCopy);
  Bitmap mask = Bitmap::mono(4, 3);
  DC maskDc(mask);
  colourDc.setBkColor(transparent);
  // With the background set to the transparent colour, the mask has 1 (white) where the copy is
  // transparent and 0 where it is opaque.
  maskDc.bitBlt(0, 0, 4, 3, colourDc, 0, 0, Rop::SrcCopy);
  colourDc.setBkColor(kBlack);
  colourDc.setTextColor(kWhite);
  // With text white and background black, mask 0 becomes white and mask 1 becomes black. AND then
  // keeps the opaque pixels and turns the transparent ones black.
  colourDc.bitBlt(0, 0, 4, 3, maskDc, 0, 0, Rop::SrcAnd);
  DC t(target);
  t.setBkColor(kWhite);
  t.setTextColor(kBlack);
  // With text black and background white, AND clears the opaque area of the target and leaves the
  // rest unchanged.
  t.bitBlt(2, 1, 4, 3, maskDc, 0, 0, Rop::SrcAnd);
  // OR paints the copy into the cleared area, and its black transparent pixels leave the target as
  // it was.
  t.bitBlt(2, 1, 4, 3, colourDc, 0, 0, Rop::SrcPaint);

  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const int cx = x - 2, cy = y - 1;
      const bool inCopy = cx >= 0 && cx < 4 && cy >= 0 && cy < 3 && copy.pixel(cx, cy) != transparent;
      EXPECT_EQ(target.pixel(x, y), inCopy ? copy.pixel(cx, cy) : before.pixel(x, y)) << x << "," << y;
    }
}

TEST(Blit, MirroredStretch) {
  const Bitmap src = ramp(3, 2);
  struct Case {
    const char* name;
    int x, y, w, h, sx, sy, sw, sh;
    bool flipX, flipY;
  };
  // A negative extent with its origin on the far edge mirrors that axis: sx = 2 with sw = -3 reads
  // columns 2, 1, 0. Mirroring the destination does the same, and mirroring both cancels out.
  for (const Case& c :
       {Case{"left-right", 0, 0, 3, 2, 2, 0, -3, 2, true, false},
        Case{"top-bottom", 0, 0, 3, 2, 0, 1, 3, -2, false, true}, Case{"both", 0, 0, 3, 2, 2, 1, -3, -2, true, true},
        Case{"negative destination", 2, 0, -3, 2, 0, 0, 3, 2, true, false},
        Case{"both negative: no mirror", 2, 1, -3, -2, 2, 1, -3, -2, false, false}}) {
    Bitmap dst(3, 2);
    DC dc(dst);
    EXPECT_TRUE(dc.stretchBlt(c.x, c.y, c.w, c.h, src, c.sx, c.sy, c.sw, c.sh, Rop::SrcCopy));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(dst.pixel(x, y), src.pixel(c.flipX ? 2 - x : x, c.flipY ? 1 - y : y)) << c.name << x << y;
  }
}

TEST(Blit, StretchSamplesTheNearestPixel) {
  const Bitmap src = ramp(3, 2);
  Bitmap dst(7, 4);
  DC dc(dst);
  dc.stretchBlt(0, 0, 7, 4, src, 0, 0, 3, 2, Rop::SrcCopy);
  // The centre of destination column x is (x + 0.5) * 3/7 in the source. x = 2 gives 1.07, so
  // column 1, and x = 5 gives 2.36, so column 2. Rows scale by 2, hence y / 2.
  const int col[] = {0, 0, 1, 1, 1, 2, 2};  // source column for the centre of each dest column
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(dst.pixel(x, y), src.pixel(col[x], y / 2));
  // Shrinking 3 columns to 2 puts the centres at 0.75 and 2.25, so columns 0 and 2 are kept.
  Bitmap small(2, 1);
  DC ds(small);
  ds.stretchBlt(0, 0, 2, 1, src, 0, 0, 3, 2, Rop::SrcCopy);  // shrinking drops columns
  EXPECT_EQ(small.pixel(0, 0), src.pixel(0, 1));             // the centre of the one row falls on source row 1
  EXPECT_EQ(small.pixel(1, 0), src.pixel(2, 1));
}

TEST(Blit, StretchUnderTheMappingAndClipping) {
  const Bitmap src = ramp(2, 2);
  Bitmap dst = whiteBitmap(10, 10);
  DC dc(dst);
  dc.setMapMode(MapMode::Anisotropic);
  dc.setWindowExt(1, 1);
  dc.setViewportExt(4, 4);  // one pixel of the image covers 4 x 4 pixels
  // The clip is in device pixels. Logical (1,1)-(3,3) maps to device (4,4)-(12,12), so each source
  // pixel covers a 4 x 4 block and source column 1 starts at x = 8, outside the clip.
  dc.setClip(Rect{0, 0, 8, 10});
  dc.stretchBlt(1, 1, 2, 2, src, 0, 0, 2, 2, Rop::SrcCopy);
  EXPECT_EQ(dst.pixel(4, 4), src.pixel(0, 0));
  EXPECT_EQ(dst.pixel(7, 9), src.pixel(0, 1));
  EXPECT_EQ(dst.pixel(5, 9), src.pixel(0, 1));
  EXPECT_EQ(dst.pixel(8, 9), kWhite);  // clipped: source column 1 would be here
  EXPECT_EQ(dst.pixel(3, 3), kWhite);
}

TEST(Blit, OverlappingBlitOnItself) {
  Bitmap b = ramp(6, 1);
  const Bitmap before = b;
  DC dc(b);
  // The blit shifts one pixel right onto itself. Each pixel must get its left neighbour's original
  // value, not a repeat of pixel 0.
  dc.bitBlt(1, 0, 5, 1, dc, 0, 0, Rop::SrcCopy);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(b.pixel(x, 0), before.pixel(x - 1, 0));
}

TEST(Blit, PatBltAndFailures) {
  Bitmap b = whiteBitmap(4, 4);
  DC dc(b);
  auto brush = dc.select(Brush::solid(kRed));
  dc.patBlt(1, 1, 2, 2, Rop::PatCopy);
  EXPECT_EQ(b.pixel(1, 1), kRed);
  EXPECT_EQ(b.pixel(2, 2), kRed);
  EXPECT_EQ(b.pixel(3, 3), kWhite);
  // Inverting white gives black.
  dc.patBlt(0, 0, 4, 1, Rop::DstInvert);
  EXPECT_EQ(b.pixel(0, 0), kBlack);
  Bitmap empty;
  EXPECT_FALSE(dc.bitBlt(0, 0, 2, 2, empty, 0, 0, Rop::SrcCopy));
  EXPECT_TRUE(dc.bitBlt(0, 0, 0, 2, b, 0, 0, Rop::SrcCopy));  // nothing to do is no failure
}

}  // namespace
