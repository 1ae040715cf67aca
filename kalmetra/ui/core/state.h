#pragma once
// The document's tool-state word, the lattice commands' defaults and the edit-mode buttons each
// group allows. Toolkit-free.
#include <array>
#include <cstdint>
#include <optional>

#include "kalmetra/ui/core/commands.h"
#include "kalmetra/ui/core/lattice_editing.h"
#include "kalmetra/ui/core/symmetry.h"

namespace kalmetra {

namespace toolstate {

constexpr std::uint32_t kMotif = 0x1, kLatticeShown = 0x2, kColourCopies = 0x4;
#define KALMETRA_TYPE_BIT(Name, code, command, bit, ...) constexpr std::uint32_t k##Name##Bit = bit;
KALMETRA_LATTICE_TYPES(KALMETRA_TYPE_BIT)
#undef KALMETRA_TYPE_BIT
constexpr std::uint32_t kFreeMove = 0x40, kZoom = 0x80, kSkewSides = 0x100, kSkewDiagonals = 0x200, kRotate = 0x400;
constexpr std::uint32_t kNewDocument = kLatticeShown | kQuadBit | kFreeMove;  // 82

// Clearing keeps only the eleven button bits, so it drops anything above 0x400.
constexpr std::uint32_t set(std::uint32_t word, std::uint32_t bits) { return word | bits; }
constexpr std::uint32_t clear(std::uint32_t word, std::uint32_t bits) { return word & (0x7FFu & ~bits); }

std::uint32_t latticeBit(LatticeType t);
std::uint32_t applyLattice(std::uint32_t word, LatticeType t);  // one lattice bit left
std::uint32_t modeBit(int mode);
std::uint32_t applyMode(std::uint32_t word, int mode);  // one mode bit left

// The toolbar buttons in the order activation checks them, with their bits.
struct ButtonBit {
  int command;
  std::uint32_t bit;
  bool modeBar;
};
#define KALMETRA_TYPE_BUTTON(Name, code, command, bit, ...) {command, bit, false},
// clang-format off
constexpr auto kButtons = std::to_array<ButtonBit>({
    {kCmdLoadMotif, kMotif, false},
    {kCmdToggleLattice, kLatticeShown, false},
    {kCmdColourCopies, kColourCopies, false},
    KALMETRA_LATTICE_TYPES(KALMETRA_TYPE_BUTTON)
    {kCmdFreeMove, kFreeMove, true},
    {kCmdZoom, kZoom, true},
    {kCmdSkewSides, kSkewSides, true},
    {kCmdSkewDiagonals, kSkewDiagonals, true},
    {kCmdRotate, kRotate, true},
});
// clang-format on
#undef KALMETRA_TYPE_BUTTON

// Edit mode from the word's mode bit (lowest set wins); nullopt when no mode bit is set.
std::optional<int> modeFromWord(std::uint32_t word);

}  // namespace toolstate

int modeOfCommand(int command);  // -1 for anything else

// What a lattice switch loads (LatticeDefaults) for type t.
const LatticeDefaults& latticeDefaults(LatticeType t);

// The cell a document's triangle cell that cannot be drawn is reset to: the lattice's default cell
// shaped for the stored applied group (else the group) as the classification shapes a working cell,
// P3 completing the parallelogram; nullopt when no such cell fits the stored edge operations.
std::optional<Cell> defaultCellFor(const LatticeSettings& stored);

// nullopt when the group is not one of the panel's own codes (nothing changes).
std::optional<ModeButtons> modeButtons(LatticeType panel, int group);

// Applies the table to the current mode and word: returns the new mode and word.
struct ModeState {
  int mode;
  std::uint32_t word;
};
ModeState applyModeButtons(const ModeButtons& b, ModeState s);

}  // namespace kalmetra
