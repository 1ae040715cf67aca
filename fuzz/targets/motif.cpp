// Caps: input at most 262144 bytes; the copies built for the new document's cell, drawn into 96 x 96.
// Kalmetra's "load motif" command: a BMP file from disk becomes the motif (or the old one stays with a
// message), the pattern is redrawn with it, and the document stores it and reads it back.
#include <cstdint>

#include "kalmetra/grid.h"
#include "motif_depth.h"
#include "paint/dc.h"
#include "support.h"

using namespace kalmetra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 262144) return 0;
  const auto path = fuzz::scratchFile("motif.bmp", {data, size});
  CGrid grid;
  try {
    grid.LoadMotifFromFile(path.string());
  } catch (const EngineError& e) {
    FUZZ_CHECK(e.what()[0] != '\0', "a refused motif without a message");
    FUZZ_CHECK(!grid.Motif().HasMotif(), "a refused motif file left a motif");
    return 0;
  }
  FUZZ_CHECK(grid.Motif().HasMotif(), "an accepted motif file left no motif");
  grid.MarkDirty();
  paint::Bitmap screen(96, 96);
  {
    paint::DC dc(screen);
    grid.SetDrawArea({0, 0, 96, 96});
    auto brush = dc.select(paint::Brush::solid(paint::kWhite));
    grid.Draw(dc, true, grid.Group());
  }

  std::vector<std::uint8_t> doc;
  grid.Store(doc);
  doc.insert(doc.end(), {82, 0, 0, 0});  // the document's tool-state word
  CGrid reread;
  try {
    reread.Load(doc, 4);
  } catch (const EngineError& e) {
    FUZZ_CHECK(false, std::string("a document with this motif cannot be read back: ") + e.what());
  }
  const bool exact = size < 14 || fuzz::motifKeepsExactly({data + 14, size - 14});
  FUZZ_CHECK(reread.Motif().m_hMotif == grid.Motif().m_hMotif || !exact, "the motif read back differs");
  return 0;
}
