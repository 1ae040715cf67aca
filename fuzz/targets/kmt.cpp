// Caps: input at most 262144 bytes; the window is 320 x 240 (the copies are as large as the file's cell makes them).
// A Kalmetra document opened as the program opens it: the grid part and the tool-state word, then the
// view's first paint with the word's flags, a few mouse hit tests, and Save read back again.
#include <cstdint>

#include "kalmetra/grid.h"
#include "kalmetra/ui/core/state.h"
#include "paint/dc.h"
#include "support.h"

namespace {

// The document's loadFile: the grid refuses damaged parts and the tool-state word ends the file.
bool loadDocument(CGrid& grid, std::span<const std::uint8_t> bytes, std::uint32_t& word, std::string& error) {
  std::size_t consumed = 0;
  try {
    consumed = grid.Load(bytes, 4);
  } catch (const CGridError& e) {
    error = e.what();
    return false;
  }
  if (consumed + 4 != bytes.size()) {
    error = "the file does not end with the tool-state word";
    return false;
  }
  word = ReadLE32(bytes.data() + consumed);
  return true;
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
  std::string error;
  if (!loadDocument(grid, {data, size}, word, error)) {
    FUZZ_CHECK(!error.empty(), "a refused document without a message");
    return 0;
  }

  // Activation takes the flags from the word and the applied group; the first paint follows.
  grid.m_bShowLattice = (word & kalmetra::toolstate::kLatticeShown) != 0;
  grid.m_bColourCopies = (word & kalmetra::toolstate::kColourCopies) != 0;
  grid.m_nGroup = grid.m_nAppliedGroup;
  paint::Bitmap screen(320, 240);
  {
    paint::DC dc(screen);
    grid.m_rcDraw = {0, 0, 320, 240};
    auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack, true});
    auto brush = dc.select(paint::Brush::solid(paint::kWhite));
    grid.Draw(dc, true, grid.m_nGroup);
  }
  for (int y = 0; y < 240; y += 60)
    for (int x = 0; x < 320; x += 80) (void)grid.HitTestVertex(x, y);

  // Save, open the saved file, save again: the second save must equal the first.
  const std::vector<std::uint8_t> saved = storeDocument(grid, word);
  CGrid reread;
  std::uint32_t word2 = 0;
  FUZZ_CHECK(loadDocument(reread, saved, word2, error), "a saved document cannot be opened: " + error);
  FUZZ_CHECK(word2 == word, "the tool-state word changed");
  FUZZ_CHECK(storeDocument(reread, word2) == saved, "a saved document reads back different");
  return 0;
}
