#pragma once
// The two-dimensional attractor generator's model: the jitter generator, the three maps, the
// plotting into a square picture and the ten-line data file.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "paint/bitmap.h"

#include "errors/error.h"
#include "imageio/formats.h"

namespace zrbproject {

inline constexpr const char* kProcessNames[3] = {"Clifford Pickover", "Paul Bourke", "Power"};
// The picture formats of the save dialog, in its order; the data file follows them.
inline constexpr imageio::PictureFormat kPictureFormats[] = {imageio::PictureFormat::Bmp, imageio::PictureFormat::Png};
inline constexpr const char* kOpenFilter = "DataFile (TXT)|*.txt";

// The runtime's linear congruential generator; the seed starts at 0 and is never reseeded.
class JitterRandom {
 public:
  std::uint32_t seed = 0;
  // A number in 0 .. range - 1 (0 for range 0); the seed advances in any case.
  std::uint32_t draw(std::uint32_t range) {
    seed = seed * 134775813u + 1u;
    return std::uint32_t((std::uint64_t(seed) * range) >> 32);
  }
  // (draw(R) - R div 2) / 1000; negative strengths give no jitter.
  double jitter(std::int32_t strength) {
    std::uint32_t r = strength > 0 ? std::uint32_t(strength) : 0u;
    return (double(draw(r)) - double(std::int64_t(r) / 2)) / 1000.0;
  }
};

struct RenderSettings {
  double a = 2, b = -4, c = 2.1, d = -3.7;
  std::int64_t iterations = 100000;  // the map runs iterations + 1 times
  std::int64_t size = 100;           // pixels per model unit
  std::int32_t randomizer = 0;
  std::int32_t steps = 0;  // grey steps; 0 or less paints black
  int process = 0;         // 0 .. 2, -1 for none
};

// Thrown for a render that cannot start (a coefficient that is not a number, negative iterations).
class RenderError : public figures::Error {
 public:
  using figures::Error::Error;
};

// A coefficient read with the locale's separator (and the other one); RenderError names the text.
double readCoefficient(const std::string& text);

// Called now and then with the number of points plotted.
class RenderProgress {
 public:
  virtual ~RenderProgress() = default;
  virtual void start(std::int64_t maximum) { (void)maximum; }
  virtual void poll(std::int64_t position) { (void)position; }
  virtual void finish() {}
};

struct RenderResult {
  bool stepsClamped = false;  // Steps was above 255 and was taken as 255
  std::int64_t plotted = 0;   // points inside the picture
};

// One step of the chosen map.
void step(int process, const RenderSettings& s, double jx, double jy, double& x, double& y);

// Plots into the picture (already cleared white, as large as the canvas).
RenderResult render(const RenderSettings& settings, JitterRandom& random, paint::Bitmap& picture,
                    RenderProgress& progress);

// The form's size for a canvas of p pixels: p + 200 wide, p + 70 high but at least 500.
struct FormSize {
  int width, height;
};
inline FormSize formSizeFor(int p) { return {p + 200, p + 70 > 500 ? p + 70 : 500}; }

// The data file: four coefficient texts as typed, the four spin values, the process name, the canvas.
struct DataFile {
  std::string a, b, c, d;
  std::int32_t iterations = 0, size = 0, randomizer = 0, steps = 0;
  std::string process;
  std::int32_t pictureSize = 0;
};
std::string dataFileText(const DataFile& data);

// A data file read line by line, as loading fills the fields: `lines` of the ten were taken (10 for a
// good file); when fewer, `error` says why the next one is not a whole number (missing lines
// included). Throws forms::FileError when the file cannot be read.
struct DataFileLines {
  DataFile data;
  int lines = 0;
  std::string error;
};
DataFileLines readDataFileLines(const std::string& path);

// The same, all or nothing: throws DataFileError for a bad line.
DataFile readDataFile(const std::string& path);

class DataFileError : public figures::Error {
 public:
  using figures::Error::Error;
};

}  // namespace zrbproject
