#pragma once
// A lattice command as one pure step: from the editor's state, the lattice asked for and the ticks
// of its panel to everything that changes (the grid's lattice, the panel, the mode bar, the
// tool-state word). The view applies the result and shows it.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kalmetra/lattice.h"

namespace kalmetra {

// What a lattice command reads.
struct EditorState {
  LatticeSettings grid;  // the grid's lattice now
  Cell work{};           // the view's working cell
  int generators = 0;
  int editMode = 0;
  std::uint32_t toolState = 0;
};

// Where the command comes from: a lattice button, or the panel's "Aktualizuj mřížku" button, which
// also marks the copies dirty, records the group as applied and follows it with the mode buttons.
enum class LatticeSource { Button, Update };

// A panel reloaded with its lattice's defaults (a switch).
struct PanelReload {
  TickSet ticks = 0;
  TickSet enabled = 0;
  std::string_view groupName;
  bool shapeRadios = false;
  int shape = 0;
};

struct LatticeChange {
  bool isSwitch = false;
  EditorState next;
  std::optional<PanelReload> reload;
  std::optional<std::array<int, 5>> modeCommands;  // the mode bar's commands by position
  bool toZoom = false;                             // free move gave way to zoom
};

// Adds the mode buttons the panel of type t allows for the next grid's group (activation runs this
// alone).
void followGroup(LatticeChange& c, LatticeType t);

LatticeChange latticeChange(const EditorState& now, LatticeType t, TickSet panelTicks, LatticeSource source);

}  // namespace kalmetra
