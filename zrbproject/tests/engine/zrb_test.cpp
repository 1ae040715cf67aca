// The maps, the jitter generator, the plotting rules and the data file.
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "forms/textfile.h"
#include "testing/files.h"
#include "zrbproject/zrb.h"

namespace fs = std::filesystem;

namespace zrbproject {
namespace {

// Every test picture starts all white, so any point a render plots shows as a non-white pixel.
paint::Bitmap white(int n) {
  paint::Bitmap b(n, n);
  b.fill(paint::kWhite);
  return b;
}

// With iterations 0 each process plots a single point; the table pins where it falls on an
// 800-pixel canvas for processes 0, 1 and 2.
TEST(Zrb, FirstPixelOfEachMap) {
  struct {
    int process;
    int px, py;
  } cases[] = {{0, 280, 347}, {1, 328, 328}, {2, 492, 318}};
  for (auto c : cases) {
    RenderSettings s;
    s.process = c.process;
    s.iterations = 0;  // exactly one point
    JitterRandom random;
    RenderProgress none;
    paint::Bitmap pic = white(800);
    RenderResult r = render(s, random, pic, none);
    EXPECT_EQ(r.plotted, 1) << c.process;
    EXPECT_EQ(pic.pixel(c.px, c.py), paint::kBlack) << c.process;
    int black = 0;
    // Counting black pixels over the whole canvas proves no second point was drawn.
    for (auto px : pic.rgbPixels()) black += px == paint::kBlack;
    EXPECT_EQ(black, 1);
  }
}

// Fresh generators start at seed 0, so the first draws of range 10 and the seed they leave are
// fixed values.
TEST(Zrb, JitterDrawsFromSeedZero) {
  JitterRandom r;
  const std::uint32_t draws10[] = {0, 0, 8, 2, 2, 6};
  for (std::uint32_t expected : draws10) EXPECT_EQ(r.draw(10), expected);
  EXPECT_EQ(r.seed, 2884733762u);
  JitterRandom z;
  EXPECT_EQ(z.draw(0), 0u);
  EXPECT_EQ(z.seed, 1u);  // the seed advances for range 0 too
  JitterRandom j;
  EXPECT_DOUBLE_EQ(j.jitter(10), -0.005);  // (0 - 5) / 1000
  j.draw(10);
  EXPECT_DOUBLE_EQ(j.jitter(10), 0.003);  // (8 - 5) / 1000
  JitterRandom n;
  // A negative range gives no jitter at all.
  EXPECT_EQ(n.jitter(-10), 0.0);
}

// The generator's seed carries over from one render to the next, so only a fresh generator repeats
// a picture.
TEST(Zrb, RandomizerChangesTheSecondRenderOnly) {
  RenderSettings s;
  s.iterations = 20000;
  s.randomizer = 10;
  RenderProgress none;
  JitterRandom first, again;
  paint::Bitmap a = white(400), b = white(400), c = white(400);
  render(s, first, a, none);
  render(s, again, b, none);
  EXPECT_EQ(a, b);  // the same first render after every start
  render(s, first, c, none);
  EXPECT_NE(a, c);  // the seed goes on
  // With randomizer 0 the advanced seed no longer shows: two renders in a row must match.
  s.randomizer = 0;
  paint::Bitmap d = white(400), e = white(400);
  render(s, first, d, none);
  render(s, first, e, none);
  EXPECT_EQ(d, e);
}

// Iterations n plot n+1 points; with 255 steps each visit darkens by 2, so one visit gives 253 and
// ten (iterations 9) give 255 - 20 = 235, while 2 steps give 126 after one visit and black after
// two.
TEST(Zrb, GreyDecrementPerVisit) {
  // One pixel visited repeatedly: size 0 maps every point to the centre.
  struct {
    int steps;
    int iterations;
    int grey;
    bool clamped;
  } cases[] = {{1, 0, 0, false},     {2, 0, 255 - 129, false}, {2, 1, 0, false}, {255, 0, 253, false},
               {255, 9, 235, false}, {300, 0, 253, true},      {0, 0, 0, false}, {-3, 0, 0, false}};
  for (auto c : cases) {
    RenderSettings s;
    s.size = 0;
    s.steps = c.steps;
    s.iterations = c.iterations;
    JitterRandom random;
    RenderProgress none;
    paint::Bitmap pic = white(10);
    RenderResult r = render(s, random, pic, none);
    EXPECT_EQ(pic.pixel(5, 5), paint::rgb(c.grey, c.grey, c.grey)) << c.steps << " " << c.iterations;
    // Only steps above 255 set stepsClamped, and 300 then darkens as 255 does.
    EXPECT_EQ(r.stepsClamped, c.clamped);
  }
}

// Sizes that throw every point off a 50-pixel canvas, one beyond the int range, must neither throw
// nor touch a pixel.
TEST(Zrb, OutsideAndHugeSizesChangeNothingAndNegativeIterationsAreRefused) {
  for (std::int64_t size : {std::int64_t(100000), std::int64_t(2147483647) * 1000}) {
    RenderSettings s;
    s.size = size;
    s.iterations = 1000;
    JitterRandom random;
    RenderProgress none;
    paint::Bitmap pic = white(50);
    EXPECT_NO_THROW(render(s, random, pic, none));
    EXPECT_EQ(pic, white(50));
  }
  RenderSettings s;
  s.iterations = -1;
  JitterRandom random;
  RenderProgress none;
  paint::Bitmap pic = white(50);
  EXPECT_THROW(render(s, random, pic, none), RenderError);
  // The seed still at 0 shows negative iterations are refused before any draw.
  EXPECT_EQ(random.seed, 0u);
}

// The cases fit a form size + 200 wide and size + 70 high, each at least 500: 430 gives height
// 500, 431 gives 501.
TEST(Zrb, FormSizeAndCoefficients) {
  EXPECT_EQ(formSizeFor(300).width, 500);
  EXPECT_EQ(formSizeFor(300).height, 500);
  EXPECT_EQ(formSizeFor(800).width, 1000);
  EXPECT_EQ(formSizeFor(800).height, 870);
  EXPECT_EQ(formSizeFor(430).height, 500);
  EXPECT_EQ(formSizeFor(431).height, 501);
  // Both a comma and a point are taken as the decimal separator; trailing text is refused with a
  // RenderError quoting the whole input.
  EXPECT_DOUBLE_EQ(readCoefficient("2,1"), 2.1);
  EXPECT_DOUBLE_EQ(readCoefficient("-3,7"), -3.7);
  EXPECT_DOUBLE_EQ(readCoefficient("-3.7"), -3.7);
  try {
    readCoefficient("2,1x");
    FAIL();
  } catch (const RenderError& e) {
    EXPECT_NE(std::string(e.what()).find("'2,1x'"), std::string::npos);
  }
}

// tmp_ is declared before dir_ so it is constructed first, as dir_ reads its path during
// construction.
class DataFiles : public ::testing::Test {
 protected:
  std::string path(const std::string& n) { return (dir_ / n).string(); }
  figures::test::TempDir tmp_{"zrb"};
  const fs::path dir_ = tmp_.path();
};

// dataFileText writes the ten fields in order, each ended by CR LF.
TEST_F(DataFiles, TenLineRoundTripAndLoadErrors) {
  DataFile d{"2", "-4", "2,1", "-3,7", 100000, 100, 0, 0, "Paul Bourke", 800};
  std::string text = dataFileText(d);
  EXPECT_EQ(text, "2\r\n-4\r\n2,1\r\n-3,7\r\n100000\r\n100\r\n0\r\n0\r\nPaul Bourke\r\n800\r\n");
  forms::writeFileAtomic(path("d.txt"), text);
  DataFile back = readDataFile(path("d.txt"));
  EXPECT_EQ(back.c, "2,1");
  EXPECT_EQ(back.iterations, 100000);
  EXPECT_EQ(back.process, "Paul Bourke");
  EXPECT_EQ(back.pictureSize, 800);

  // LF-only line ends and a last line without an end are read too; the process name keeps its
  // letter case.
  std::ofstream(path("lf.txt"), std::ios::binary) << "1\n2\n3\n4\n5\n6\n7\n8\npower\n300";
  DataFile lf = readDataFile(path("lf.txt"));
  EXPECT_EQ(lf.pictureSize, 300);
  EXPECT_EQ(lf.process, "power");

  // A byte-order mark before the first line, and CR-only line ends.
  for (const char* other : {"\xEF\xBB\xBF"
                            "2\r\n-4\r\n2,1\r\n-3,7\r\n5000\r\n100\r\n0\r\n0\r\nPower\r\n800\r\n",
                            "2\r-4\r2,1\r-3,7\r5000\r100\r0\r0\rPower\r800\r"}) {
    std::ofstream(path("other.txt"), std::ios::binary | std::ios::trunc) << other;
    DataFile o = readDataFile(path("other.txt"));
    EXPECT_EQ(o.a, "2");
    EXPECT_EQ(o.iterations, 5000);
    EXPECT_EQ(o.process, "Power");
    EXPECT_EQ(o.pictureSize, 800);
  }
  // Leading zeros are no reason to refuse a line.
  std::ofstream(path("zeros.txt"), std::ios::binary)
      << "2\r\n-4\r\n2,1\r\n-3,7\r\n00000000000010\r\n100\r\n0\r\n0\r\nPower\r\n0000000000000800\r\n";
  DataFile z = readDataFile(path("zeros.txt"));
  EXPECT_EQ(z.iterations, 10);
  EXPECT_EQ(z.pictureSize, 800);

  struct {
    const char* content;
    const char* line;
  } bad[] = {
      {"1\r\n2\r\n3\r\n4\r\nmany\r\n6\r\n7\r\n8\r\nPower\r\n300\r\n", "Line 5"},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nPower\r\n", "Line 10"},
      {"1\r\n2\r\n", "Line 5"},
      {"", "Line 5"},
  };
  for (auto b : bad) {
    std::ofstream(path("bad.txt"), std::ios::binary | std::ios::trunc) << b.content;
    try {
      readDataFile(path("bad.txt"));
      ADD_FAILURE() << b.content;
    } catch (const DataFileError& e) {
      EXPECT_NE(std::string(e.what()).find(b.line), std::string::npos) << e.what();
    }
  }
  // A file that cannot be opened throws forms::FileError, not DataFileError.
  EXPECT_THROW(readDataFile(path("none.txt")), forms::FileError);
}

}  // namespace
}  // namespace zrbproject
