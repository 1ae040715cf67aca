// Caps: input at most 262144 bytes; the window is 320 x 240 (the copies are as large as the file's cell makes them).
// A Kalmetra document opened as the program opens it: the grid part and the tool-state word, then the
// view's first paint with the word's flags, a few mouse hit tests, and Save read back again.
#include <cstdint>

#include "kalmetra/grid.h"
#include "kalmetra/ui/core/state.h"
#include "paint/dc.h"
#include "support.h"

using namespace kalmetra;

namespace {

// The document's loadFile: the grid refuses damaged parts (EngineError) and the tool-state word ends
// the file.
std::uint32_t loadDocument(CGrid& grid, std::span<const std::uint8_t> bytes) {
  const std::size_t consumed = grid.Load(bytes, 4);
  FUZZ_CHECK(consumed + 4 == bytes.size(), "the grid part does not end where the tool-state word begins");
  return ReadLE32(bytes.data() + consumed);
}

std::vector<std::uint8_t> storeDocument(const CGrid& grid, std::uint32_t word) {
  std::vector<std::uint8_t> out;
  grid.Store(out);
  PutLE32(out, word);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 262144) return 0;
  CGrid grid;
  std::uint32_t word = 0;
  try {
    word = loadDocument(grid, {data, size});
  } catch (const EngineError& e) {
    FUZZ_CHECK(e.what()[0] != '\0', "a refused document without a message");
    return 0;
  }

  // Activation takes the flags from the word and the applied group; the first paint follows.
  grid.SetShowLattice((word & kalmetra::toolstate::kLatticeShown) != 0);
  grid.SetColourCopies((word & kalmetra::toolstate::kColourCopies) != 0);
  grid.ResumeAppliedGroup();
  paint::Bitmap screen(320, 240);
  {
    paint::DC dc(screen);
    grid.SetDrawArea({0, 0, 320, 240});
    auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack, true});
    auto brush = dc.select(paint::Brush::solid(paint::kWhite));
    grid.Draw(dc, true, grid.Group());
  }
  for (int y = 0; y < 240; y += 60)
    for (int x = 0; x < 320; x += 80) (void)grid.HitTestVertex(x, y);

  // Save, open the saved file, save again: the second save must equal the first.
  const std::vector<std::uint8_t> saved = storeDocument(grid, word);
  CGrid reread;
  std::uint32_t word2 = 0;
  try {
    word2 = loadDocument(reread, saved);
  } catch (const EngineError& e) {
    FUZZ_CHECK(false, std::string("a saved document cannot be opened: ") + e.what());
  }
  FUZZ_CHECK(word2 == word, "the tool-state word changed");
  FUZZ_CHECK(storeDocument(reread, word2) == saved, "a saved document reads back different");
  return 0;
}
