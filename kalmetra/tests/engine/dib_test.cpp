// Packed DIBs, BMP file images of the motif, motif files and the document through the archive.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>

#include "archive/atomic_save.h"
#include "grid_setup.h"
#include "kalmetra/grid.h"
#include "killed_save.h"
#include "testing/files.h"

using namespace kalmetra;

namespace {

Dib Header(std::uint32_t size, int bits, std::uint32_t clrUsed) {
  Dib d(size, 0);
  SetLE32(d.data(), size);
  if (size == 12) {
    d[10] = std::uint8_t(bits);
  } else {
    d[14] = std::uint8_t(bits);
    SetLE32(d.data() + 32, clrUsed);
  }
  return d;
}

paint::Bitmap Picture(int w, int h) {
  paint::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, paint::rgb(std::uint8_t(9 * x), std::uint8_t(13 * y), 200));
  return b;
}

using figures::test::writeFile;

// The reason a motif reader refuses with; empty when it reads.
std::string Refusal(const std::function<void()>& read) {
  try {
    read();
  } catch (const EngineError& e) {
    return e.what();
  }
  return {};
}

}  // namespace

TEST(Dib, ColourCountsAndPaletteSizes) {
  struct Case {
    std::uint32_t size;
    int bits;
    std::uint32_t used;
    unsigned count, palette;
  } cases[] = {
      {40, 1, 0, 2, 8},  {40, 4, 0, 16, 64}, {40, 8, 0, 256, 1024}, {40, 8, 16, 16, 64},
      {40, 24, 0, 0, 0}, {40, 32, 0, 0, 0},  {12, 8, 0, 256, 768},  {12, 1, 0, 2, 6},
  };
  for (const auto& c : cases) {
    const Dib d = Header(c.size, c.bits, c.used);
    EXPECT_EQ(DibColorCount(d), c.count) << c.size << "/" << c.bits;
    EXPECT_EQ(DibPaletteSize(d), c.palette) << c.size << "/" << c.bits;
  }
}

TEST(Dib, WriteBmpRefusesCoreHeadersAndBitmapToDibRefusesBitfields) {
  Dib core = Header(12, 8, 0);
  core.resize(12 + 768 + 64);
  std::vector<std::uint8_t> file;
  EXPECT_FALSE(CMotifBitmap::WriteBmp(core, file));
  EXPECT_TRUE(file.empty());
  const paint::Bitmap b = Picture(4, 4);
  EXPECT_TRUE(CMotifBitmap::BitmapToDib(&b, nullptr, 0, 0, BI_BITFIELDS).empty());
  EXPECT_TRUE(CMotifBitmap::BitmapToDib(nullptr).empty());
  // A header claiming more rows than the block holds is not written past the block.
  Dib dib = CMotifBitmap::BitmapToDib(&b);
  SetLE32(dib.data() + 8, 4000);
  EXPECT_FALSE(CMotifBitmap::WriteBmp(dib, file));
}

TEST(Dib, BitmapToDibDrawsOneToOneAndConvertsBack) {
  const paint::Bitmap b = Picture(7, 3);
  paint::Bitmap target(20, 20);
  target.fill(paint::kBlack);
  paint::DC dc(target);
  const Dib dib = CMotifBitmap::BitmapToDib(&b, &dc, 5, 6);
  ASSERT_EQ(dib.size(), 40u + 7 * 4 * 3);
  EXPECT_EQ(ReadLE16(dib.data() + 14), 32u);
  EXPECT_EQ(ReadLE32(dib.data() + 20), 84u);
  EXPECT_EQ(target.pixel(5, 6), b.pixel(0, 0));
  EXPECT_EQ(target.pixel(11, 8), b.pixel(6, 2));
  EXPECT_EQ(target.pixel(12, 8), paint::kBlack);
  int bits = 0;
  paint::Bitmap back = CMotifBitmap::DibToBitmap(dib, &bits);
  EXPECT_EQ(bits, 32);
  EXPECT_EQ(back, b);
  // 1-bit bitmaps keep two colour-table entries.
  paint::Bitmap mono = paint::Bitmap::mono(9, 2);
  mono.setPixel(3, 1, paint::kWhite);
  const Dib m = CMotifBitmap::BitmapToDib(&mono);
  EXPECT_EQ(ReadLE16(m.data() + 14), 1u);
  EXPECT_EQ(m.size(), 40u + 8 + 4 * 2);
  back = CMotifBitmap::DibToBitmap(m);
  EXPECT_EQ(back.pixel(3, 1), paint::kWhite);
  EXPECT_EQ(back.pixel(2, 1), paint::kBlack);
}

TEST(Dib, ReadBmpTakesExactlyTheImageAndRefusesOtherTypes) {
  CMotifBitmap m;
  m.SetMotif(Picture(10, 5), 24);
  std::vector<std::uint8_t> file;
  m.Store(file);
  ASSERT_EQ(file.size(), 214u);
  file.push_back(0xAB);
  std::size_t pos = 0;
  const Dib dib = CMotifBitmap::ReadBmp(file, pos);
  EXPECT_EQ(pos, 214u);
  EXPECT_EQ(dib.size(), 200u);
  file[0] = 'X';
  pos = 0;
  EXPECT_EQ(Refusal([&] { CMotifBitmap::ReadBmp(file, pos); }),
            "Obrázek je poškozený nebo jeho formát není podporován.");
  EXPECT_EQ(pos, 0u);
}

TEST(MotifFile, LoadsBmpFilesAndRefusesDamagedOnesKeepingTheMotif) {
  const figures::test::TempDir tmp("kalmetra-engine");
  const auto& dir = tmp.path();
  CMotifBitmap writer;
  writer.SetMotif(Picture(6, 5), 24);
  std::vector<std::uint8_t> good;
  writer.Store(good);
  writeFile(dir / "good.bmp", good);

  CMotifBitmap m;
  m.LoadFromFile((dir / "good.bmp").string());
  EXPECT_EQ(m.m_hMotif, Picture(6, 5));
  EXPECT_EQ(m.m_nMotifBits, 24);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!',
                '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!'}},
      {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + 70)},
      {"huge", good},
      {"offbits", good},
      {"colours", good},
  };
  SetLE32(cases[3].bytes.data() + 18, 100000);
  SetLE32(cases[3].bytes.data() + 22, 100000);
  SetLE32(cases[4].bytes.data() + 10, 0xfffffff0u);
  SetLE32(cases[5].bytes.data() + 46, 0xffffffffu);
  const std::string bad = (dir / "bad.bmp").string();
  for (const auto& c : cases) {
    writeFile(bad, c.bytes);
    try {
      m.LoadFromFile(bad);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const EngineError& e) {
      EXPECT_STRNE(e.what(), "") << c.name;
      EXPECT_EQ(e.path(), bad) << c.name;
    }
    EXPECT_EQ(m.m_hMotif, Picture(6, 5)) << c.name;
  }
  EXPECT_NE(Refusal([&] { m.LoadFromFile((dir / "missing.bmp").string()); }), "");
  // A folder or a named pipe is refused at once, not read (a pipe would wait for a writer).
  ASSERT_EQ(mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  for (const char* name : {"", "pipe.bmp"}) {
    EXPECT_EQ(Refusal([&] { m.LoadFromFile((dir / name).string()); }), "Soubor nelze otevřít.") << name;
    EXPECT_EQ(m.m_hMotif, Picture(6, 5)) << name;
  }
}

// Loading a picture, or failing to find it, clears what a killed save left in its folder.
TEST(MotifFile, LoadingClearsWhatAKilledSaveLeftBesideIt) {
  const figures::test::TempDir tmp("kalmetra-swept");
  CMotifBitmap writer;
  writer.SetMotif(Picture(6, 5), 24);
  std::vector<std::uint8_t> good;
  writer.Store(good);
  writeFile(tmp.path() / "good.bmp", good);
  CMotifBitmap m;
  for (const char* name : {"good.bmp", "missing.bmp"}) {
    const auto stale = figures::test::leaveTemporaryOf(tmp.path() / "good.bmp");
    try {
      m.LoadFromFile((tmp.path() / name).string());
    } catch (const EngineError&) {
      EXPECT_STREQ(name, "missing.bmp");
    }
    EXPECT_FALSE(std::filesystem::exists(stale)) << name;
  }
}

TEST(GridArchive, DocumentRoundTripsThroughTheArchiveAndDamageThrowsTheEnginesError) {
  const figures::test::TempDir tmp("kalmetra-engine");
  const auto& dir = tmp.path();
  const auto path = dir / "pattern.kmt";
  CGrid a;
  a.SetMotif(Picture(10, 5), 24);
  a.SetGroup(6);
  archive::atomicSave(path, [&](archive::Writer& w) {
    a.Serialize(w);
    w.writeUInt32(82);
  });
  EXPECT_EQ(std::filesystem::file_size(path), 322u);
  {
    CGrid b;
    archive::Reader r(path);
    b.Serialize(r, 4);
    EXPECT_EQ(r.readUInt32(), 82u);
    EXPECT_EQ(b.Group(), 6);
    EXPECT_TRUE(b.Motif().HasMotif());
  }
  std::filesystem::resize_file(path, 300);
  CGrid c;
  archive::Reader r(path);
  try {
    c.Serialize(r, 4);
    ADD_FAILURE() << "a truncated document loaded";
  } catch (const EngineError& e) {
    EXPECT_STREQ(e.what(), "Soubor je poškozený nebo to není dokument programu Kalmetra.");
  }
  EXPECT_FALSE(c.Motif().HasMotif());
  EXPECT_EQ(c.Group(), 1);
}

// 16-bit motifs written by hand as other programs write them (masks after a 40-byte header, inside a
// larger one, with an alpha mask): saved and opened again they are the same pixel words, 5-6-5 ones
// still 5-6-5 with their bit fields. The masks are those at offset 40 whatever follows the header.
TEST(MotifFile, SixteenBitMotifsRoundTripExactly) {
  struct Case {
    const char* name;
    std::uint32_t header, compression;
    bool fiveSixFive;
    bool decoyAfterHeader;  // 5-6-5 masks just after a large 5-5-5 header, which must not count
  };
  const Case cases[] = {
      {"565 after a 40-byte header", 40, BI_BITFIELDS, true, false},
      {"565 inside a 124-byte header", 124, BI_BITFIELDS, true, false},
      {"565 inside a 56-byte header", 56, BI_BITFIELDS, true, false},
      {"565 with an alpha mask", 40, BI_ALPHABITFIELDS, true, false},
      {"555 inside a 124-byte header", 124, BI_BITFIELDS, false, true},
      {"555 without masks", 40, BI_RGB, false, false},
  };
  const figures::test::TempDir tmp("kalmetra-engine");
  const auto& dir = tmp.path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = 64, h = 127;  // odd height: rows padded to four bytes
    std::vector<std::uint8_t> file;
    auto put16 = [&](unsigned v) {
      file.push_back(std::uint8_t(v));
      file.push_back(std::uint8_t(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
      put16(v & 0xFFFF);
      put16(v >> 16);
    };
    const std::uint32_t stride = (w * 2 + 3) / 4 * 4;
    const std::uint32_t trailing = c.header == 40 ? (c.compression == BI_ALPHABITFIELDS ? 16
                                                     : c.compression == BI_BITFIELDS    ? 12
                                                                                        : 0)
                                                  : (c.decoyAfterHeader ? 12 : 0);
    const std::uint32_t offBits = 14 + c.header + trailing;
    file.push_back('B');
    file.push_back('M');
    put32(offBits + stride * h);
    put32(0);
    put32(offBits);
    put32(c.header);
    put32(w);
    put32(h);
    put16(1);
    put16(16);
    put32(c.compression);
    put32(stride * h);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    const std::uint32_t m565[] = {0xF800, 0x07E0, 0x001F}, m555[] = {0x7C00, 0x03E0, 0x001F};
    std::vector<std::uint32_t> masks;
    if (c.compression != BI_RGB) masks.assign(c.fiveSixFive ? m565 : m555, (c.fiveSixFive ? m565 : m555) + 3);
    if (c.compression == BI_ALPHABITFIELDS) masks.push_back(0);
    for (std::uint32_t k : masks) put32(k);
    while (file.size() < 14 + c.header) file.push_back(0);
    if (c.decoyAfterHeader)
      for (std::uint32_t k : m565) put32(k);
    ASSERT_EQ(file.size(), offBits);
    std::vector<unsigned> values;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const unsigned v = c.fiveSixFive ? (unsigned(x % 32) << 11) | (unsigned((x + y) % 64) << 5) | unsigned(y % 32)
                                         : (unsigned(x % 32) << 10) | (unsigned((x + y) % 32) << 5) | unsigned(y % 32);
        values.push_back(v);
        put16(v);
      }
      for (std::uint32_t k = w * 2; k < stride; ++k) file.push_back(0);
    }
    writeFile(dir / "16.bmp", file);
    CMotifBitmap m;
    m.LoadFromFile((dir / "16.bmp").string());
    std::vector<std::uint8_t> stored;
    m.Store(stored);
    std::size_t pos = 0;
    const Dib dib = CMotifBitmap::ReadBmp(stored, pos);
    ASSERT_FALSE(dib.empty());
    EXPECT_EQ(ReadLE16(dib.data() + 14), 16);
    EXPECT_EQ(ReadLE32(dib.data() + 16), c.fiveSixFive ? BI_BITFIELDS : BI_RGB);
    if (c.fiveSixFive) {
      EXPECT_EQ(ReadLE32(dib.data() + 44), 0x07E0u);
    }
    // the stored pixel words are the file's, bit for bit
    const std::uint8_t* rows = dib.data() + 40 + (c.fiveSixFive ? 12 : 0);
    int changed = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) changed += ReadLE16(rows + y * stride + x * 2) != values[std::size_t(y * w + x)];
    EXPECT_EQ(changed, 0);
    CMotifBitmap again;
    again.LoadFromDib(dib);
    EXPECT_EQ(again.m_hMotif, m.m_hMotif);
  }
}
