// Caps: input at most 65536 bytes; at most 20000 iterations plotted into a picture of at most 128 x 128.
// A Zrbproject data file loaded as the form loads it (every field, the spin edits' limits, the
// process by name), rendered, saved from the fields and loaded again into the same fields.
#include <algorithm>
#include <cstdint>

#include "forms/textfile.h"
#include "support.h"
#include "zrbproject/zrb.h"

namespace {

// The form's fields with their designed defaults and the spin edits' ranges (0..0: none).
struct Fields {
  std::string a = "2", b = "-4", c = "2,1", d = "-3,7";
  int iterations = 100000, size = 100, randomizer = 0, steps = 0, process = 0, pictureSize = 800;
  friend bool operator==(const Fields&, const Fields&) = default;

  static int clamp(int v, int lo, int hi) { return lo == 0 && hi == 0 ? v : std::clamp(v, lo, hi); }
  void load(const zrbproject::DataFile& f) {
    a = f.a, b = f.b, c = f.c, d = f.d;
    iterations = clamp(f.iterations, 0, 10000000);
    size = clamp(f.size, 0, 0);
    randomizer = clamp(f.randomizer, 0, 2147483647);
    steps = clamp(f.steps, 0, 255);
    for (int i = 0; i < 3; ++i)
      if (f.process == zrbproject::kProcessNames[i]) process = i;
    pictureSize = clamp(f.pictureSize, 0, 10000);
  }
  zrbproject::DataFile save() const {
    return {a,          b,          c,
            d,          iterations, size,
            randomizer, steps,      process >= 0 ? zrbproject::kProcessNames[process] : "",
            pictureSize};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zrbproject;
  if (size > 65536) return 0;
  const auto path = fuzz::scratchFile("data.txt", {data, size});
  Fields form;
  try {
    form.load(readDataFile(path.string()));
  } catch (const DataFileError& e) {
    FUZZ_CHECK(*e.what() != 0, "a refused file without a message");
    return 0;
  } catch (const forms::FileError&) {
    return 0;  // too large
  }

  const auto saved = fuzz::scratchDir() / "saved.txt";
  forms::writeFileAtomic(saved.string(), dataFileText(form.save()));
  Fields again;
  try {
    again.load(readDataFile(saved.string()));
  } catch (const DataFileError& e) {
    FUZZ_CHECK(false, std::string("a saved data file cannot be loaded: ") + e.what());
  }
  FUZZ_CHECK(again == form, "a saved data file loads into other fields");

  // Render, as the button does (a coefficient that is not a number stops it with a message).
  RenderSettings s;
  try {
    s.a = readCoefficient(form.a);
    s.b = readCoefficient(form.b);
    s.c = readCoefficient(form.c);
    s.d = readCoefficient(form.d);
  } catch (const RenderError& e) {
    FUZZ_CHECK(*e.what() != 0, "a refused coefficient without a message");
    return 0;
  }
  s.iterations = std::min(form.iterations, 20000);
  s.size = form.size;
  s.randomizer = form.randomizer;
  s.steps = form.steps;
  s.process = form.process;
  const int side = std::min(form.pictureSize, 128);
  paint::Bitmap picture(side, side);
  picture.fill(paint::kWhite);
  JitterRandom random;
  RenderProgress progress;
  try {
    render(s, random, picture, progress);
  } catch (const RenderError& e) {
    FUZZ_CHECK(*e.what() != 0, "a refused render without a message");
  }
  return 0;
}
