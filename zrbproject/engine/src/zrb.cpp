#include "zrbproject/zrb.h"

#include <cmath>
#include <limits>
#include <vector>

#include "forms/numbers.h"
#include "forms/textfile.h"

namespace zrbproject {

double readCoefficient(const std::string& text) {
  auto v = forms::parseFloat(text);
  if (!v) throw RenderError("'" + text + "' is not a valid floating point value.");
  return *v;
}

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

// Trunc toward zero of s * v plus half the picture; values beyond the 32-bit range (or NaN) fall
// outside the picture whatever the size, so they are reported as -1.
std::int64_t pixelOf(double s, double v, int half) {
  double t = std::trunc(s * v);
  if (!(t > -2147483648.0 && t < 2147483648.0)) return -1;
  return std::int64_t(t) + half;
}

}  // namespace

RenderResult render(const RenderSettings& settings, JitterRandom& random, paint::Bitmap& picture,
                    RenderProgress& progress) {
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
    if ((i & (kStride - 1)) == 0) progress.poll(i);
    double jx = random.jitter(settings.randomizer);
    double jy = random.jitter(settings.randomizer);
    step(settings.process, settings, jx, jy, x, y);
    std::int64_t px = pixelOf(scale, x, w / 2), py = pixelOf(scale, y, h / 2);
    if (steps > 255) {
      steps = 255;
      result.stepsClamped = true;
    }
    if (px < 0 || py < 0 || px >= w || py >= h) continue;
    std::uint32_t& pixel = picture.rgbRow(int(py))[px];
    if (steps <= 0) {
      pixel = paint::kBlack;
    } else {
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

DataFile readDataFile(const std::string& path) {
  std::vector<std::string> lines = forms::readTextLines(path, 10, 64 * 1024);
  auto whole = [&](std::size_t index) {
    std::string text = index < lines.size() ? lines[index] : std::string();
    auto v = forms::parseInt(text);
    if (!v)
      throw DataFileError("Line " + std::to_string(index + 1) + " of \"" + path + "\": '" + text +
                          "' is not a valid integer value.");
    return *v;
  };
  DataFile d;
  d.iterations = whole(4);
  d.size = whole(5);
  d.randomizer = whole(6);
  d.steps = whole(7);
  d.pictureSize = whole(9);
  d.a = lines[0];
  d.b = lines[1];
  d.c = lines[2];
  d.d = lines[3];
  d.process = lines[8];
  return d;
}

}  // namespace zrbproject
