/*
 * Maps the tool-state word's lattice and mode bits to lattice types and edit modes, and finds each
 * lattice type's editing table. The table list comes from the KALMETRA_LATTICE_TYPES list,
 * searched in that order. Defaults, mode buttons and reset cells are all read through
 * latticeEditing, so a type code with no row falls back or gives nullopt.
 */
#include "kalmetra/ui/core/state.h"

#include "kalmetra/ui/core/lattice_editing.h"

namespace kalmetra {
namespace toolstate {

std::uint32_t latticeBit(LatticeType t) { return latticeDefaults(t).bit; }

// Sets the type's bit, then its mask clears the other lattice bits. For the quadrilateral, word
// 0x0A gives (0x0A | 0x10) & 0x7D7 = 0x12.
std::uint32_t applyLattice(std::uint32_t word, LatticeType t) {
  const auto& d = latticeDefaults(t);
  return (word | d.bit) & d.andMask;
}

std::uint32_t modeBit(int mode) {
  constexpr std::uint32_t bits[] = {kFreeMove, kZoom, kSkewSides, kSkewDiagonals, kRotate};
  // Indexes 0 to 4 are free move, zoom, skew sides, skew diagonals and rotate; anything else gives
  // 0.
  return mode >= 0 && mode < 5 ? bits[mode] : 0;
}

std::uint32_t applyMode(std::uint32_t word, int mode) {
  const std::uint32_t bit = modeBit(mode);
  // 0x3F keeps the three state bits and the lattice bits and drops every other mode bit. Example:
  // 0x52 with mode 1 gives 0xD2 & 0xBF = 0x92. With mode −1 the bit is 0, so all mode bits are
  // cleared.
  return (word | bit) & (0x3Fu | bit);
}

std::optional<int> modeFromWord(std::uint32_t word) {
  for (int m = 0; m < 5; ++m)
    if (word & modeBit(m)) return m;
  return std::nullopt;
}

}  // namespace toolstate

// Returns the command's index in kModeCommands, which is the mode number used by modeBit.
int modeOfCommand(int command) {
  for (int i = 0; i < 5; ++i)
    if (kModeCommands[std::size_t(i)] == command) return i;
  return -1;
}

// The lattice types in the editor, each row defined in the type's own file.
#define KALMETRA_DECLARE_EDITING(Name, ...) const LatticeEditing& Name##Editing();
// Declares each lattice type's Editing accessor, which its own file defines.
KALMETRA_LATTICE_TYPES(KALMETRA_DECLARE_EDITING)
#undef KALMETRA_DECLARE_EDITING

const LatticeEditing* latticeEditing(int type) {
#define KALMETRA_EDITING_ROW(Name, ...) &Name##Editing(),
  // Built once, in list order, so the first row whose type matches wins.
  static const LatticeEditing* const rows[] = {KALMETRA_LATTICE_TYPES(KALMETRA_EDITING_ROW)};
#undef KALMETRA_EDITING_ROW
  for (const LatticeEditing* e : rows)
    if (e->defaults.type == type) return e;
  return nullptr;
}

const LatticeDefaults& latticeDefaults(LatticeType t) {
  const LatticeEditing* e = latticeEditing(t);
  return e ? e->defaults : latticeEditing(kQuad)->defaults;  // the quadrilateral's for a code no lattice has
}

std::optional<ModeButtons> modeButtons(LatticeType panel, int group) {
  const LatticeEditing* e = latticeEditing(panel);
  return e ? e->modeButtons(group) : std::nullopt;
}

ModeState applyModeButtons(const ModeButtons& b, ModeState s) {
  // Only free move is changed: when the buttons ask for zoom, mode becomes 1 with the zoom bit set
  // and the free-move bit cleared. Otherwise s returns unchanged.
  if (b.toZoom && s.mode == 0) {
    s.mode = 1;
    s.word = (s.word | toolstate::kZoom) & ~toolstate::kFreeMove;
  }
  return s;
}

// Tries the applied group first and then the group, reshaping the lattice's default cell with
// itself as both model and work. The first result that cellFits accepts is returned. Three-point
// kinds get P3 = P1 + P2 − P0 before the test. A type with no kind or no cellFits gives nullopt.
std::optional<Cell> defaultCellFor(const LatticeSettings& stored) {
  const LatticeKind* kind = latticeKind(stored.type);
  if (!kind || !kind->cellFits) return std::nullopt;
  const Cell& def = latticeDefaults(stored.type).cell;
  for (int group : {stored.appliedGroup, stored.group}) {
    Cell c = reshapeCell(stored.type, group, stored.enableMask, def, def);
    if (kind->cellPoints == 3) c[3] = c[1] + c[2] - c[0];
    if (kind->cellFits(stored.edgeOps, group, c)) return c;
  }
  return std::nullopt;
}

}  // namespace kalmetra
