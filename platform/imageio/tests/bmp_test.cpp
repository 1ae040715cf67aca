// BMP reading: a table of files of every header kind and depth built here byte by byte (not with the
// library's own encoder), the packed-DIB writer's layout, and damaged files that must each be refused.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "imageio/bmp.h"
#include "imageio/dib.h"
#include "killed_save.h"
#include "testing/files.h"

namespace {

using paint::Bitmap;
using paint::Color;
using paint::rgb;
using Bytes = std::vector<std::uint8_t>;

// Little-endian 16-bit value, the byte order of BMP headers.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
// Little-endian 32-bit value, low byte first.
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// Overwrites a field that is already written, for damaging valid files.
void set32(Bytes& b, std::size_t at, std::uint32_t v) { imageio::storeU32(b.data() + at, v); }

// For example, 7 pixels at 24 bits take 21 bytes, and each row is padded to 24.
constexpr int kW = 7, kH = 3;  // odd width: every depth needs row padding

// Deterministic colours; the channel arithmetic wraps at 8 bits for large indices.
Color paletteEntry(int i) { return rgb(std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 13 + 1)); }
// The modulo keeps the index inside a table of 2^bits entries.
int indexAt(int x, int y, int bits) { return (x * 3 + y * 5) % (1 << bits); }
Color colourAt(int x, int y) {
  return rgb(std::uint8_t(x * 30 + 1), std::uint8_t(y * 70 + 2), std::uint8_t(x + y * 10));
}

// One file layout to build: header size selects core, info, v4 or v5 headers.
struct Case {
  const char* name;
  std::uint32_t headerSize;
  int bits;
  std::uint32_t compression;
  bool topDown;
  // Written only when compression is 3 or the header is longer than 40 bytes.
  std::uint32_t masks[3];  // for bit fields
};

// A 5-bit or 6-bit field widened to 8 bits the way the reader must do it.
std::uint8_t widen(std::uint32_t v, std::uint32_t max) { return std::uint8_t((v * 255 + max / 2) / max); }

// Builds the file for a case and the picture it must decode to.
std::pair<Bytes, Bitmap> build(const Case& c) {
  // A 12-byte core header holds 16-bit width and height and has 3-byte palette entries.
  const bool core = c.headerSize == 12;
  const bool fields = c.compression == 3;
  // Depths up to 8 decode to an indexed bitmap of matching depth, and others to the default
  // format.
  Bitmap expected = c.bits <= 8 ? Bitmap(kW, kH,
                                         c.bits == 1   ? paint::PixelFormat::Indexed1
                                         : c.bits == 4 ? paint::PixelFormat::Indexed4
                                                       : paint::PixelFormat::Indexed8)
                                : Bitmap(kW, kH);
  Bytes dib;
  put32(dib, c.headerSize);
  if (core) {
    put16(dib, kW);
    put16(dib, kH);
    put16(dib, 1);
    put16(dib, std::uint32_t(c.bits));
  } else {
    put32(dib, kW);
    // A negative height marks rows stored top row first.
    put32(dib, std::uint32_t(c.topDown ? -kH : kH));
    put16(dib, 1);
    put16(dib, std::uint32_t(c.bits));
    put32(dib, c.compression);
    // Image size 0, two resolution fields, colour count 0 and important colours 0. With a count of
    // 0 the table has the full 2^bits entries written below.
    put32(dib, 0);
    put32(dib, 2835);
    put32(dib, 2835);
    put32(dib, 0);
    put32(dib, 0);
    // Longer headers carry the masks in their extension, followed by zeros up to the declared
    // header size.
    if (c.headerSize > 40) {
      for (int i = 0; i < 3; ++i) put32(dib, c.masks[i]);
      while (dib.size() < c.headerSize) dib.push_back(0);
    } else if (fields) {
      for (int i = 0; i < 3; ++i) put32(dib, c.masks[i]);
    }
  }
  if (c.bits <= 8) {
    std::vector<Color> pal(std::size_t(1) << c.bits);
    for (std::size_t i = 0; i < pal.size(); ++i) {
      pal[i] = paletteEntry(int(i));
      dib.push_back(paint::blue(pal[i]));
      dib.push_back(paint::green(pal[i]));
      dib.push_back(paint::red(pal[i]));
      // Entries are blue, green, red, plus a zero byte except in core files.
      if (!core) dib.push_back(0);
    }
    expected.setPalette(pal);
  }
  // Rows are rounded up to 4 bytes. For example, 7 pixels at 4 bits: (28 + 31) / 32 = 1 word, so 4
  // bytes.
  const std::size_t stride = ((kW * c.bits + 31) / 32) * 4;
  for (int r = 0; r < kH; ++r) {
    // Bottom-up files store the last picture row first.
    const int y = c.topDown ? r : kH - 1 - r;
    Bytes row(stride, 0);
    for (int x = 0; x < kW; ++x) {
      if (c.bits <= 8) {
        int i = indexAt(x, y, c.bits);
        expected.indexRow(y)[x] = std::uint8_t(i);
        int perByte = 8 / c.bits;
        // Pixels are packed from the high bits down. At 4 bits, x = 0 shifts by 4 into the high
        // nibble and x = 1 shifts by 0 into the low nibble.
        row[std::size_t(x / perByte)] |= std::uint8_t(i << (8 - c.bits * (x % perByte + 1)));
      } else if (c.bits == 24) {
        Color k = colourAt(x, y);
        expected.setPixel(x, y, k);
        row[x * 3] = paint::blue(k);
        row[x * 3 + 1] = paint::green(k);
        row[x * 3 + 2] = paint::red(k);
      } else if (c.bits == 16) {
        // 5-6-5 only when the green mask has 6 bits; otherwise the 5-5-5 layout of uncompressed
        // 16-bit files.
        bool r565 = fields && c.masks[1] == 0x07E0;
        std::uint32_t rv = (x * 4 + y) % 32, gv = (x * 9 + y * 3) % (r565 ? 64 : 32), bv = (x + y * 11) % 32;
        std::uint32_t v = r565 ? (rv << 11 | gv << 5 | bv) : (rv << 10 | gv << 5 | bv);
        // The expected colour uses the same rounding widen applies. For example, 31 of 31 gives
        // 255, and 1 of 31 gives (255 + 15) / 31 = 8.
        expected.setPixel(x, y, rgb(widen(rv, 31), widen(gv, r565 ? 63 : 31), widen(bv, 31)));
        row[x * 2] = std::uint8_t(v);
        row[x * 2 + 1] = std::uint8_t(v >> 8);
      } else {  // 32
        Color k = colourAt(x, y);
        expected.setPixel(x, y, k);
        std::uint32_t v;
        // The top byte is non-zero and absent from the expected picture, so the reader must ignore
        // it.
        if (fields)  // red in the low byte, as the masks of this case say
          v = std::uint32_t(paint::red(k)) | std::uint32_t(paint::green(k)) << 8 | std::uint32_t(paint::blue(k)) << 16 |
              0xAB000000u;
        else
          v = std::uint32_t(paint::blue(k)) | std::uint32_t(paint::green(k)) << 8 | std::uint32_t(paint::red(k)) << 16 |
              0xAB000000u;
        for (int i = 0; i < 4; ++i) row[x * 4 + i] = std::uint8_t(v >> (8 * i));
      }
    }
    dib.insert(dib.end(), row.begin(), row.end());
  }
  // Pixel data starts after the header, masks and palette, which is everything before the last kH
  // rows.
  std::size_t bitsOffset = dib.size() - stride * kH;
  Bytes file = {'B', 'M'};
  // The file size counts the 14-byte file header plus everything after it.
  put32(file, std::uint32_t(14 + dib.size()));
  put32(file, 0);
  put32(file, std::uint32_t(14 + bitsOffset));
  file.insert(file.end(), dib.begin(), dib.end());
  return {file, expected};
}

// Formats must match exactly; palettes are compared only for indexed pictures.
void expectSame(const Bitmap& got, const Bitmap& want) {
  ASSERT_EQ(got.width(), want.width());
  ASSERT_EQ(got.height(), want.height());
  ASSERT_EQ(got.format(), want.format());
  if (got.isIndexed()) {
    EXPECT_EQ(got.palette(), want.palette());
  }
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) ASSERT_EQ(got.pixel(x, y), want.pixel(x, y)) << "at " << x << "," << y;
}

// Covers depths 1, 4, 8, 16, 24 and 32 across all four header sizes, plus top-down rows and
// bit-field masks.
const Case kCases[] = {
    {"core1", 12, 1, 0, false, {}},
    {"core4", 12, 4, 0, false, {}},
    {"core8", 12, 8, 0, false, {}},
    {"core24", 12, 24, 0, false, {}},
    {"info1", 40, 1, 0, false, {}},
    {"info4", 40, 4, 0, false, {}},
    {"info8", 40, 8, 0, false, {}},
    {"info8TopDown", 40, 8, 0, true, {}},
    {"info16_555", 40, 16, 0, false, {}},
    {"info16_565", 40, 16, 3, false, {0xF800, 0x07E0, 0x001F}},
    {"info24", 40, 24, 0, false, {}},
    {"info24TopDown", 40, 24, 0, true, {}},
    {"info32", 40, 32, 0, false, {}},
    {"info32Fields", 40, 32, 3, false, {0x000000FF, 0x0000FF00, 0x00FF0000}},
    {"v4_8", 108, 8, 0, false, {}},
    {"v4_16_565", 108, 16, 3, false, {0xF800, 0x07E0, 0x001F}},
    {"v4_24", 108, 24, 0, false, {}},
    {"v5_4", 124, 4, 0, false, {}},
    {"v5_32Fields", 124, 32, 3, false, {0x000000FF, 0x0000FF00, 0x00FF0000}},
    {"v5_32TopDown", 124, 32, 0, true, {}},
};

TEST(BmpRead, EveryHeaderKindAndDepth) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto [file, expected] = build(c);
    expectSame(imageio::decodeBmp(file), expected);
  }
}

// RLE files written by hand: runs, literal runs with padding, a delta, end of line and end of picture.
TEST(BmpRead, RunLengthEncoded) {
  // The file header and palette are built around data in the loop below.
  struct Rle {
    const char* name;
    int bits;
    Bytes data;
    std::vector<std::string> rows;  // top to bottom, one hex digit per pixel ('.' = 0, skipped)
  };
  const Rle cases[] = {
      {"rle8",
       8,
       {3, 5, 0, 3, 1, 2, 9, 0, 0, 0,  // bottom row: 5 5 5 1 2 9, literal padded
        2, 7, 0, 2, 2, 1, 1, 4, 0, 0,  // row 1: 7 7, skip 2 right and 1 up, then 4 at x 4 on row 2
        0, 1},
       {"....4.", "77....", "555129"}},
      {"rle4",
       4,
       {5, 0x12, 0, 0,           // bottom row: 1 2 1 2 1
        0, 3, 0xAB, 0xC0, 0, 0,  // row 1: literal A B C (2 bytes, no pad)
        4, 0xF0, 0, 1},          // row 2: F 0 F 0
       {"F0F0..", "ABC...", "12121."}},
  };
  for (const Rle& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = 6, h = 3;
    Bytes file = {'B', 'M'};
    // 4 bytes per palette entry: 1024 for 8 bits, 64 for 4 bits.
    std::uint32_t table = (1u << c.bits) * 4;
    // 54 is the 14-byte file header plus the 40-byte info header.
    put32(file, std::uint32_t(54 + table + c.data.size()));
    put32(file, 0);
    put32(file, 54 + table);
    put32(file, 40);
    put32(file, w);
    put32(file, h);
    put16(file, 1);
    put16(file, std::uint32_t(c.bits));
    // Compression 1 is RLE8 and 2 is RLE4.
    put32(file, c.bits == 8 ? 1 : 2);
    put32(file, std::uint32_t(c.data.size()));
    put32(file, 0);
    put32(file, 0);
    put32(file, 0);
    put32(file, 0);
    // A grey table whose value equals its index, so the expected digits can be compared as
    // indices.
    for (std::uint32_t i = 0; i < (1u << c.bits); ++i) put32(file, i * 0x010101u);
    file.insert(file.end(), c.data.begin(), c.data.end());
    Bitmap b = imageio::decodeBmp(file);
    ASSERT_EQ(b.width(), w);
    ASSERT_EQ(b.height(), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        char ch = c.rows[std::size_t(y)][std::size_t(x)];
        // Skipped pixels are expected to stay at index 0.
        int want = ch == '.' ? 0 : std::stoi(std::string(1, ch), nullptr, 16);
        EXPECT_EQ(b.indexRow(y)[x], want) << "at " << x << "," << y;
      }
  }
}

TEST(BmpWrite, LayoutOfTheFileImage) {
  // 24 bits, 10 x 5: 32-byte rows.
  Bitmap rgb24(10, 5);
  // Each row is 10 × 3 = 30 bytes padded to 32, so the rows take 160 bytes and the file 54 + 160 =
  // 214.
  Bytes f = imageio::encodeBmp(rgb24, 24);
  EXPECT_EQ(f.size(), 214u);
  EXPECT_EQ(imageio::loadU32(f.data() + 2), 214u);
  EXPECT_EQ(imageio::loadU32(f.data() + 10), 54u);
  // Offset 20 of the info header is the image size, 160 here.
  EXPECT_EQ(imageio::loadU32(f.data() + 14 + 20), 160u);
  // 8 bits: a full 256-entry table.
  Bitmap idx8(3, 2, paint::PixelFormat::Indexed8);
  f = imageio::encodeBmp(idx8);
  // Pixel data follows a full 256-entry table: 54 + 1024 = 1078.
  EXPECT_EQ(imageio::loadU32(f.data() + 10), 54u + 256 * 4);
  EXPECT_EQ(imageio::loadU16(f.data() + 14 + 14), 8);
  // A core header cannot be written.
  Bytes core = {12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0, 0, 0, 0, 0};
  EXPECT_THROW(imageio::bmpFromPackedDib(core), imageio::Error);
  // A block shorter than its header says is refused.
  Bytes dib = imageio::encodeDib(rgb24);
  // One byte short of what the header declares.
  dib.pop_back();
  EXPECT_THROW(imageio::bmpFromPackedDib(dib), imageio::Error);
}

TEST(BmpWrite, RoundTripsEveryFormat) {
  // A fixed seed keeps the random pictures the same on every run.
  std::mt19937 rng(7);
  for (auto format : {paint::PixelFormat::Indexed1, paint::PixelFormat::Indexed4, paint::PixelFormat::Indexed8,
                      paint::PixelFormat::Rgb32}) {
    Bitmap b(13, 9, format);
    if (b.isIndexed()) {
      std::vector<Color> pal(std::size_t(1) << b.bitsPerPixel());
      for (auto& c : pal) c = rng() & 0xFFFFFF;
      b.setPalette(pal);
      for (auto& i : b.indexPixels()) i = std::uint8_t(rng() % pal.size());
    } else {
      for (auto& p : b.rgbPixels()) p = rng() & 0xFFFFFF;
    }
    // With 0 the decoded picture must equal b in its own format; 24 and 32 must decode to
    // b.toRgb32().
    for (int bits : {0, 24, 32}) {
      SCOPED_TRACE(testing::Message() << "format " << int(format) << " bits " << bits);
      Bitmap back = imageio::decodeBmp(imageio::encodeBmp(b, bits));
      expectSame(back, bits == 0 ? b : b.toRgb32());
      // The packed DIB alone decodes to the same picture.
      expectSame(imageio::decodeDib(imageio::encodeDib(b, bits)), back);
    }
  }
  // An RGB bitmap cannot be written at 8 bits, and an empty bitmap cannot be written at all.
  EXPECT_THROW(imageio::encodeBmp(Bitmap(2, 2), 8), imageio::Error);
  EXPECT_THROW(imageio::encodeBmp(Bitmap()), imageio::Error);
}

TEST(BmpHeader, ParsesOnlyBmFileHeaders) {
  Bytes f = imageio::encodeBmp(Bitmap(2, 2));
  auto h = imageio::parseBmpFileHeader(f);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->fileSize, f.size());
  EXPECT_EQ(h->offBits, 54u);
  // 13 bytes, one short of the 14-byte file header.
  EXPECT_FALSE(imageio::parseBmpFileHeader(std::span(f).first(13)));
  f[1] = 'A';
  EXPECT_FALSE(imageio::parseBmpFileHeader(f));
}

// --- damaged and hostile files: each must throw imageio::Error (and, under ASan, touch nothing
// outside the data).

std::pair<Bytes, Bitmap> valid8() { return build({"", 40, 8, 0, false, {}}); }
// A 24-bit file for damage that needs true-colour rows.
std::pair<Bytes, Bitmap> valid24() { return build({"", 40, 24, 0, false, {}}); }

TEST(BmpDamaged, EveryTruncationIsRefused) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes file = build(c).first;
    // Every proper prefix, from 0 bytes up to one byte short, must throw.
    for (std::size_t n = 0; n < file.size(); ++n)
      EXPECT_THROW(imageio::decodeBmp(std::span(file).first(n)), imageio::Error) << "length " << n;
  }
}

TEST(BmpDamaged, InconsistentFieldsAreRefused) {
  struct Damage {
    const char* name;
    bool eightBit;
    std::function<void(Bytes&)> apply;
  };
  // Offsets from I: 4 width, 8 height, 12 planes, 14 bits, 16 compression, 20 image size, 32
  // colour count.
  const std::size_t I = 14;  // information header
  const Damage cases[] = {
      {"not BM", true, [](Bytes& f) { f[0] = 'X'; }},
      {"offset 0", true, [](Bytes& f) { set32(f, 10, 0); }},
      {"offset 13", true, [](Bytes& f) { set32(f, 10, 13); }},
      {"offset past end", true, [](Bytes& f) { set32(f, 10, std::uint32_t(f.size() + 1)); }},
      {"offset huge", true, [](Bytes& f) { set32(f, 10, 0xFFFFFFF0u); }},
      {"offset inside colour table", true, [](Bytes& f) { set32(f, 10, 54 + 100); }},
      {"offset leaves rows short", true, [](Bytes& f) { set32(f, 10, imageio::loadU32(f.data() + 10) + 4); }},
      {"header size 0", true, [&](Bytes& f) { set32(f, I, 0); }},
      {"header size 41", true, [&](Bytes& f) { set32(f, I, 41); }},
      {"header size huge", true, [&](Bytes& f) { set32(f, I, 0xFFFFFFFFu); }},
      {"colour count 257", true, [&](Bytes& f) { set32(f, I + 32, 257); }},
      {"colour count huge", true, [&](Bytes& f) { set32(f, I + 32, 0x40000000u); }},
      {"true-colour table past end", false, [&](Bytes& f) { set32(f, I + 32, 0x40000000u); }},
      {"width 0", true, [&](Bytes& f) { set32(f, I + 4, 0); }},
      {"width negative", true, [&](Bytes& f) { set32(f, I + 4, std::uint32_t(-7)); }},
      {"height 0", true, [&](Bytes& f) { set32(f, I + 8, 0); }},
      {"height INT_MIN", true, [&](Bytes& f) { set32(f, I + 8, std::uint32_t(INT_MIN)); }},
      {"width 30001", false, [&](Bytes& f) { set32(f, I + 4, 30001); }},
      {"height -30001", false, [&](Bytes& f) { set32(f, I + 8, std::uint32_t(-30001)); }},
      {"30000 x 30000 without the data", false,
       [&](Bytes& f) {
         // The header now claims 30000 × 30000 while the file holds only the 7 × 3 rows.
         set32(f, I + 4, 30000);
         set32(f, I + 8, 30000);
       }},
      {"width 0x7FFFFFFF", false, [&](Bytes& f) { set32(f, I + 4, 0x7FFFFFFF); }},
      {"planes 2", true, [&](Bytes& f) { imageio::storeU16(f.data() + I + 12, 2); }},
      {"0 bits", false, [&](Bytes& f) { imageio::storeU16(f.data() + I + 14, 0); }},
      {"2 bits", true, [&](Bytes& f) { imageio::storeU16(f.data() + I + 14, 2); }},
      {"64 bits", false, [&](Bytes& f) { imageio::storeU16(f.data() + I + 14, 64); }},
      {"32 bits claimed by 8-bit rows", true, [&](Bytes& f) { imageio::storeU16(f.data() + I + 14, 32); }},
      {"unknown compression", false, [&](Bytes& f) { set32(f, I + 16, 9); }},
      {"JPEG inside", false, [&](Bytes& f) { set32(f, I + 16, 4); }},
      {"RLE8 on 24 bits", false, [&](Bytes& f) { set32(f, I + 16, 1); }},
      {"RLE4 on 8 bits", true, [&](Bytes& f) { set32(f, I + 16, 2); }},
      {"RLE8 top-down", true,
       [&](Bytes& f) {
         set32(f, I + 16, 1);
         set32(f, I + 8, std::uint32_t(-kH));
       }},
      {"RLE8 size beyond data", true,
       [&](Bytes& f) {
         set32(f, I + 16, 1);
         set32(f, I + 20, 100000);
       }},
      {"bit fields on 24 bits", false, [&](Bytes& f) { set32(f, I + 16, 3); }},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    // eightBit picks the 8-bit file with its 1024-byte table, otherwise the 24-bit file without
    // one.
    Bytes f = d.eightBit ? valid8().first : valid24().first;
    d.apply(f);
    EXPECT_THROW(imageio::decodeBmp(f), imageio::Error);
  }
}

// The file size field is left 0; the data offset skips a 256-entry table of zeros.
Bytes rleFile(std::uint32_t w, std::uint32_t h, const Bytes& data, std::uint32_t sizeImage) {
  Bytes f = {'B', 'M'};
  put32(f, 0);
  put32(f, 0);
  put32(f, 54 + 1024);
  put32(f, 40);
  put32(f, w);
  put32(f, h);
  put16(f, 1);
  put16(f, 8);
  put32(f, 1);
  put32(f, sizeImage);
  put32(f, 0);
  put32(f, 0);
  put32(f, 0);
  put32(f, 0);
  f.resize(f.size() + 1024, 0);
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

TEST(BmpDamaged, BrokenRunLengthDataIsRefused) {
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"literal run cut short", {0, 5, 1, 2}},
      {"delta without its bytes", {0, 2, 1}},
      {"ends before the picture does", {2, 1, 0, 0}},
      {"odd trailing byte", {2, 1, 0}},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // sizeImage matches the data length, so only the run codes themselves are broken.
    EXPECT_THROW(imageio::decodeBmp(rleFile(4, 3, c.data, std::uint32_t(c.data.size()))), imageio::Error);
  }
  // A few bytes claiming a 30000 x 30000 picture: refused before any allocation.
  EXPECT_THROW(imageio::decodeBmp(rleFile(30000, 30000, {0, 1}, 2)), imageio::Error);
  // Runs past the right edge and deltas past the top are clipped, not written outside.
  Bitmap b = imageio::decodeBmp(rleFile(4, 2, {200, 9, 0, 2, 255, 255, 0, 1}, 8));
  // Rows are bottom-up, so the run of 200 fills the bottom row, row 1, clipped to its 4 pixels.
  // The delta of 255 up leaves the picture, and row 0 keeps its zeros.
  EXPECT_EQ(b.indexRow(1)[3], 9);
  EXPECT_EQ(b.indexRow(0)[0], 0);
}

// Random damage to valid files of every kind: the reader either decodes or throws imageio::Error;
// the sanitizer build checks that it never reads or writes out of bounds.
TEST(BmpDamaged, RandomCorruptionNeverCrashes) {
  // A fixed seed makes any failing round reproducible.
  std::mt19937 rng(12345);
  for (const Case& c : kCases) {
    Bytes base = build(c).first;
    for (int round = 0; round < 300; ++round) {
      Bytes f = base;
      int hits = 1 + int(rng() % 4);
      for (int k = 0; k < hits; ++k) {
        // Damage lands only in the file header, the info header and the 16 bytes after it.
        std::size_t at = rng() % std::min<std::size_t>(f.size(), 14 + c.headerSize + 16);
        f[at] = std::uint8_t(rng());
      }
      // In about one round of four the damaged file is also cut to a random shorter length.
      if (rng() % 4 == 0) f.resize(rng() % f.size());
      try {
        Bitmap b = imageio::decodeBmp(f);
        // Whatever decodes must at least have a positive width.
        EXPECT_GT(b.width(), 0);
      } catch (const imageio::Error&) {}
    }
  }
}

TEST(BmpFile, ReadErrorsNameTheFile) {
  try {
    imageio::readBmp("/nonexistent-folder/motif.bmp");
    FAIL() << "no error";
  } catch (const imageio::Error& e) {
    EXPECT_NE(std::string(e.what()).find("motif.bmp"), std::string::npos) << e.what();
  }
  // A folder is not a readable file and must be refused.
  EXPECT_THROW(imageio::readBmp("/"), imageio::Error);
}

// Reading a picture, or failing to find it, removes what a killed save left in its folder; a live
// writer's temporary stays.
TEST(BmpFile, ReadingRemovesWhatAKilledSaveLeftInTheFolder) {
  const figures::test::TempDir tmp("bmp-swept");
  paint::Bitmap b(3, 2);
  imageio::writeBmp(tmp.path() / "a.bmp", b);
  for (const char* name : {"a.bmp", "missing.bmp"}) {
    SCOPED_TRACE(name);
    // The second temporary carries this process's id and must survive; the first must be removed.
    const auto stale = figures::test::leaveTemporaryOf(tmp.path() / "a.bmp");
    const auto live = figures::test::leaveTemporaryOf(tmp.path() / "a.bmp", ::getpid());
    try {
      // missing.bmp throws, yet the stale temporary beside a.bmp must still be gone.
      EXPECT_EQ(imageio::readBmp(tmp.path() / name).width(), 3);
    } catch (const imageio::Error&) {
      EXPECT_STREQ(name, "missing.bmp");
    }
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
  }
}

}  // namespace
