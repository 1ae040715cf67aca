// The parameter file and the exports, read back by independent tools where there is one.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "forms/textfile.h"
#include "imageio/bmp.h"
#include "imageio/error.h"
#include "paint/dc.h"
#include "rivizurereruv/compute.h"
#include "rivizurereruv/drawing.h"
#include "rivizurereruv/files.h"
#include "rivizurereruv/pictures.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/shell.h"

namespace fs = std::filesystem;

namespace rivizurereruv {
namespace {

using figures::test::readFile;

class Files : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }
  static std::string capture(const std::string& cmd) { return figures::test::runCommand(cmd + " 2>/dev/null").output; }
  figures::test::TempDir tmp_{"rivi-files"};
  const fs::path dir_ = tmp_.path();
};

SpiroState drawnDefault(paint::Bitmap& bmp, SpiroInputs in = {}) {
  SpiroState s;
  ComputeProgress none;
  EXPECT_FALSE(ActSpocitejBody(s, in, none));
  bmp = paint::Bitmap(580, 600);
  bmp.fill(paint::kWhite);
  paint::DC dc(bmp);
  PaintCanvas canvas(dc);
  ActVykresli(s, canvas, {0, kUsecky, in.innerLine});
  return s;
}

TEST_F(Files, HpglOfTheDefaultFigure) {
  paint::Bitmap bmp;
  SpiroState s = drawnDefault(bmp);
  const std::string expected =
      "IN;\r\nVS32,1;\r\nPW.350,1;\r\nLT;\r\nSP1;\r\nPU-530 300\r\nPD-530 300\r\nPD-530 420\r\n"
      "PD-290 420\r\nPD-290 60\r\nPD-410 60\r\nPD-410 300\r\nPD-50 300\r\nPD-50 180\r\n"
      "PD-290 180\r\nPD-290 540\r\nPD-170 540\r\nPD-170 300\r\nPD-530 300\r\nSP0;\r\n";
  EXPECT_EQ(hpglText(s), expected);

  // Left of the picture x is written without a sign; x = 0 as "-0".
  s.OffsetX = -535;
  EXPECT_NE(hpglText(s).find("PU535 300\r\n"), std::string::npos);
  s.OffsetX = 480;  // point 6 at (-4, 0) falls on x = 0
  EXPECT_NE(hpglText(s).find("PD-0 300\r\n"), std::string::npos);

  const std::string p = path("kresba.plt");
  saveHpgl(p, drawnDefault(bmp));
  EXPECT_EQ(run("hp2xx -q -m png -f " + path("out.png") + " " + p), 0);
  EXPECT_TRUE(fs::exists(path("out.png")));
}

TEST_F(Files, EmptyAndSegmentModeExports) {
  SpiroState empty;
  EXPECT_EQ(hpglText(empty), "IN;\r\nVS32,1;\r\nPW.350,1;\r\nLT;\r\nSP1;\r\nSP0;\r\n");
  std::string svg = svgText(empty, 580, 600, "1", "1", true);
  EXPECT_EQ(svg,
            "<?xml version=\"1.0\" standalone=\"no\"?>\r\n"
            "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
            "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\r\n"
            "<svg width=\"580px\" height=\"600px\" viewBox=\"0 0 580 600\" "
            "xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">\r\n"
            "<desc>Spirolaterála</desc>\r\n"
            "<rect x=\"0\" y=\"0\" width=\"580\" height=\"600\" fill=\"#000000\" stroke-width=\"0\" />\r\n"
            "</svg>\r\n");

  // Segment mode after three clicks: points 0 .. 3 (EndIndex 4, drawing not complete).
  paint::Bitmap bmp;
  SpiroState s = drawnDefault(bmp);
  s.DrawingComplete = false;
  s.SegmentMode = true;
  s.StartIndex = 3;
  s.EndIndex = 4;
  std::string h = hpglText(s);
  EXPECT_NE(h.find("PD-290 60\r\nSP0;"), std::string::npos);
  std::string sv = svgText(s, 580, 600, "1", "1", false);
  EXPECT_NE(sv.find("points=\"530,300,530,420,290,420,290,60\" />"), std::string::npos);
  // After New the list is empty whatever EndIndex says.
  s.Points.clear();
  EXPECT_EQ(exportLastIndex(s), -1);
}

TEST_F(Files, SvgWithInnerLineIsReadByXmllintAndRsvg) {
  SpiroInputs in;
  in.innerLine = true;
  in.outerWidth = "3";
  in.backgroundColor = paint::rgb(0, 0, 255);
  in.outerColor = paint::rgb(255, 0, 0);
  in.innerColor = paint::rgb(0x12, 0x34, 0x56);
  paint::Bitmap bmp;
  SpiroState s = drawnDefault(bmp, in);
  SaveFields f;
  f.outerWidth = "4";  // the texts as shown; the SVG renderer centres them on the pixel edge
  f.innerWidth = "2";
  f.innerLine = true;
  const std::string p = path("k.svg");
  saveSvg(p, s, bmp.width(), bmp.height(), f.outerWidth, f.innerWidth, f.innerLine);
  std::string text = readFile(p);
  EXPECT_NE(text.find("fill=\"#0000FF\""), std::string::npos);
  // the 13 points of the outer line, in polylines of kSvgPolylinePoints, each after the first
  // beginning with the last segment of the one before (the corner at the joint is one polyline's)
  const char* outer[] = {"530,300", "530,420", "290,420", "290,60",  "410,60",  "410,300", "50,300",
                         "50,180",  "290,180", "290,540", "170,540", "170,300", "530,300"};
  std::string polylines;
  for (std::size_t first = 0; first + 2 < std::size(outer); first += kSvgPolylinePoints - 2) {
    polylines += "<polyline fill=\"none\" stroke=\"#FF0000\" stroke-width=\"4\"\r\npoints=\"";
    for (std::size_t i = first; i < std::min(std::size(outer), first + kSvgPolylinePoints); ++i)
      polylines += std::string(i > first ? "," : "") + outer[i];
    polylines += "\" />\r\n";
  }
  EXPECT_NE(text.find(polylines), std::string::npos) << text;
  EXPECT_NE(text.find("stroke=\"#123456\" stroke-width=\"2\""), std::string::npos);
  EXPECT_EQ(run("xmllint --noout " + p), 0);
  ASSERT_EQ(run("rsvg-convert -o " + path("k.png") + " " + p), 0);
  std::string px = capture("convert " + path("k.png") + " -format '%[pixel:p{5,5}] %[pixel:p{530,360}]' info:");
  EXPECT_NE(px.find("srgb(0,0,255)"), std::string::npos) << px;
  EXPECT_NE(px.find("srgb(18,52,86)"), std::string::npos) << px;
  EXPECT_EQ(capture("convert " + path("k.png") + " -format '%[pixel:p{531,360}]' info:"), "srgb(255,0,0)");
}

// Runs f in a child process whose address space may grow by at most `headroom` bytes; true when
// f returned without an exception.
bool runWithin(std::size_t headroom, const std::function<void()>& f) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_AS, &rl);
    try {
      f();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(Files, LargeVectorExportsGoStraightToTheFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves the address space this test limits";
#endif
  // 1,200,401 points of a figure that does not close: each export is more text than the child may
  // allocate (the SVG writer's table of written segments takes up to 12 MB while it grows).
  SpiroInputs in;
  in.segments = "3001";
  in.repetitions = "400";
  in.angle = "91.01";
  in.innerLine = true;
  in.outerWidth = "3";
  SpiroState s;
  ComputeProgress none;
  ASSERT_FALSE(ActSpocitejBody(s, in, none));
  fitToPicture(s, 580, 600, 0);
  s.DrawingComplete = true;
  const paint::Bitmap picture(580, 600);
  const SaveFields fields{{}, "3", "1", true};
  const auto svg = [&](const std::string& p) {
    saveSvg(p, s, picture.width(), picture.height(), fields.outerWidth, fields.innerWidth, fields.innerLine);
  };
  for (const bool isSvg : {true, false}) {
    const std::string target = path(isSvg ? "big.svg" : "big.plt");
    std::ofstream(target) << "old";
    const std::size_t headroom = isSvg ? 24 << 20 : 4 << 20;
    EXPECT_TRUE(runWithin(headroom, [&] { isSvg ? svg(target) : saveHpgl(target, s); })) << target;
    const std::string expected = isSvg ? svgText(s, 580, 600, "3", "1", true) : hpglText(s);
    ASSERT_GT(expected.size(), headroom);
    EXPECT_TRUE(readFile(target) == expected) << target;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);  // no temporary left
  // A failing write keeps the old file: here a child may write no file larger than 4 KB.
  std::ofstream(path("kept.svg")) << "old";
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      const figures::test::FileSizeLimit full(4096);
      svg(path("kept.svg"));
    } catch (const forms::FileError&) {
      ::_exit(0);
    } catch (...) {
      // any other failure is no report of the full disk; the child never returns into the test run
    }
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed write was not reported";
  EXPECT_EQ(readFile(path("kept.svg")), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 3);
}

TEST_F(Files, BmpAndJpegAreReadBackByOtherReaders) {
  paint::Bitmap bmp;
  SpiroInputs in;
  in.backgroundColor = paint::rgb(0, 0, 255);
  SpiroState s = drawnDefault(bmp, in);
  const auto save = [&](const std::string& name, imageio::PictureFormat f, const paint::Bitmap& picture) {
    imageio::writePicture(path(name), picture, imageio::pictureType(f), pictureOptions());
    return path(name);
  };
  std::string b = save("pic.bmp", imageio::PictureFormat::Bmp, bmp);
  paint::Bitmap back = imageio::readBmp(b);
  ASSERT_EQ(back.width(), 580);
  EXPECT_EQ(back.toRgb32().pixel(530, 350), paint::kBlack);
  EXPECT_EQ(back.toRgb32().pixel(3, 3), paint::rgb(0, 0, 255));
  EXPECT_NE(capture("identify " + b).find(" 580x600 "), std::string::npos);

  std::string j = save("obrazek.jpg", imageio::PictureFormat::Jpeg, bmp);
  EXPECT_EQ(run("djpeg -pnm -outfile " + path("j.ppm") + " " + j), 0);
  std::string ppm = readFile(path("j.ppm"));
  EXPECT_EQ(ppm.rfind("P6\n580 600\n255\n", 0), 0u);

  // libjpeg's own errors (an empty picture) and unwritable places are reported, never the end.
  EXPECT_THROW(save("empty.jpg", imageio::PictureFormat::Jpeg, paint::Bitmap()), imageio::Error);
  EXPECT_THROW(save("no/dir/x.jpg", imageio::PictureFormat::Jpeg, bmp), imageio::Error);
  EXPECT_FALSE(fs::exists(path("empty.jpg")));
}

TEST_F(Files, ParameterFileRoundTripAndDamagedFiles) {
  SlcTexts t{"5", "3", "144,5", "1;2"};
  const std::string p = path("a.slc");
  forms::writeFileAtomic(p, slcText(t));
  EXPECT_EQ(readFile(p), "5\r\n3\r\n144,5\r\n1;2\r\n");
  SlcTexts r = readSlc(p);
  EXPECT_EQ(r.segments, "5");
  EXPECT_EQ(r.angle, "144,5");
  EXPECT_EQ(r.reversedSteps, "1;2");

  std::ofstream(path("lf.slc"), std::ios::binary) << "5\n3\n144\n0\n";
  r = readSlc(path("lf.slc"));
  EXPECT_EQ(r.angle, "144");
  EXPECT_EQ(r.reversedSteps, "0");
  std::ofstream(path("two.slc"), std::ios::binary) << "5\r\n3";
  r = readSlc(path("two.slc"));
  EXPECT_EQ(r.repetitions, "3");
  EXPECT_EQ(r.angle, "");
  EXPECT_EQ(r.reversedSteps, "");

  // Saved by an editor that puts a byte-order mark first, or with old Macintosh line ends.
  struct {
    const char* bytes;
  } others[] = {{"\xEF\xBB\xBF"
                 "7\r\n5\r\n90,5\r\n1;2\r\n"},
                {"7\r5\r90,5\r1;2\r"},
                {"\xEF\xBB\xBF"
                 "7\r5\r\n90,5\n1;2"}};
  for (auto o : others) {
    std::ofstream(path("other.slc"), std::ios::binary | std::ios::trunc) << o.bytes;
    r = readSlc(path("other.slc"));
    EXPECT_EQ(r.segments, "7") << o.bytes;
    EXPECT_EQ(r.repetitions, "5");
    EXPECT_EQ(r.angle, "90,5");
    EXPECT_EQ(r.reversedSteps, "1;2");
  }

  // bytes that are no text: control characters, an overlong form, a surrogate
  for (const std::string& bytes : {std::string("5\r\n\0\x01\xff", 6), std::string("5\xC0\xAF\r\n4\r\n90\r\n\r\n"),
                                   std::string("5\xED\xA0\x80\r\n4\r\n90\r\n\r\n")}) {
    std::ofstream(path("bin.slc"), std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_THROW(readSlc(path("bin.slc")), SlcFormatError) << bytes;
  }
  EXPECT_THROW(readSlc(path("missing.slc")), forms::FileError);
  EXPECT_THROW(forms::writeFileAtomic(path("no/such/dir/x.slc"), slcText(t)), forms::FileError);
}

}  // namespace
}  // namespace rivizurereruv
