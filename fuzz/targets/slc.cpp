// Caps: input at most 65536 bytes; at most 100000 points computed; each of the eight line styles drawn into 145 x 150,
// interrupted after 20000 pieces. A spirolateral parameter file opened as rivizurereruv opens it (the four fields),
// then "Vykreslit" with the form's other defaults: the points computed and drawn in every line style (the style is the
// combo box's, not the file's), then the fields saved as a file again and read back. A long drawing is interrupted as
// the user's Přerušit would, through the drawing's own progress polls.
#include <cstdint>

#include "forms/numbers.h"
#include "forms/textfile.h"
#include "paint/dc.h"
#include "rivizurereruv/canvas.h"
#include "rivizurereruv/compute.h"
#include "rivizurereruv/drawing.h"
#include "rivizurereruv/files.h"
#include "support.h"

namespace {

// Sets Interrupted at the first poll past the budget, as the stop button does.
class Budget : public rivizurereruv::ComputeProgress {
 public:
  Budget(rivizurereruv::SpiroState& state, std::int64_t pieces) : state_(state), pieces_(pieces) {}
  void poll(std::int64_t position) override {
    if (position >= pieces_) state_.Interrupted = true;
  }

 private:
  rivizurereruv::SpiroState& state_;
  std::int64_t pieces_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rivizurereruv;
  if (size > 65536) return 0;
  const auto path = fuzz::scratchFile("krivka.slc", {data, size});
  SlcTexts texts;
  try {
    texts = readSlc(path.string());
  } catch (const SlcFormatError& e) {
    FUZZ_CHECK(*e.what() != 0, "a refused file without a message");
    return 0;
  } catch (const forms::FileError&) {
    return 0;  // too large
  }

  // Save writes what the fields hold; opening that file must give the same fields.
  const auto saved = fuzz::scratchDir() / "saved.slc";
  forms::writeFileAtomic(saved.string(), slcText(texts));
  const SlcTexts back = readSlc(saved.string());
  FUZZ_CHECK(back.segments == texts.segments && back.repetitions == texts.repetitions && back.angle == texts.angle &&
                 back.reversedSteps == texts.reversedSteps,
             "a saved parameter file reads back different");

  SpiroInputs in;
  in.segments = texts.segments;
  in.repetitions = texts.repetitions;
  in.angle = texts.angle;
  in.reversedSteps = texts.reversedSteps;
  const auto n = forms::parseInt(in.segments), r = forms::parseInt(in.repetitions);
  if (n && r && std::int64_t(*n) * std::int64_t(*r) > 100000) return 0;
  SpiroState state;
  ComputeProgress progress;
  if (ActSpocitejBody(state, in, progress)) return 0;  // the form shows the message
  FUZZ_CHECK(state.InputsValid && !state.Points.empty(), "an accepted computation left no points");

  paint::Bitmap picture(145, 150);
  for (int style = 0; style < 8; ++style) {
    picture.fill(paint::kWhite);
    paint::DC dc(picture);
    PaintCanvas canvas(dc);
    Budget budget(state, 20000);
    try {
      ActVykresli(state, canvas, DrawSettings{0, style, false}, budget);
    } catch (const DrawError& e) {
      FUZZ_CHECK(*e.what() != 0, "a drawing error without a message");
    }
    state.Interrupted = false;  // the next Vykreslit starts afresh
  }
  return 0;
}
