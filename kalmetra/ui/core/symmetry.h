#pragma once
// The check boxes of the three symmetry panels, the combinations they may be ticked into, the
// enabling rule and the wallpaper-group classification. Toolkit-free: the panels feed it tick sets
// and apply what it returns.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kalmetra/lattice.h"

namespace kalmetra {

// The boxes to enable for the ticked set: the ticked ones and every box that, added to them, still
// lies inside an allowed combination.
TickSet enabledBoxes(LatticeType type, TickSet ticked);

// Group names by code 1..24; "" outside.
std::string_view groupName(int code);

// Group code from the ticks by the panel's ordered rule list: a later matching rule overrides an
// earlier one, and with no match the previous code stays. shape is the triangle panel's radio index.
int classifyGroup(LatticeType type, TickSet ticked, int shape, int previousGroup);

// The working cell reshaped for a group, from the grid's model cell (triangle: W0..W2 written; the
// triangle and hexagon shapes are then shifted into the non-negative quadrant). Codes that need no
// reshaping copy the previous working cell through (still shifted where the panel shifts).
Cell reshapeCell(LatticeType type, int group, TickSet ticked, const Cell& model, const Cell& work);

// Whether the panel of a type has the shape radios, and whether they are enabled for a group.
bool hasShapeRadios(LatticeType type);
bool shapeRadiosFor(LatticeType type, int group);

// Everything the classification decides for one call.
struct Classification {
  int generators = 0;               // ticked boxes
  int group = 0;                    // new group code
  bool complete = false;            // the count equals the panel's full count
  std::string_view name;            // shown in field 1040 ("" when incomplete)
  bool shapeRadiosEnabled = false;  // triangle panel only
  bool reshaped = false;            // work holds a new shape (the panel picture is repainted)
  Cell work{};
};
Classification classify(LatticeType type, TickSet ticked, int shape, int previousGroup, const Cell& model,
                        const Cell& work);

}  // namespace kalmetra
