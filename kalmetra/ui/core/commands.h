#pragma once
// The command identifiers of the lattice and mode toolbars, and the mode bar's order of them.
#include <array>

#include "kalmetra/lattice_types.h"

namespace kalmetra {

// Command identifiers of the lattice and mode toolbars.
enum Command : int {
  kCmdLoadMotif = 32771,
#define KALMETRA_TYPE_COMMAND(Name, code, command, ...) kCmd##Name##Lattice = command,
  KALMETRA_LATTICE_TYPES(KALMETRA_TYPE_COMMAND)
#undef KALMETRA_TYPE_COMMAND
      kCmdToggleLattice = 32775,
  kCmdFreeMove = 32776,
  kCmdZoom = 32777,
  kCmdSkewSides = 32778,
  kCmdRotate = 32779,
  kCmdSkewDiagonals = 32780,
  kCmdModeOff = 32781,  // no text, no handler: a mode button given it is greyed
  kCmdColourCopies = 32783,
  kCmdTransparentColour = 32784,
  kCmdExportImage = 32785,
};

// Mode toolbar: position i holds the command of mode kModeCommands[i].
constexpr std::array<int, 5> kModeCommands{kCmdFreeMove, kCmdZoom, kCmdSkewSides, kCmdSkewDiagonals, kCmdRotate};

}  // namespace kalmetra
