#pragma once
// Kalmetra's Paste, where the targets that end in it take it up.
#include <cstdint>
#include <span>
#include <string>

#include "kalmetra/grid.h"
#include "paint/dc.h"
#include "support.h"

namespace fuzz {

// What Paste does with a packed DIB: the grid takes it as its motif, or refuses it with a message and
// keeps none, and the view redraws the pattern with the motif's copies (here into 96 x 96). False when
// refused; `what` names the input in the checks' reports.
inline bool pasteMotif(kalmetra::CGrid& grid, std::span<const std::uint8_t> dib, const std::string& what) {
  try {
    grid.LoadMotifFromDib(dib);
  } catch (const kalmetra::EngineError& e) {
    FUZZ_CHECK(e.what()[0] != '\0', "a refused " + what + " without a message");
    FUZZ_CHECK(!grid.Motif().HasMotif(), "a refused " + what + " left a motif");
    return false;
  }
  FUZZ_CHECK(grid.Motif().HasMotif(), "an accepted " + what + " left no motif");
  paint::Bitmap screen(96, 96);
  paint::DC dc(screen);
  grid.SetDrawArea({0, 0, 96, 96});
  grid.MarkDirty();
  auto brush = dc.select(paint::Brush::solid(paint::kWhite));
  grid.Draw(dc, true, grid.Group());
  return true;
}

}  // namespace fuzz
