/*
 * Implements the attractor model: parsing coefficients, one step of each of the three maps,
 * plotting the orbit into a bitmap, and the ten-line data file. render iterates step from (0.1,
 * 0.1), jittered by the caller's JitterRandom, and darkens the pixel each point lands on. The file
 * is written CRLF-joined and read back until the first line that is not a whole number.
 */
#include "zrbproject/zrb.h"

#include <cmath>
#include <limits>
#include <vector>

#include "forms/numbers.h"
#include "forms/textfile.h"
#include "utf8/utf8.h"

namespace zrbproject {

double readCoefficient(const std::string& text) {
  auto v = forms::parseFloat(text);
  if (!v) throw RenderError("'" + text + "' is not a valid floating point value.");
  return *v;
}

// Each map reads the old x and y for both new values; any other process, such as -1, leaves the
// point where it is.
void step(int process, const RenderSettings& s, double jx, double jy, double& x, double& y) {
  double nx = x, ny = y;
  switch (process) {
    case 0:
      nx = std::sin(s.b * y) + s.c * std::sin(s.b * x) + jx;
      ny = std::sin(s.a * x) + s.d * std::sin(s.a * y) + jy;
      break;
    case 1:
      nx = std::sin(s.a * y) - std::cos(s.b * x) + jx;
      ny = std::sin(s.c * x) - std::cos(s.d * y) + jy;
      break;
    case 2: {
      double sy = std::sin(s.a * y), sx = std::sin(s.c * x), cy = std::cos(s.d * y);
      nx = std::abs(sy * sy * sy) + std::cos(s.b * x) + jx;
      ny = std::abs(sx * sx) - cy * cy + jy;
      break;
    }
    default: break;
  }
  x = nx;
  y = ny;
}

namespace {

// Characters of a bad line that its message quotes.
constexpr std::size_t kQuoted = 40;

// Trunc toward zero of s * v plus half the picture; values beyond the 32-bit range (or NaN) fall
// outside the picture whatever the size, so they are reported as -1.
std::int64_t pixelOf(double s, double v, int half) {
  // Example: s 100, v 1.234 and half 290 give 123 + 290 = 413. The range check keeps the cast
  // defined, and a NaN fails it.
  double t = std::trunc(s * v);
  if (!(t > -2147483648.0 && t < 2147483648.0)) return -1;
  return std::int64_t(t) + half;
}

}  // namespace

RenderResult render(const RenderSettings& settings, JitterRandom& random, paint::Bitmap& picture,
                    RenderProgress& progress) {
  // 0 iterations still plots one point.
  if (settings.iterations < 0)
    throw RenderError("'" + std::to_string(settings.iterations) + "' is not a valid number of iterations.");
  RenderResult result;
  const int w = picture.width(), h = picture.height();
  const double scale = double(settings.size);
  std::int32_t steps = settings.steps;
  progress.start(settings.iterations);
  double x = 0.1, y = 0.1;
  constexpr std::int64_t kStride = 1 << 16;
  for (std::int64_t i = 0; i <= settings.iterations; ++i) {
    // The bar is told once every 65536 iterations, starting at iteration 0.
    if ((i & (kStride - 1)) == 0) progress.poll(i);
    // Both draws advance the shared seed even with no jitter, and a later render continues the
    // same sequence.
    double jx = random.jitter(settings.randomizer);
    double jy = random.jitter(settings.randomizer);
    step(settings.process, settings, jx, jy, x, y);
    std::int64_t px = pixelOf(scale, x, w / 2), py = pixelOf(scale, y, h / 2);
    if (steps > 255) {
      steps = 255;
      result.stepsClamped = true;
    }
    // Points outside the picture are skipped and not counted.
    if (px < 0 || py < 0 || px >= w || py >= h) continue;
    std::uint32_t& pixel = picture.rgbRow(int(py))[px];
    if (steps <= 0) {
      pixel = paint::kBlack;
    } else {
      // The red channel serves as the current grey. Example: steps 10 takes 256 / 10 + 1 = 26 off
      // per hit, so white goes 255, 229, 203 and stops at 0.
      int g = int(paint::red(pixel)) - (256 / steps + 1);
      if (g < 0) g = 0;
      pixel = paint::rgb(std::uint8_t(g), std::uint8_t(g), std::uint8_t(g));
    }
    ++result.plotted;
  }
  progress.finish();
  return result;
}

std::string dataFileText(const DataFile& d) {
  return forms::joinCrlf({d.a, d.b, d.c, d.d, std::to_string(d.iterations), std::to_string(d.size),
                          std::to_string(d.randomizer), std::to_string(d.steps), d.process,
                          std::to_string(d.pictureSize)});
}

DataFileLines readDataFileLines(const std::string& path) {
  std::vector<std::string> lines = forms::readTextLines(path, 10, 64 * 1024);
  lines.resize(10);  // missing lines read as empty
  DataFileLines r;
  DataFile& d = r.data;
  std::string* texts[] = {&d.a, &d.b, &d.c, &d.d};
  std::int32_t* numbers[] = {&d.iterations, &d.size, &d.randomizer, &d.steps};
  for (; r.lines < 10; ++r.lines) {
    const std::string& text = lines[std::size_t(r.lines)];
    if (r.lines < 4) *texts[r.lines] = text;
    else if (r.lines == 8) d.process = text;
    else {
      auto v = forms::parseInt(text);
      if (!v) {
        // the line may be any bytes at all: the message quotes a readable beginning of it
        r.error = "Line " + std::to_string(r.lines + 1) + " of \"" + path + "\": '" + utf8::excerpt(text, kQuoted) +
                  "' is not a valid integer value.";
        break;
      }
      *(r.lines == 9 ? &d.pictureSize : numbers[r.lines - 4]) = *v;
    }
  }
  return r;
}

DataFile readDataFile(const std::string& path) {
  DataFileLines r = readDataFileLines(path);
  if (r.lines < 10) throw DataFileError(r.error);
  return r.data;
}

}  // namespace zrbproject
