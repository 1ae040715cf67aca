#include "kalmetra/ui/core/lattice_change.h"

#include "kalmetra/ui/core/state.h"
#include "kalmetra/ui/core/symmetry.h"

namespace kalmetra {
void followGroup(LatticeChange& c, LatticeType t) {
  EditorState& s = c.next;
  const auto b = modeButtons(t, s.grid.group);
  if (!b) return;
  c.modeCommands = b->commands;
  if (b->altQuadLayout) s.grid.altQuadLayout = *b->altQuadLayout;
  const ModeState m = applyModeButtons(*b, {s.editMode, s.toolState});
  if (m.mode != s.editMode) c.toZoom = true;
  s.editMode = m.mode;
  s.toolState = m.word;
}

LatticeChange latticeChange(const EditorState& now, LatticeType t, TickSet panelTicks, LatticeSource source) {
  LatticeChange c;
  c.next = now;
  EditorState& s = c.next;
  LatticeSettings& g = s.grid;
  if (source == LatticeSource::Update) g.dirty = true;
  const LatticeDefaults& def = latticeDefaults(t);
  c.isSwitch = g.type != t;
  TickSet ticks = panelTicks;
  if (c.isSwitch) {
    ticks = def.enableMask;
    g.enableMask = def.enableMask;
    s.generators = def.generators;
    g.group = g.appliedGroup = def.group;
    c.reload = PanelReload{def.enableMask, def.enableMask, groupName(def.group), t == kTriangle, 0};
    followGroup(c, t);
    g.dirty = true;
    for (int k = 0; k < (def.keepsP3 ? 3 : 4); ++k) s.work[std::size_t(k)] = def.cell[std::size_t(k)];
    if (t == kQuad) g.cell = def.cell;
  } else {
    g.enableMask = panelTicks;
  }
  const auto ops = edgeOperations(t, ticks);
  for (int e = 0; e < panelLayout(t).edges; ++e) g.edgeOps[std::size_t(e)] = ops[std::size_t(e)];
  g.type = t;
  auto copyWork = [&](int n) {
    for (int k = 0; k < n; ++k) g.cell[std::size_t(k)] = s.work[std::size_t(k)];
  };
  const int group = g.group;
  if (t == kTriangle) {
    copyWork(3);
  } else if (t == kHexagon) {
    copyWork(4);
  } else if (group == 1 || group == 2) {
    g.altQuadLayout = false;
  } else if (group >= 3 && group <= 10) {
    g.altQuadLayout = false;
    copyWork(4);
  } else if (group == 13) {
    g.altQuadLayout = true;
    copyWork(4);
  }
  // A triangle lattice is applied only with a cell that can belong to it: the working cell may be
  // one dragged on the old lattice after the ticks were changed, so it is shaped for the ticked
  // group once more; ticks that name no group and do not fit the cell leave the lattice as it was.
  if (t == kTriangle && !triangleCellFits(g.edgeOps, g.group, g.cell)) {
    if (countTicks(ticks) == panelLayout(t).fullCount()) {
      s.work = reshapeCell(t, g.group, ticks, now.grid.cell, s.work);
      copyWork(3);
    }
    if (!triangleCellFits(g.edgeOps, g.group, g.cell)) {
      const bool dirty = g.dirty;
      g = now.grid;
      g.dirty = dirty;
      s.work = now.work;
      s.toolState = toolstate::applyLattice(s.toolState, t);
      return c;
    }
  }
  s.toolState = toolstate::applyLattice(s.toolState, t);
  if (source == LatticeSource::Update) {
    g.appliedGroup = g.group;
    followGroup(c, t);
  } else if (t == kTriangle && !c.isSwitch) {
    // the mode buttons follow the ticked group here too, or free move would reshape a cell whose
    // group allows no free move
    followGroup(c, t);
  }
  return c;
}

}  // namespace kalmetra
