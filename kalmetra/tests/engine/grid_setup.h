#pragma once
// Setting a grid up for a test through its own operation: the grid's lattice with a few changes.
#include "kalmetra/grid.h"

namespace kalmetra {

template <class Change>
void ChangeLattice(CGrid& g, Change change) {
  LatticeSettings s = g.Lattice();
  change(s);
  g.ApplyLattice(s);
}

}  // namespace kalmetra
