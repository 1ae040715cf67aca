/*
 * Builds a tick set from one operation per edge, and looks up a lattice type's rules, using the
 * quadrilateral's for unknown types.
 */
#include "lattice_rules.h"

namespace kalmetra {

TickSet combo(const PanelLayout& l, std::initializer_list<Op> ops) {
  TickSet s = 0;
  int e = 0;
  for (Op op : ops) s |= TickSet(1) << l.bit(op, e++);
  return s;
}

const LatticeRules& latticeRules(int type) {
  const LatticeKind* k = latticeKind(type);
  return k ? k->rules : latticeKind(kQuad)->rules;
}

}  // namespace kalmetra
