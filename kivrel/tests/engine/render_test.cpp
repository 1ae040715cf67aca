// The off-screen render: splatting, whole pictures, the request and typed fields, the file, the threads.
// Sections, in order:
//   helpers     files, chunks and sets shared by the tests; failures read as messages
//   Splat       one point's pixel, circle and square; clipped and dropped points
//   Render      normalising, the camera, the request check
//   Png         the writer's file
//   RenderFile  a failed write, the upright picture, refusals
//   Render      circles drawn in bands against one pass
//   RenderFile  typed fields, an invalid set, progress
//   Render      threaded and counted renders against one pass; the threads per CPU
#include "kivrel/render.h"
#include "imageio/png.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/pictures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sched.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

using namespace kivrel;
using figures::test::readPngRows;
using figures::test::TempDir;
namespace fs = std::filesystem;

namespace {

const Colour white_c{1, 1, 1, 0.5};

// A context whose matrices are identities and whose viewport maps object x to window x + 1 exactly,
// so the tests place points on exact window positions.
struct Canvas {
  std::vector<std::uint16_t> buffer;
  RenderContext ctx;
  Canvas(int w, int h, int method, int r1 = 1, int r2 = 1) {
    buffer.assign(static_cast<std::size_t>(w) * h * 3, 0);
    ctx.buffer = buffer.data();
    ctx.width = w;
    ctx.height = h;
    ctx.modelview = ctx.projection = Mat4::identity();
    ctx.viewport = {0, 0, 2, 2};  // window x = 1 + object x, exactly
    ctx.method = method;
    ctx.radius1 = r1;
    ctx.radius2 = r2;
    ctx.depth_min = 0;
    ctx.depth_max = 1;
    ctx.radius_slope = r2 - r1;
  }
  // object point that projects to window (wx, wy)
  Vec3 at(double wx, double wy, double z = 0) const { return {wx - 1, wy - 1, z}; }
  std::uint16_t red(int x, int y) const { return buffer[(static_cast<std::size_t>(y) * ctx.width + x) * 3]; }
  // hits of a white colour from 0: the sample sequence 0, 65, 130, ...
  std::map<std::pair<int, int>, int> hits() const {
    std::map<std::pair<int, int>, int> out;
    for (int y = 0; y < ctx.height; ++y)
      for (int x = 0; x < ctx.width; ++x) {
        int s = 0, n = 0;
        while (s < red(x, y)) {
          s = static_cast<int>(s * 0.999f + 1.0 * 0.001f * 65535);
          ++n;
        }
        if (n) out[{x, y}] = n;
      }
    return out;
  }
};

std::vector<std::string> chunk_names(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> names;
  for (std::size_t pos = 8; pos + 8 <= data.size();) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    const std::size_t len = (b(pos) << 24) | (b(pos + 1) << 16) | (b(pos + 2) << 8) | b(pos + 3);
    names.emplace_back(&data[pos + 4], 4);
    pos += 12 + len;
  }
  return names;
}

// Chunk types in file order, runs of IDAT counted once.
std::vector<std::string> chunk_kinds(const fs::path& file) {
  std::vector<std::string> kinds;
  for (auto& n : chunk_names(file))
    if (kinds.empty() || kinds.back() != n) kinds.push_back(n);
  return kinds;
}

Attractor lorenz_set() {
  Attractor a;
  a.params = {10, 28, 2.6667, 0.02, 0};
  LcgRandom15 r;
  r.srand(3);
  test_attractor(a, r);
  return a;
}

Camera fitted(const Attractor& a, int w, int h) {
  Camera c;
  c.view_width = w;
  c.view_height = h;
  fit_view(c, a);
  return c;
}

// The message of the failure a call throws, or nothing when it succeeds.
template <class Call>
std::optional<std::string> refusal_of(Call&& call) {
  try {
    call();
  } catch (const figures::Error& e) {
    return e.what();
  }
  return std::nullopt;
}

// What a render into a file came to: done, or the alert's text.
struct Outcome {
  bool ok;
  std::string message;
};
Outcome render_file(const std::string& path, double width, double height, double iterations, const Camera& camera,
                    const Attractor& a, const RenderSettings& settings) {
  const auto refusal = refusal_of([&] { render_to_file(path, width, height, iterations, camera, a, settings); });
  return {!refusal, refusal.value_or("")};
}

}  // namespace

TEST(Splat, SquareOfSideOne) {
  Canvas c(40, 40, Squares);
  splat_point(c.at(10.5, 20.5), white_c, c.ctx);
  const std::map<std::pair<int, int>, int> want{{{9, 19}, 1}, {{9, 20}, 2}, {{10, 20}, 1}};
  EXPECT_EQ(c.hits(), want);
  EXPECT_EQ(c.ctx.current_radius, 1);
}

TEST(Splat, CircleHitCounts) {
  Canvas zero(20, 20, Circles, 0, 0);
  splat_point(zero.at(5.2, 6.7), white_c, zero.ctx);
  EXPECT_EQ(zero.hits(), (std::map<std::pair<int, int>, int>{{{5, 6}, 8}}));

  // The midpoint walk of radius 3, worked by hand: steps (3, 0), (3, 1), (3, 2); the four axis
  // pixels come twice (+0 and -0), the others once.
  Canvas three(20, 20, Circles, 3, 3);
  splat_point(three.at(10.5, 10.5), white_c, three.ctx);
  std::map<std::pair<int, int>, int> want;
  for (int s : {-1, 1}) {
    want[{10, 10 + 3 * s}] = 2;
    want[{10 + 3 * s, 10}] = 2;
    for (int t : {-1, 1})
      for (int k : {1, 2}) {
        want[{10 + k * s, 10 + 3 * t}] = 1;
        want[{10 + 3 * s, 10 + k * t}] = 1;
      }
  }
  EXPECT_EQ(three.hits(), want);
}

TEST(Splat, ClippedAndSkippedOutlinesMatchTheFullPicture) {
  // Each outline drawn in a big picture, then in a window of it where it crosses an edge, lies
  // wholly outside or encloses the window: the window's pixels must agree.
  struct Case {
    int method;
    double x, y;
    int r;
  } cases[] = {
      {Circles, 150, 150, 40},  {Circles, 105, 130, 30},  {Circles, 60, 60, 30},    {Circles, 150, 150, 120},
      {Circles, 150, 150, 200}, {Circles, 300, 150, 149}, {Circles, 150, 150, 75},  {Squares, 104, 150, 20},
      {Squares, 150, 150, 200}, {Squares, 70, 70, 20},    {Squares, 190, 150, 100}, {Circles, 10, 290, 260},
  };
  for (const auto& k : cases) {
    Canvas big(300, 300, k.method, k.r, k.r);
    splat_point(big.at(k.x, k.y), white_c, big.ctx);
    Canvas part(100, 100, k.method, k.r, k.r);  // the window [100, 200) x [100, 200)
    splat_point(part.at(k.x - 100, k.y - 100), white_c, part.ctx);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        ASSERT_EQ(part.red(x, y), big.red(x + 100, y + 100)) << k.x << "," << k.y << " r " << k.r;
  }
}

TEST(Splat, BasicOverwritesAndMarksFullScale) {
  Canvas c(10, 10, Basic);
  splat_point(c.at(-50, 5), {0.5, 0.25, 1, 0.5}, c.ctx);  // outside, still sets the scale
  EXPECT_EQ(c.ctx.largest, 65535);
  splat_point(c.at(3.5, 4.5), {0.5, 0.25, 1, 0.5}, c.ctx);
  splat_point(c.at(3.2, 4.9), {0.2, 0, 1, 0.5}, c.ctx);
  const std::size_t i = (4 * 10 + 3) * 3;
  EXPECT_EQ(c.buffer[i], static_cast<std::uint16_t>(0.2 * 65535));
  EXPECT_EQ(c.buffer[i + 1], 0);
  EXPECT_EQ(c.buffer[i + 2], 65535);
}

TEST(Splat, NonFiniteAndFarPointsAreDropped) {
  for (int method : {Basic, Smoke, Circles, Squares}) {
    Canvas c(10, 10, method, 2, 2);
    for (const Vec3& p : {Vec3{NAN, 0, 0}, Vec3{INFINITY, 0, 0}, Vec3{0, -INFINITY, 0}, Vec3{1e300, 1e300, 0},
                          Vec3{0, 0, NAN}, Vec3{-0.99, 1e15, 0}})
      splat_point(p, white_c, c.ctx);
    for (auto s : c.buffer) ASSERT_EQ(s, 0) << method;
  }
  // A point projected just left of the picture lands in column 0 by truncation, except in Basic.
  Canvas smoke(10, 10, Smoke);
  splat_point(smoke.at(-0.5, 2.5), white_c, smoke.ctx);
  EXPECT_EQ(smoke.red(0, 2), 65);
}

TEST(Render, SmokeNormalisesTheMostHitPixelToFullScale) {
  Canvas c(4, 4, Smoke);
  splat_point(c.at(1.5, 1.5), white_c, c.ctx);
  EXPECT_EQ(c.red(1, 1), 65);
  for (int i = 0; i < 9; ++i) splat_point(c.at(2.5, 2.5), white_c, c.ctx);
  normalise(c.buffer, c.ctx.largest, 1.0);
  EXPECT_EQ(c.red(2, 2), 65535);
  EXPECT_EQ(c.red(1, 1), static_cast<std::uint16_t>(65.0 / c.ctx.largest * 65535));
  EXPECT_EQ(c.red(0, 0), 0);
}

TEST(Render, WholePicturesFollowTheCamera) {
  const Attractor a = lorenz_set();
  ASSERT_TRUE(a.valid);
  const Camera cam = fitted(a, 740, 680);

  std::vector<std::uint16_t> buf;
  ASSERT_TRUE(allocate_samples(buf, 64, 48));
  RenderSettings s;
  s.iterations = 0;
  render_image(buf, 64, 48, cam, a, s);
  for (auto v : buf) ASSERT_EQ(v, 0);

  // Flat set: the depth range is empty, every circle takes the first radius.
  Attractor flat = a;
  flat.max_corner[2] = flat.min_corner[2];
  s.method = Circles;
  s.iterations = 2000;
  render_image(buf, 64, 48, cam, flat, s);
  EXPECT_GT(*std::max_element(buf.begin(), buf.end()), 0);

  // Zoom 0 after the "+" key's stop: no point has a projection, the picture stays black.
  Camera zero = cam;
  zero.zoom = 0;
  for (int m : {Basic, Smoke, Circles, Squares}) {
    s.method = m;
    render_image(buf, 64, 48, zero, a, s);
    EXPECT_EQ(*std::max_element(buf.begin(), buf.end()), 0) << m;
  }

  // An escaping set's points overflow to infinity and NaN: nothing is drawn, nothing breaks.
  Attractor wild = a;
  wild.params = {19, 19, 19, 0.49, 0};
  s.method = Basic;
  render_image(buf, 64, 48, cam, wild, s);
}

TEST(Render, ChecksTheRequestFirst) {
  struct Case {
    double w, h, it;
    bool ok;
    int rw, rh;
    long long rit;
  } cases[] = {
      {1440, 900, 5e6, true, 1440, 900, 5000000},
      {1.9, 1, 0, true, 1, 1, 0},
      {0.99, 10, 5, false, 0, 0, 0},
      {10, 0, 5, false, 0, 0, 0},
      {NAN, 10, 5, false, 0, 0, 0},
      {10, INFINITY, 5, false, 0, 0, 0},
      {1e6, 1e6, 1, true, 1000000, 1000000, 1},
      {1000001, 5, 1, false, 0, 0, 0},
      {10, 10, -0.5, true, 10, 10, 0},
      {10, 10, -1, false, 0, 0, 0},
      {10, 10, NAN, false, 0, 0, 0},
      {10, 10, 3e9, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    RenderRequest r;
    const auto problem = refusal_of([&] { r = check_render_request(c.w, c.h, c.it); });
    EXPECT_EQ(!problem, c.ok) << c.w << " x " << c.h << " / " << c.it;
    if (c.ok) {
      EXPECT_EQ(r.width, c.rw);
      EXPECT_EQ(r.height, c.rh);
      EXPECT_EQ(r.iterations, c.rit);
    }
  }
}

TEST(Png, SixteenBitRgbBigEndianUprightAndMinimal) {
  TempDir dir;
  const fs::path file = dir.path() / "p.png";
  const int w = 3, h = 2;
  // row 0 is the bottom row: red 0x1234 in its first pixel; row 1 (top) has 0xABCD in blue
  std::vector<std::uint16_t> s(w * h * 3, 0);
  s[0] = 0x1234;
  s[(1 * w + 2) * 3 + 2] = 0xABCD;
  imageio::writePng16(file, w, h, s, imageio::RowOrder::BottomUp);

  std::optional<figures::test::PngRows> img = readPngRows(file);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 3);
  EXPECT_EQ(img->height, 2);
  EXPECT_EQ(img->depth, 16);
  EXPECT_EQ(img->colour, PNG_COLOR_TYPE_RGB);
  // top row first in the file
  EXPECT_EQ(img->rows[0][2 * 6 + 4], 0xAB);
  EXPECT_EQ(img->rows[0][2 * 6 + 5], 0xCD);
  EXPECT_EQ(img->rows[1][0], 0x12);
  EXPECT_EQ(img->rows[1][1], 0x34);
  EXPECT_EQ(chunk_kinds(file), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(RenderFile, AFailedWriteIsReportedAndKeepsTheOldFile) {
  TempDir dir;
  const Attractor a = lorenz_set();
  const Camera cam = fitted(a, 300, 300);
  const fs::path file = dir.path() / "keep.png";
  std::ofstream(file) << "old contents";
  // Files may grow to 2 kB only: the picture's write fails half-way with EFBIG.
  RenderSettings s;
  s.method = Velocity;
  const Outcome r = [&] {
    const figures::test::FileSizeLimit full(2048);
    return render_file(file, 300, 300, 100000, cam, a, s);
  }();
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("File too large"), std::string::npos) << r.message;
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1) << "no temporary left";
}

TEST(RenderFile, WritesAnUprightPictureOfTheView) {
  TempDir dir;
  const Attractor a = lorenz_set();
  const Camera cam = fitted(a, 200, 100);
  RenderSettings s;
  s.method = Smoke;
  s.gamma = 1;
  const fs::path file = dir.path() / "out.png";
  const Outcome r = render_file(file, 200, 100, 200000, cam, a, s);
  ASSERT_TRUE(r.ok) << r.message;
  std::optional<figures::test::PngRows> img = readPngRows(file);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 200);
  ASSERT_EQ(img->height, 100);
  EXPECT_EQ(chunk_kinds(file), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  auto lit_rows = [&](int& first, int& last) {
    first = last = -1;
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x)
        if (img->rows[y][x * 6] || img->rows[y][x * 6 + 1]) {
          if (first < 0) first = y;
          last = y;
          break;
        }
  };
  int first, last;
  lit_rows(first, last);
  EXPECT_LE(first, 8);
  EXPECT_GE(last, 91);

  // Upright: with the view zoomed out the cloud sits in the middle; panned 30 pixels down on the
  // screen, it moves 30 rows down in the file, whose first row is the top.
  // A picture rendered over an old one keeps the old file's permissions.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  Camera far = cam;
  far.zoom = 2;
  ASSERT_TRUE(render_file(file, 200, 100, 200000, far, a, s).ok);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  img = readPngRows(file);
  ASSERT_TRUE(img);
  int top, bottom;
  lit_rows(top, bottom);
  EXPECT_GT(top, 15);
  EXPECT_LT(bottom, 85);
  far.pan_y = 10;
  ASSERT_TRUE(render_file(file, 200, 100, 200000, far, a, s).ok);
  img = readPngRows(file);
  ASSERT_TRUE(img);
  lit_rows(first, last);
  EXPECT_NEAR(first - top, 10, 1);
  EXPECT_NEAR(last - bottom, 10, 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1) << "no temporary left";
}

TEST(RenderFile, ACountedFileIsTheRendersSamplesOnAnyNumberOfThreads) {
  // Smoke and Basic files are made from the counts row by row as they are compressed; the file must
  // be the render's samples written whole, byte for byte, on one thread as on several, for a picture
  // the writer compresses in one piece and for one it compresses in blocks on every CPU.
  TempDir dir;
  const Attractor a = lorenz_set();
  stops = {{255, 40, 0}, {0, 90, 255}};
  for (int method : {Smoke, Basic})
    for (auto [w, h] : {std::pair{300, 200}, std::pair{1700, 1000}}) {
      const Camera cam = fitted(a, w, h);
      RenderSettings s;
      s.method = method;
      s.iterations = 300001;
      std::vector<std::uint16_t> samples;
      ASSERT_TRUE(allocate_samples(samples, w, h));
      render_image(samples, w, h, cam, a, s);
      const fs::path whole = dir.path() / "whole.png";
      imageio::writePng16(whole, w, h, samples, imageio::RowOrder::BottomUp);
      const std::string want = figures::test::readFile(whole);
      for (int threads : {1, 0}) {
        s.threads = threads;
        const fs::path file = dir.path() / "render.png";
        ASSERT_TRUE(render_file(file, w, h, static_cast<double>(s.iterations), cam, a, s).ok);
        EXPECT_TRUE(figures::test::readFile(file) == want)
            << method_names[method] << " " << w << "x" << h << " on " << (threads ? "one thread" : "every CPU");
      }
    }
  stops.clear();
}

TEST(RenderFile, RefusalsLeaveTheOldFileAlone) {
  TempDir dir;
  const Attractor a = lorenz_set();
  const Camera cam = fitted(a, 200, 100);
  const fs::path file = dir.path() / "keep.png";
  std::ofstream(file) << "old contents";
  const RenderSettings s;

  struct Case {
    double w, h, it;
    const char* starts;
  } cases[] = {
      {0, 100, 10, "Width and Height"},
      {NAN, 100, 10, "Width and Height"},
      {100, 100, -5, "Iterations"},
      {1000000, 1000000, 10, "Not enough memory"},
  };
  for (const auto& c : cases) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers end the process on a failed throwing new instead of throwing.
    if (c.w == 1000000) continue;
#endif
    const Outcome r = render_file(file, c.w, c.h, c.it, cam, a, s);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind(c.starts, 0), 0u) << r.message;
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "old contents");
  }
  // The prescribed text, then the file and the reason on a line of their own.
  const std::string missing = (dir.path() / "no" / "such.png").string(), folder = dir.path().string();
  EXPECT_EQ(render_file(missing, 10, 10, 10, cam, a, s).message,
            std::string(cannot_create_text) + "\n'" + missing + "': No such file or directory");
  EXPECT_EQ(render_file(folder, 10, 10, 10, cam, a, s).message,
            std::string(cannot_create_text) + "\n'" + folder + "': Is a directory");
  EXPECT_EQ(render_file((file / "x.png").string(), 10, 10, 10, cam, a, s).message,
            std::string(cannot_create_text) + "\n'" + (file / "x.png").string() + "': Not a directory");
  EXPECT_EQ(render_file("", 10, 10, 10, cam, a, s).message,
            std::string(cannot_create_text) + "\n" + empty_save_as_text);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST(RenderFile, TheNameFollowsThePictureRule) {
  // PNG bytes go only under a PNG name: none gets ".png", another extension is refused unwritten.
  TempDir dir;
  const Attractor a = lorenz_set();
  const Camera cam = fitted(a, 20, 10);
  const RenderSettings s;
  const struct {
    const char* typed;
    const char* written;  // nullptr: refused
  } cases[] = {{"a", "a.png"}, {"b.PNG", "b.PNG"}, {"c.jpg", nullptr}, {"d.png.txt", nullptr}};
  for (const auto& c : cases) {
    const std::string typed = (dir.path() / c.typed).string();
    const Outcome r = render_file(typed, 20, 10, 1000, cam, a, s);
    if (!c.written) {
      EXPECT_EQ(r.message,
                std::string(cannot_create_text) + "\n'" + typed + "': only names ending in .png can be saved.");
      EXPECT_FALSE(fs::exists(typed));
      continue;
    }
    ASSERT_TRUE(r.ok) << c.typed << ": " << r.message;
    const std::optional<figures::test::PngRows> img = readPngRows(dir.path() / c.written);
    ASSERT_TRUE(img) << c.written;
    EXPECT_EQ(img->width, 20);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 2);
}

TEST(Render, CirclesDrawnInBandsEqualOnePass) {
  // Small rings that fit a band, and rings of hundreds of rows that cross several bands and the
  // picture's edges (zoomed in, panned off centre).
  struct Case {
    int r1, r2;
    float zoom, pan_x;
  } cases[] = {{2, 40, 1, 0}, {10, 260, 0.6f, 90}};
  const Attractor a = lorenz_set();
  for (const auto& k : cases) {
    Camera cam = fitted(a, 200, 150);
    cam.rotation_x = 30;
    cam.zoom = k.zoom;
    cam.pan_x = k.pan_x;
    RenderSettings s;
    s.method = Circles;
    s.iterations = 30000;
    s.radius1 = k.r1;
    s.radius2 = k.r2;
    s.gamma = 1;
    std::vector<std::uint16_t> banded;
    ASSERT_TRUE(allocate_samples(banded, 200, 500));  // five bands
    render_image(banded, 200, 500, cam, a, s);

    std::vector<std::uint16_t> single(banded.size(), 0);
    RenderContext ctx;
    setup_render(ctx, single, 200, 500, cam, a, s);
    walk_trajectory(a, Circles, s.iterations, 0.5, [&](const Vec3& v, const Colour& c) { splat_point(v, c, ctx); });
    normalise(single, ctx.largest, s.gamma);
    EXPECT_GT(std::count_if(single.begin(), single.end(), [](auto v) { return v > 0; }), 1000);
    EXPECT_EQ(banded, single) << k.r1 << " to " << k.r2;
  }
}

TEST(RenderFile, TypedFieldsAreReadAsPlainNumbersOrRefusedByName) {
  struct Case {
    const char* width;
    const char* height;
    const char* iterations;
    const char* refused;          // the field named in the message, or nullptr
    double w = 0, h = 0, it = 0;  // what an accepted row reads
  } cases[] = {
      {"1440", "900", "5000000", nullptr, 1440, 900, 5e6},
      {" 64 ", "+48", "2e4", nullptr, 64, 48, 2e4},
      {"10.9", ".5", "-0.5", nullptr, 10.9, 0.5, -0.5},  // the range check comes after
      {"1e999", "1", "0", nullptr, HUGE_VAL, 1, 0},
      {"10", "10", "1e-400", nullptr, 10, 10, 0},  // too small to be told from zero
      {"", "900", "5", "\"Width:\" field is empty"},
      {"10", "\t", "5", "\"Height:\" field is empty"},
      {"10", "10", "", "\"Iterations:\" field is empty"},
      {"10", "10", "1,5", "\"Iterations:\" field holds \"1,5\", which is not a number"},
      {"abc", "10", "1", "\"Width:\" field holds \"abc\""},
      {"10", "0x10", "1", "\"Height:\" field holds \"0x10\""},
      {"inf", "10", "1", "\"Width:\" field holds \"inf\""},
      {"10", "10", "nan", "\"Iterations:\" field holds \"nan\""},
      {"10", "10", "2e", "\"Iterations:\" field holds \"2e\""},
      {"6 4", "10", "1", "\"Width:\" field holds \"6 4\""},
      {"-", "10", "1", "\"Width:\" field holds \"-\""},
      {"+-5", "10", "1", "\"Width:\" field holds \"+-5\""},
      {"1.2.3", "10", "1", "\"Width:\" field holds \"1.2.3\""},
  };
  for (const Case& c : cases) {
    double w = -7, h = -7, it = -7;
    const auto problem = refusal_of([&] { read_render_fields(c.width, c.height, c.iterations, w, h, it); });
    if (!c.refused) {
      ASSERT_FALSE(problem) << *problem;
      EXPECT_EQ(w, c.w) << c.width;
      EXPECT_EQ(h, c.h) << c.height;
      EXPECT_EQ(it, c.it) << c.iterations;
    } else {
      ASSERT_TRUE(problem) << c.width << " / " << c.height << " / " << c.iterations;
      EXPECT_NE(problem->find(c.refused), std::string::npos) << *problem;
      EXPECT_EQ(problem->find('\n'), std::string::npos);
    }
  }
}

TEST(RenderFile, AnInvalidAttractorIsRefusedAndTheFileKept) {
  TempDir dir;
  Attractor a = lorenz_set();
  const Camera cam = fitted(a, 200, 100);
  a.params[3] = 0;  // dT = 0: the orbit never moves
  test_attractor(a);
  ASSERT_FALSE(a.valid);
  const fs::path file = dir.path() / "keep.png";
  std::ofstream(file) << "old contents";
  const Outcome r = render_file(file, 200, 100, 1000, cam, a, RenderSettings{});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, invalid_attractor_text);
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST(RenderFile, ProgressRisesToTheWholeTrajectory) {
  for (int method : {Basic, Smoke, Circles}) {
    const Attractor a = lorenz_set();
    const Camera cam = fitted(a, 300, 200);
    RenderSettings s;
    s.method = method;
    s.iterations = 300000;
    std::vector<double> shares;
    s.progress = [&](double share) { shares.push_back(share); };
    std::vector<std::uint16_t> buffer;
    ASSERT_TRUE(allocate_samples(buffer, 300, 200));
    render_image(buffer, 300, 200, cam, a, s);
    ASSERT_EQ(shares.size(), 300000u / 65536) << method;
    for (std::size_t i = 0; i < shares.size(); ++i) EXPECT_DOUBLE_EQ(shares[i], (i + 1) * 65536.0 / 300000) << method;
  }
}

namespace {

// The picture of one pass over the trajectory, point after point, as the render's definition reads.
std::vector<std::uint16_t> one_pass(int w, int h, const Camera& cam, const Attractor& a, const RenderSettings& s) {
  std::vector<std::uint16_t> buffer(static_cast<std::size_t>(w) * h * 3, 0);
  RenderContext ctx;
  setup_render(ctx, buffer, w, h, cam, a, s);
  walk_trajectory(a, s.method, s.iterations, 0.5, [&](const Vec3& v, const Colour& c) { splat_point(v, c, ctx); });
  normalise(buffer, ctx.largest, s.gamma);
  return buffer;
}

int threads_alive() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{}));
}

}  // namespace

TEST(Render, ThreadedRenderEqualsOnePassForEveryMethod) {
  // Several bands of rows (2000 columns give bands of 65 rows), several chunks of points and a part
  // chunk at the end; a gradient of three stops makes the blends depend on the order of the hits.
  // In the 6 x 4 picture pixels are hit thousands of times, past the point where more hits change
  // nothing; a first colour of unequal channels keeps that point from scaling away in the gamma.
  // From six threads the stepping runs beside the workers rather than among them.
  const Attractor a = lorenz_set();
  Camera cam = fitted(a, 400, 60);
  cam.rotation_x = 25;
  stops = {{255, 40, 0}, {255, 255, 255}, {0, 90, 255}};
  for (int method = -1; method < method_count; ++method) {
    for (auto [w, h] : {std::pair{2000, 300}, std::pair{6, 4}}) {
      RenderSettings s;
      s.method = method;
      s.iterations = method == Circles || method == Squares ? 70000 : 150001;
      s.radius1 = 2;
      s.radius2 = 30;
      const std::vector<std::uint16_t> want = one_pass(w, h, cam, a, s);
      EXPECT_GT(std::count_if(want.begin(), want.end(), [](auto v) { return v > 0; }), w == 6 ? 6 : 3000) << method;
      for (int threads : {1, 2, 5, 8}) {
        s.threads = threads;
        std::vector<std::uint16_t> got;
        ASSERT_TRUE(allocate_samples(got, w, h));
        render_image(got, w, h, cam, a, s);
        EXPECT_TRUE(got == want) << (method < 0 ? "none" : method_names[method]) << " " << w << "x" << h << " on "
                                 << threads << " threads";
      }
    }
  }
  stops.clear();
}

TEST(Render, CountedRendersEqualOnePassInEveryViewAndOverAnyPicture) {
  // Smoke and Basic count their hits on several threads and write every sample themselves: the picture
  // left in the buffer by an earlier render does not show, a render after another of the same size
  // (whose workers' arrays it may take over) is not disturbed by it, and a perspective view, which the
  // projection takes the long way, counts the same pixels as one pass.
  const Attractor a = lorenz_set();
  stops = {{255, 40, 0}, {0, 90, 255}};
  for (bool perspective : {false, true})
    for (int method : {Smoke, Basic}) {
      Camera cam = fitted(a, 400, 60);
      cam.rotation_y = 40;
      cam.perspective = perspective;
      RenderSettings s;
      s.method = method;
      s.iterations = 100003;
      const std::vector<std::uint16_t> want = one_pass(700, 300, cam, a, s);
      EXPECT_GT(std::count_if(want.begin(), want.end(), [](auto v) { return v > 0; }), 3000);
      for (int threads : {4, 4, 2}) {
        s.threads = threads;
        std::vector<std::uint16_t> got(want.size());
        for (std::size_t i = 0; i < got.size(); ++i) got[i] = static_cast<std::uint16_t>(i * 7919 % 65536);
        render_image(got, 700, 300, cam, a, s);
        EXPECT_TRUE(got == want) << method_names[method] << (perspective ? " in perspective" : "") << " on " << threads
                                 << " threads";
      }
    }
  stops.clear();
}

TEST(Render, SamplesBeforeTheGammaEqualOnePass) {
  // Compared before the gamma, which would scale a pixel one step short of its last value the same as
  // the right one. In the 6 x 4 picture pixels are hit past the point where more hits change nothing;
  // a picture that does not start black is blended hit after hit.
  const Attractor a = lorenz_set();
  const Camera cam = fitted(a, 300, 200);
  stops = {{255, 40, 0}};
  for (int method : {Smoke, Basic})
    for (auto [w, h] : {std::pair{300, 200}, std::pair{6, 4}})
      for (bool black : {true, false})
        for (int threads : {1, 3}) {
          RenderSettings s;
          s.method = method;
          s.threads = threads;
          const long long n = w == 6 ? 400000 : 100000;
          std::vector<std::uint16_t> want(static_cast<std::size_t>(w) * h * 3), got;
          for (std::size_t i = 0; i < want.size() && !black; ++i)
            want[i] = static_cast<std::uint16_t>(i * 7919 % 60000);
          got = want;
          RenderContext one, ctx;
          setup_render(one, want, w, h, cam, a, s);
          walk_trajectory(a, method, n, 0.5, [&](const Vec3& v, const Colour& c) { splat_point(v, c, one); });
          setup_render(ctx, got, w, h, cam, a, s);
          generate_render_points(method, n, ctx, a);
          const std::string what = std::string(method_names[method]) + " " + std::to_string(w) +
                                   (black ? " black" : "") + " on " + std::to_string(threads) + " threads";
          EXPECT_TRUE(got == want) << what;
          EXPECT_EQ(ctx.largest, one.largest) << what;
        }
  stops.clear();
}

TEST(Render, RunsOneThreadPerCpuTheProcessMayUse) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
  EXPECT_EQ(usable_cpus(), static_cast<int>(cpus.size()));

  const Attractor a = lorenz_set();
  const Camera cam = fitted(a, 300, 200);
  for (std::size_t n : {std::size_t{1}, std::size_t{2}}) {
    if (n > cpus.size()) continue;
    // Measured from a thread of its own whose mask allows n CPUs: the render's workers inherit it.
    int cpus_seen = 0, extra_threads = -1;
    std::thread([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (std::size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) return;
      cpus_seen = usable_cpus();
      const int before = threads_alive();
      for (int method : {Circles, Smoke}) {
        RenderSettings s;
        s.method = method;
        s.iterations = 140000;
        s.progress = [&](double) { extra_threads = std::max(extra_threads, threads_alive() - before); };
        std::vector<std::uint16_t> buffer;
        allocate_samples(buffer, 300, 200);
        render_image(buffer, 300, 200, cam, a, s);
      }
    }).join();
    EXPECT_EQ(cpus_seen, static_cast<int>(n));
    // One CPU: the caller renders alone; more: a worker for every CPU but the caller's, which
    // steps, and works as one of them while it waits for them.
    EXPECT_EQ(extra_threads, static_cast<int>(n) - 1) << n << " CPUs";
  }
}
