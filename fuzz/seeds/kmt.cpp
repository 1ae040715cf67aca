// Documents as Kalmetra saves them: every offered tick combination of every lattice, classified and
// reshaped as the panels do, some with a motif of each depth, plus the reproducers' neighbours.
#include "images.h"
#include "kalmetra/grid.h"
#include "kalmetra/ui/core/state.h"
#include "kalmetra/ui/core/symmetry.h"

void fuzz::writeSeeds(SeedSink& sink) {
  using namespace kalmetra;
  int n = 0;
  for (kalmetra::LatticeType t : {kTriangle, kQuad, kHexagon}) {
    const LatticeDefaults& defaults = latticeDefaults(t);
    for (TickSet ticks : allowedCombinations(t)) {
      CGrid grid;
      const int group = classifyGroup(t, ticks, 0, defaults.group);
      const auto ops = edgeOperations(t, ticks);
      const Cell cell = reshapeCell(t, group, ticks, defaults.cell, defaults.cell);
      grid.ApplyLattice(
          {.type = t, .cell = cell, .edgeOps = ops, .enableMask = ticks, .group = group, .appliedGroup = group});
      std::uint32_t word = toolstate::applyLattice(toolstate::kNewDocument, t);
      const int bits[] = {0, 24, 8, 1, 4, 32, 16};
      if (const int b = bits[n % 7]) {
        const auto fmt = b == 1   ? paint::PixelFormat::Indexed1
                         : b == 4 ? paint::PixelFormat::Indexed4
                         : b == 8 ? paint::PixelFormat::Indexed8
                                  : paint::PixelFormat::Rgb32;
        grid.SetMotif(seeds::pattern(9, 7, fmt), b);
        word |= toolstate::kMotif;
      }
      if (n % 5 == 2) word |= toolstate::kColourCopies;
      if (n % 4 == 3) word &= ~toolstate::kLatticeShown;
      std::vector<std::uint8_t> file;
      grid.Store(file);
      PutLE32(file, word);
      sink.add(
          "lattice" + std::to_string(int(t)) + "-group" + std::to_string(group) + "-" + std::to_string(n++) + ".kmt",
          file);
    }
  }
  // A new document as the program starts it.
  CGrid fresh;
  std::vector<std::uint8_t> file;
  fresh.Store(file);
  PutLE32(file, toolstate::kNewDocument);
  sink.add("new.kmt", file);
}
