// Caps: input at most 4096 bytes, one line per field; at most 20000 iterations plotted into a picture of at most 128 x
// 128. Zrbproject's typed fields read as the Render button reads them: the four coefficients with either decimal
// separator, the spin edits' texts as whole numbers (the spin's minimum when they are none), the process chosen by the
// first byte; then the render they start.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/numbers.h"
#include "support.h"
#include "zrbproject/zrb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zrbproject;
  if (size > 4096 || size == 0) return 0;
  const int process = data[0] % 4 - 1;  // none, or one of the three
  std::vector<std::string> field(9);
  std::size_t k = 0;
  for (std::size_t i = 1; i < size && k < field.size(); ++i) {
    if (data[i] == '\n') ++k;
    else field[k] += char(data[i]);
  }
  // A text control's value is a C string: it ends at the first NUL.
  for (std::string& f : field) f.resize(std::min(f.size(), f.find('\0')));
  // Iterations, Size, Randomizer, Steps and Picture size; every spin's minimum is 0
  int spin[5];
  for (int i = 0; i < 5; ++i) spin[i] = forms::parseInt(field[std::size_t(4 + i)]).value_or(0);

  RenderSettings s;
  double* coefficient[] = {&s.a, &s.b, &s.c, &s.d};
  for (int i = 0; i < 4; ++i) {
    try {
      *coefficient[i] = readCoefficient(field[std::size_t(i)]);
    } catch (const RenderError& e) {
      FUZZ_CHECK(std::string(e.what()).find("'" + field[std::size_t(i)] + "'") != std::string::npos,
                 "a refused coefficient is not named: " + std::string(e.what()));
      return 0;
    }
  }
  s.iterations = std::min(spin[0], 20000);
  s.size = spin[1];
  s.randomizer = spin[2];
  s.steps = spin[3];
  s.process = process;
  const int side = std::clamp(spin[4], 1, 128);
  paint::Bitmap picture(side, side);
  picture.fill(paint::kWhite);
  JitterRandom random;
  RenderProgress progress;
  try {
    const RenderResult r = render(s, random, picture, progress);
    FUZZ_CHECK(s.iterations >= 0, "a negative number of iterations was rendered");
    FUZZ_CHECK(r.plotted <= s.iterations + 1, "more points plotted than computed");
    FUZZ_CHECK(r.stepsClamped == (s.steps > 255), "Steps clamped wrongly");
  } catch (const RenderError& e) {
    FUZZ_CHECK(s.iterations < 0 && *e.what() != 0, "a render refused: " + std::string(e.what()));
  }
  return 0;
}
