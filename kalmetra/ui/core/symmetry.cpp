/*
 * Answers the symmetry panels by handing each question to the lattice type's editing table. When
 * no table exists for a type, the calls give the previous group, the working cell unchanged or
 * false. classify chains the count, the group, the name, the shape radios and the reshape for one
 * tick change.
 */
#include "kalmetra/ui/core/symmetry.h"

#include "kalmetra/ui/core/lattice_editing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>

namespace kalmetra {
// A box is enabled when the ticked set plus that box is a subset of some allowed combination, and
// boxes already ticked stay enabled. Example: ticked 0b001 with combinations {0b011, 0b100}
// enables box 1 (0b011 fits) but not box 2 (0b101 fits neither), giving 0b011.
TickSet enabledBoxes(LatticeType type, TickSet ticked) {
  const auto& l = panelLayout(type);
  TickSet enabled = ticked;
  for (int bitNo = 0; bitNo < l.boxes(); ++bitNo) {
    const TickSet with = ticked | (TickSet(1) << bitNo);
    for (TickSet comb : allowedCombinations(type))
      if ((with & ~comb) == 0) {
        enabled |= TickSet(1) << bitNo;
        break;
      }
  }
  return enabled;
}

// Codes 18 to 24 repeat earlier names: 18 is "pmg", 19 "p2", 20 "p4", 21 "cmm", 22 "p3", 23 "p1"
// and 24 "p2".
std::string_view groupName(int code) {
  static constexpr std::string_view names[] = {"p1",  "p2",  "pm",  "pg",  "cm",  "pmm",  "pmg",  "pgg",
                                               "cmm", "p4",  "p4m", "p4g", "p3",  "p3ml", "p3lm", "p6",
                                               "p6m", "pmg", "p2",  "p4",  "cmm", "p3",   "p1",   "p2"};
  return code >= 1 && code <= 24 ? names[code - 1] : std::string_view{};
}

int classifyGroup(LatticeType type, TickSet ticked, int shape, int previousGroup) {
  const LatticeEditing* e = latticeEditing(type);
  return e ? e->classify({panelLayout(type), ticked}, shape, previousGroup) : previousGroup;
}

Cell reshapeCell(LatticeType type, int group, TickSet ticked, const Cell& model, const Cell& work) {
  Cell w = work;
  if (const LatticeEditing* e = latticeEditing(type)) e->reshape(group, ticked, model, w);
  return w;
}

bool shapeRadiosFor(LatticeType type, int group) {
  const LatticeEditing* e = latticeEditing(type);
  return e && std::ranges::find(e->shapeGroups, group) != e->shapeGroups.end();
}

bool hasShapeRadios(LatticeType type) {
  const LatticeEditing* e = latticeEditing(type);
  return e && !e->shapeGroups.empty();
}

// A type with no lattice kind returns only the previous group and the given work. Otherwise the
// group is updated at every call. The name, shape radios and reshaped cell come only once every
// box is ticked: with 3 of 4 ticked the name stays empty and work is unchanged.
Classification classify(LatticeType type, TickSet ticked, int shape, int previousGroup, const Cell& model,
                        const Cell& work) {
  Classification r;
  r.work = work;
  if (!latticeKind(type)) {
    r.group = previousGroup;
    return r;
  }
  r.generators = countTicks(ticked);
  r.group = classifyGroup(type, ticked, shape, previousGroup);
  r.complete = r.generators == panelLayout(type).fullCount();
  if (!r.complete) return r;
  r.shapeRadiosEnabled = shapeRadiosFor(type, r.group);
  r.name = groupName(r.group);
  r.work = reshapeCell(type, r.group, ticked, model, work);
  r.reshaped = true;
  return r;
}

}  // namespace kalmetra
