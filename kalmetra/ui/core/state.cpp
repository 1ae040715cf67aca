#include "kalmetra/ui/core/state.h"

#include <cmath>

namespace kalmetra {
namespace toolstate {

std::uint32_t latticeBit(LatticeType t) { return latticeDefaults(t).bit; }

std::uint32_t applyLattice(std::uint32_t word, LatticeType t) {
  const auto& d = latticeDefaults(t);
  return (word | d.bit) & d.andMask;
}

std::uint32_t modeBit(int mode) {
  constexpr std::uint32_t bits[] = {kFreeMove, kZoom, kSkewSides, kSkewDiagonals, kRotate};
  return mode >= 0 && mode < 5 ? bits[mode] : 0;
}

std::uint32_t applyMode(std::uint32_t word, int mode) {
  const std::uint32_t bit = modeBit(mode);
  return (word | bit) & (0x3Fu | bit);
}

std::optional<int> modeFromWord(std::uint32_t word) {
  for (int m = 0; m < 5; ++m)
    if (word & modeBit(m)) return m;
  return std::nullopt;
}

}  // namespace toolstate

int modeOfCommand(int command) {
  for (int i = 0; i < 5; ++i)
    if (kModeCommands[std::size_t(i)] == command) return i;
  return -1;
}

const LatticeDefaults& latticeDefaults(LatticeType t) {
  static const LatticeDefaults defaults[] = {
      {kTriangle, kCmdTriangleLattice, 0xE00, 3, 14, Cell{{{10, 90}, {90, 90}, {50, 90 - 40 * std::sqrt(3.0)}, {0, 0}}},
       true, toolstate::kTriangleBit, 0x7CF},
      {kQuad, kCmdQuadLattice, 15, 4, 1, Cell{{{10, 10}, {70, 20}, {20, 70}, {80, 80}}}, false, toolstate::kQuadBit,
       0x7D7},
      {kHexagon, kCmdHexagonLattice, 7, 3, 23, Cell{{{20, 30}, {50, 10}, {110, 10}, {140, 60}}}, false,
       toolstate::kHexagonBit, 0x7E7},
  };
  for (const LatticeDefaults& d : defaults)
    if (d.type == t) return d;
  return defaults[1];  // the quadrilateral's for a code no lattice has
}

std::optional<ModeButtons> modeButtons(LatticeType panel, int group) {
  constexpr int off = kCmdModeOff;
  const std::array<int, 5> all = kModeCommands;
  const std::array<int, 5> zoomRotate{off, kCmdZoom, off, off, kCmdRotate};
  const std::array<int, 5> moveZoomRotate{kCmdFreeMove, kCmdZoom, off, off, kCmdRotate};
  switch (panel) {
    case kQuad:
      if (group == 1 || group == 2) return ModeButtons{all, false, false};
      if (group >= 3 && group <= 10) return ModeButtons{zoomRotate, false, true};
      if (group == 13) return ModeButtons{zoomRotate, true, true};
      return std::nullopt;
    case kTriangle:
      if (group == 18 || group == 19) return ModeButtons{moveZoomRotate, std::nullopt, false};
      if (group == 11 || group == 12 || (group >= 14 && group <= 17) || group == 20 || group == 21)
        return ModeButtons{zoomRotate, std::nullopt, true};
      return std::nullopt;
    case kHexagon:
      if (group == 22) return ModeButtons{zoomRotate, std::nullopt, true};
      if (group == 23 || group == 24) return ModeButtons{moveZoomRotate, std::nullopt, false};
      return std::nullopt;
    default: return std::nullopt;
  }
}

ModeState applyModeButtons(const ModeButtons& b, ModeState s) {
  if (b.toZoom && s.mode == 0) {
    s.mode = 1;
    s.word = (s.word | toolstate::kZoom) & ~toolstate::kFreeMove;
  }
  return s;
}

std::optional<Cell> defaultCellFor(const LatticeSettings& stored) {
  if (stored.type != kTriangle) return std::nullopt;
  const Cell& def = latticeDefaults(kTriangle).cell;
  for (int group : {stored.appliedGroup, stored.group}) {
    Cell c = reshapeCell(kTriangle, group, stored.enableMask, def, def);
    c[3] = c[1] + c[2] - c[0];
    if (triangleCellFits(stored.edgeOps, group, c)) return c;
  }
  return std::nullopt;
}

}  // namespace kalmetra
