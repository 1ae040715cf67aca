// PNG, JPEG, TIFF and BMP writers: files read back by independent readers (libpng and pngcheck,
// libjpeg, libtiff and tiffinfo, ImageMagick), and every way a write can fail reported as an error
// with the old file left as it was.
#include <gtest/gtest.h>
#include <png.h>
#include <sched.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "imageio/bmp.h"
#include "imageio/jpeg.h"
#include "imageio/png.h"
#include "imageio/tiff.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/pictures.h"
#include "testing/shell.h"

namespace {

namespace fs = std::filesystem;
using paint::Bitmap;

class Writers : public testing::Test {
 protected:
  // Only joins the name onto the test's own temporary folder; nothing is created on disk.
  fs::path path(const std::string& name) const { return dir_ / name; }
  figures::test::TempDir tmp_{"imageio"};
  // Must stay declared after tmp_, because members are initialised in declaration order and dir_
  // reads tmp_.path().
  const fs::path dir_ = tmp_.path();
};

// Exit status and output (with its errors) of a shell command.
figures::test::CommandResult run(const std::string& cmd) { return figures::test::runCommand(cmd + " 2>&1"); }

// Single quotes make the shell pass a path with spaces as one argument to the external tools.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// In gradient mode red rises with x and green with y, each from 0 to 255; for example, w = 37 and
// x = 18 gives 18 * 255 / 36 = 127. Blue is (x + y) * 2 and wraps past 255. Because it divides by
// w - 1 and h - 1, gradient mode needs both sides to be at least 2. Noise mode keeps the low 24
// bits of each random draw.
Bitmap pattern(int w, int h, unsigned seed = 1, bool noise = false) {
  Bitmap b(w, h);
  // A fixed seed gives the same noise picture on every run, so failures can be reproduced.
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.rgbRow(y)[x] = noise ? rng() & 0xFFFFFF
                             : paint::rgb(std::uint8_t(x * 255 / (w - 1)), std::uint8_t(y * 255 / (h - 1)),
                                          std::uint8_t((x + y) * 2));
  return b;
}

using figures::test::readPngRows;  // libpng's low-level reader: the samples as stored

TEST_F(Writers, Png8RgbFromBitmapAndRgba) {
  Bitmap b = pattern(37, 21);
  imageio::writePng(path("a.png"), b);
  auto d = readPngRows(path("a.png"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->width, 37);
  EXPECT_EQ(d->height, 21);
  EXPECT_EQ(d->depth, 8);
  EXPECT_EQ(d->colour, PNG_COLOR_TYPE_RGB);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x) {
      paint::Color c = b.pixel(x, y);
      // Stored RGB rows hold 3 bytes per pixel, so pixel x starts at byte x * 3.
      const std::uint8_t* s = &d->rows[y][x * 3];
      ASSERT_EQ(paint::rgb(s[0], s[1], s[2]), c) << x << "," << y;
    }
  // pngcheck runs as an independent validator; a non-zero status means it rejected the file, and
  // its output is shown.
  auto [rc, out] = run("pngcheck -q " + quoted(path("a.png")));
  EXPECT_EQ(rc, 0) << out;

  // RGBA, rows given bottom-up.
  std::vector<std::uint8_t> rgba(5 * 4 * 4);
  // Byte i holds i * 3, truncated to 8 bits, so neighbouring bytes differ and a swapped channel or
  // row shows up.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(i * 3);
  // The arguments are width 5, height 4 and 4 channels. BottomUp means the buffer's first row is
  // the picture's bottom row.
  imageio::writePng8(path("b.png"), 5, 4, 4, rgba, imageio::RowOrder::BottomUp);
  ASSERT_TRUE(d = readPngRows(path("b.png")));
  EXPECT_EQ(d->colour, PNG_COLOR_TYPE_RGBA);
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(d->rows[y], std::vector<std::uint8_t>(rgba.begin() + (3 - y) * 20, rgba.begin() + (4 - y) * 20));
  EXPECT_EQ(run("pngcheck -q " + quoted(path("b.png"))).status, 0);
}

TEST_F(Writers, Png16RgbKeepsEverySample) {
  const int w = 9, h = 4;
  std::vector<std::uint16_t> samples(w * h * 3);
  // i * 1021 + 7 wraps modulo 65536, so the high and low bytes vary independently and a byte-order
  // swap would be caught.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::uint16_t(i * 1021 + 7);
  // Both passes write to the same path, so the second pass also checks that an existing file is
  // replaced.
  for (auto order : {imageio::RowOrder::TopDown, imageio::RowOrder::BottomUp}) {
    imageio::writePng16(path("c.png"), w, h, samples, order);
    auto d = readPngRows(path("c.png"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->depth, 16);
    EXPECT_EQ(d->colour, PNG_COLOR_TYPE_RGB);
    for (int y = 0; y < h; ++y) {
      // Maps a file row back to the buffer row it came from under each order.
      int src = order == imageio::RowOrder::TopDown ? y : h - 1 - y;
      for (int k = 0; k < w * 3; ++k) {
        std::uint16_t stored = std::uint16_t(d->rows[y][2 * k] << 8 | d->rows[y][2 * k + 1]);  // big-endian
        ASSERT_EQ(stored, samples[src * w * 3 + k]) << "row " << y << " sample " << k;
      }
    }
    EXPECT_EQ(run("pngcheck -q " + quoted(path("c.png"))).status, 0);
  }
  // Rows made as the writer asks for them give the bytes of the whole buffer.
  std::vector<std::uint8_t> made;
  // The first lambda fills row y with w * 3 samples when the encoder asks for it. The second
  // lambda receives the encoded output in pieces, which are appended in order.
  imageio::encodePng16(
      w, h, [&](int y, std::uint16_t* row) { std::copy_n(&samples[std::size_t(y) * w * 3], w * 3, row); },
      [&](std::span<const std::uint8_t> bytes) { made.insert(made.end(), bytes.begin(), bytes.end()); });
  // The output must match the buffer overload byte for byte, not just decode to the same pixels.
  EXPECT_EQ(made, imageio::encodePng16(w, h, samples));
  // A one-pixel picture is a valid file too.
  std::vector<std::uint16_t> one = {65535, 0, 32768};
  imageio::writePng16(path("one.png"), 1, 1, one);
  EXPECT_EQ(run("pngcheck -q " + quoted(path("one.png"))).status, 0);
  // Zero width is refused. A 2 × 2 picture needs 12 samples but the buffer holds only 3, so that
  // is refused too.
  EXPECT_THROW(imageio::writePng16(path("bad.png"), 0, 5, one), imageio::Error);
  EXPECT_THROW(imageio::writePng16(path("bad.png"), 2, 2, one), imageio::Error);
}

// --- JPEG read back with libjpeg
TEST_F(Writers, JpegReadsBackCloseToThePictureAndHonoursQuality) {
  Bitmap b = pattern(64, 48);
  imageio::writeJpeg(path("q95.jpg"), b, 95);
  const figures::test::RgbImage px = figures::test::readJpegRgb(path("q95.jpg"));
  ASSERT_FALSE(px.empty());
  const int w = px.width, h = px.height;
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(px.components, 3);
  // Largest absolute difference seen in any channel of any pixel.
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      paint::Color c = b.pixel(x, y);
      const std::uint8_t* s = px.at(x, y);
      worst = std::max(
          {worst, std::abs(s[0] - paint::red(c)), std::abs(s[1] - paint::green(c)), std::abs(s[2] - paint::blue(c))});
    }
  EXPECT_LT(worst, 24);  // a smooth gradient survives quality 95 closely
  // Quality changes the file: noise at quality 10 is far smaller than at 100.
  Bitmap noise = pattern(64, 64, 3, true);
  imageio::writeJpeg(path("q10.jpg"), noise, 10);
  imageio::writeJpeg(path("q100.jpg"), noise, 100);
  // The file at quality 10 must be less than a third of the size of the file at quality 100.
  EXPECT_LT(fs::file_size(path("q10.jpg")) * 3, fs::file_size(path("q100.jpg")));
  // djpeg, a second independent decoder, accepts the file as baseline JPEG.
  auto [rc, out] = run("djpeg -verbose -outfile /dev/null " + quoted(path("q10.jpg")));
  EXPECT_EQ(rc, 0) << out;
  // djpeg's verbose output names the frame marker; 0xC0 is the baseline frame.
  EXPECT_NE(out.find("Start Of Frame 0xc0"), std::string::npos) << out;  // baseline
  EXPECT_THROW(imageio::writeJpeg(path("x.jpg"), b, 0), imageio::Error);
  EXPECT_THROW(imageio::writeJpeg(path("x.jpg"), b, 101), imageio::Error);
}

// A call the writers cannot serve throws the layer's own error with the reason, and writes nothing.
TEST_F(Writers, CallsTheWritersCannotServeThrowTheLayersError) {
  const Bitmap b = pattern(4, 4);
  // 11 samples, one short of the 2 × 2 × 3 = 12 that the picture needs.
  const std::vector<std::uint16_t> deep(2 * 2 * 3 - 1);
  // 12 bytes would be enough for 3 channels, but the 4-channel encodePng8 case needs 16 bytes.
  const std::vector<std::uint8_t> rgb(2 * 2 * 3);
  const struct {
    const char* call;
    std::function<void()> act;
    const char* what;
  } cases[] = {
      {"writePng16", [&] { imageio::writePng16(path("x.png"), 2, 2, deep); },
       "PNG writer: the sample buffer is smaller than the picture"},
      {"encodePng16", [&] { imageio::encodePng16(2, 2, deep); },
       "PNG writer: the sample buffer is smaller than the picture"},
      {"encodePng8", [&] { imageio::encodePng8(2, 2, 4, rgb); },
       "PNG writer: the sample buffer is smaller than the picture"},
      {"writePng8", [&] { imageio::writePng8(path("x.png"), 2, 2, 2, rgb); }, "PNG writer: channels must be 3 or 4"},
      {"writeJpeg", [&] { imageio::writeJpeg(path("x.jpg"), b, 0); }, "JPEG quality must be 1 to 100"},
      {"encodeJpeg", [&] { imageio::encodeJpeg(b, 101); }, "JPEG quality must be 1 to 100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    try {
      c.act();
      // Reached only when the call returned instead of throwing.
      ADD_FAILURE() << "no error";
    } catch (const imageio::Error& e) {
      // The whole message is compared, so any change to its wording must be made here too.
      EXPECT_STREQ(e.what(), c.what);
    }
  }
  // No case may leave anything in the folder, temporary files included.
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(Writers, TiffIsLosslessRgb) {
  // With noise, almost every pixel differs from its neighbours, so any lossy step would show.
  Bitmap b = pattern(50, 30, 5, true);
  imageio::writeTiff(path("t.tif"), b);
  auto [rc, info] = run("tiffinfo " + quoted(path("t.tif")));
  EXPECT_EQ(rc, 0) << info;
  EXPECT_NE(info.find("Image Width: 50 Image Length: 30"), std::string::npos) << info;
  EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
  EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
  EXPECT_NE(info.find("RGB color"), std::string::npos) << info;

  // The pixels are read back by a separate reader, so the comparison does not rely on the writer's
  // own code.
  const Bitmap back = figures::test::readTiff(path("t.tif"));  // libtiff's RGBA reader
  ASSERT_EQ(back.width(), 50);
  ASSERT_EQ(back.height(), 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(back.pixel(x, y), b.pixel(x, y)) << x << "," << y;
}

TEST_F(Writers, BmpReadByImageMagick) {
  for (auto format : {paint::PixelFormat::Rgb32, paint::PixelFormat::Indexed8, paint::PixelFormat::Indexed1}) {
    SCOPED_TRACE(int(format));
    // Indexed pictures start blank and get their palette and indices below.
    Bitmap b = format == paint::PixelFormat::Rgb32 ? pattern(23, 11, 9, true) : Bitmap(23, 11, format);
    if (b.isIndexed()) {
      // One palette entry per possible index: 256 for 8 bits per pixel, 2 for 1 bit.
      std::vector<paint::Color> pal(std::size_t(1) << b.bitsPerPixel());
      for (std::size_t i = 0; i < pal.size(); ++i) pal[i] = paint::rgb(std::uint8_t(i), std::uint8_t(255 - i), 77);
      b.setPalette(pal);
      for (std::size_t i = 0; i < b.indexPixels().size(); ++i) b.indexPixels()[i] = std::uint8_t((i * 7) % pal.size());
    }
    imageio::writeBmp(path("m.bmp"), b);
    auto [rc, id] = run("identify -format '%m %w %h' " + quoted(path("m.bmp")));
    EXPECT_EQ(rc, 0) << id;
    EXPECT_EQ(id, "BMP3 23 11");  // Windows 3 layout: 40-byte header
    // convert writes raw 8-bit RGB, 3 bytes per pixel with rows from the top, which the loop below
    // walks.
    ASSERT_EQ(run("convert " + quoted(path("m.bmp")) + " -depth 8 rgb:" + quoted(path("m.rgb"))).status, 0);
    std::ifstream in(path("m.rgb"), std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
    // 23 × 11 × 3 = 759 bytes.
    ASSERT_EQ(raw.size(), 23u * 11 * 3);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 23; ++x) {
        const auto* s = reinterpret_cast<const std::uint8_t*>(&raw[(y * 23 + x) * 3]);
        ASSERT_EQ(paint::rgb(s[0], s[1], s[2]), b.pixel(x, y)) << x << "," << y;
      }
  }
}

// Every writer, for the failure table below.
const std::vector<std::pair<const char*, std::function<void(const fs::path&, const Bitmap&)>>> kWriters = {
    {"bmp", [](const fs::path& p, const Bitmap& b) { imageio::writeBmp(p, b); }},
    {"png", [](const fs::path& p, const Bitmap& b) { imageio::writePng(p, b); }},
    {"png16",
     [](const fs::path& p, const Bitmap& b) {
       // Three 16-bit samples per pixel, one per channel.
       std::vector<std::uint16_t> s(std::size_t(b.width()) * b.height() * 3);
       for (std::size_t i = 0; i < s.size(); ++i) s[i] = std::uint16_t(b.rgbPixels()[i / 3] >> (i % 3 * 8)) * 257;
       imageio::writePng16(p, b.width(), b.height(), s);
     }},
    {"jpeg", [](const fs::path& p, const Bitmap& b) { imageio::writeJpeg(p, b, 100); }},
    {"tiff", [](const fs::path& p, const Bitmap& b) { imageio::writeTiff(p, b); }},
};

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Large renders are compressed in blocks on several threads: the file is the same on one CPU as on
// all of them, and libpng reads every sample back.
TEST_F(Writers, LargePng16IsTheSameOnAnyNumberOfCpus) {
  // 1600 × 1000 × 3 samples × 2 bytes = 9,600,000 bytes.
  const int w = 1600, h = 1000;  // 9.6 MB of rows: several blocks
  std::vector<std::uint16_t> samples(std::size_t(w) * h * 3, 0);
  std::mt19937 rng(5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint16_t* s = &samples[(std::size_t(y) * w + x) * 3];
      const int dx = x - 800, dy = y - 500;
      // Only the disc of radius 300 around the centre gets data; everything else stays zero, so
      // some blocks compress far better than others.
      if (dx * dx + dy * dy < 300 * 300) s[0] = std::uint16_t(rng()), s[1] = std::uint16_t(x * 40), s[2] = 65535;
    }
  // Pins the calling thread to the first CPU it may use, so the encoding below sees a single CPU.
  cpu_set_t all, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // Taken as the reference: the file produced with only one CPU available.
  const auto serial = imageio::encodePng16(w, h, samples, imageio::RowOrder::BottomUp);
  // The full affinity set is restored first, so the write below can use every CPU.
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  imageio::writePng16(path("big.png"), w, h, samples, imageio::RowOrder::BottomUp);
  EXPECT_EQ(contents(path("big.png")), std::string(serial.begin(), serial.end()));

  // Rows made as they are compressed give the same file.
  imageio::writePng16(path("rows.png"), w, h, [&](int y, std::uint16_t* row) {
    // Rows are asked for in file order, and row y copies buffer row h - 1 - y, which matches the
    // BottomUp encoding of the reference.
    const std::uint16_t* from = &samples[std::size_t(h - 1 - y) * w * 3];
    std::copy(from, from + w * 3, row);
  });
  EXPECT_EQ(contents(path("rows.png")), std::string(serial.begin(), serial.end()));

  auto d = readPngRows(path("big.png"));
  ASSERT_TRUE(d);
  ASSERT_EQ(d->width, w);
  ASSERT_EQ(d->height, h);
  EXPECT_EQ(d->depth, 16);
  for (int y = 0; y < h; ++y)
    for (int k = 0; k < w * 3; ++k)
      ASSERT_EQ(std::uint16_t(d->rows[y][2 * k] << 8 | d->rows[y][2 * k + 1]),
                samples[std::size_t(h - 1 - y) * w * 3 + k])
          << "row " << y << " sample " << k;
  auto [rc, out] = run("pngcheck -q " + quoted(path("big.png")));
  EXPECT_EQ(rc, 0) << out;
}

TEST_F(Writers, FailuresAreReportedAndTheOldFileSurvives) {
  Bitmap b = pattern(200, 200, 11, true);  // noise: no format compresses it below the limit below
  for (const auto& [name, write] : kWriters) {
    SCOPED_TRACE(name);
    // A folder that does not exist.
    fs::path missing = path("no-such-folder") / "out";
    try {
      write(missing, b);
      ADD_FAILURE() << "no error for a missing folder";
    } catch (const imageio::Error& e) {
      EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
    // The target is a folder: the rename fails.
    fs::create_directory(path("folder"));
    // An existing folder at the target path must make the write fail and must be left in place.
    EXPECT_THROW(write(path("folder"), b), imageio::Error);
    EXPECT_TRUE(fs::is_directory(path("folder")));

    // The disk fills up: the file size limit stands in for a full disk (EFBIG instead of ENOSPC).
    { std::ofstream(path("old")) << "OLD"; }
    bool threw = false;
    try {
      // For this scope, files are limited to 8192 bytes. A 200 × 200 noise picture is 120,000
      // bytes of RGB, so no writer's output can fit.
      const figures::test::FileSizeLimit full(8192);
      write(path("old"), b);
    } catch (const imageio::Error& e) {
      threw = true;
      EXPECT_NE(std::string(e.what()).find("old"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(threw) << "a full disk was reported as success";
    // A failed write must leave the old contents unchanged.
    EXPECT_EQ(contents(path("old")), "OLD");
    // No temporary file is left behind.
    int entries = 0;
    // Counts names starting with a dot, taken here as leftover temporary files; the names this
    // test creates do not start with one.
    for (const auto& e : fs::directory_iterator(dir_)) entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0);
    // And a successful write replaces the old file.
    write(path("old"), b);
    EXPECT_NE(contents(path("old")), "OLD");
  }
}

}  // namespace
