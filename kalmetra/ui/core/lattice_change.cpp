#include "kalmetra/ui/core/lattice_change.h"

#include "kalmetra/ui/core/lattice_editing.h"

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
  const LatticeEditing& edit = *latticeEditing(t);
  const LatticeDefaults& def = edit.defaults;
  const LatticeKind& kind = *latticeKind(t);
  c.isSwitch = g.type != t;
  TickSet ticks = panelTicks;
  if (c.isSwitch) {
    ticks = def.enableMask;
    g.enableMask = def.enableMask;
    s.generators = def.generators;
    g.group = g.appliedGroup = def.group;
    c.reload = PanelReload{def.enableMask, def.enableMask, groupName(def.group), !edit.shapeGroups.empty(), 0};
    followGroup(c, t);
    g.dirty = true;
    // the default cell's points the lattice uses, in the working cell and the grid's
    for (int k = 0; k < kind.cellPoints; ++k)
      s.work[std::size_t(k)] = g.cell[std::size_t(k)] = def.cell[std::size_t(k)];
  } else {
    g.enableMask = panelTicks;
  }
  const auto ops = edgeOperations(t, ticks);
  for (int e = 0; e < panelLayout(t).edges; ++e) g.edgeOps[std::size_t(e)] = ops[std::size_t(e)];
  g.type = t;
  edit.takeWork(g, s.work);
  // A lattice with a cell test (the triangle's) is applied only with a cell that can belong to it:
  // the working cell may be one dragged on the old lattice after the ticks were changed, so it is
  // shaped for the ticked group once more; ticks that name no group and do not fit the cell leave
  // the lattice as it was.
  if (kind.cellFits && !kind.cellFits(g.edgeOps, g.group, g.cell)) {
    if (countTicks(ticks) == panelLayout(t).fullCount()) {
      s.work = reshapeCell(t, g.group, ticks, now.grid.cell, s.work);
      edit.takeWork(g, s.work);
    }
    if (!kind.cellFits(g.edgeOps, g.group, g.cell)) {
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
  } else if (kind.cellFits && !c.isSwitch) {
    // the mode buttons follow the ticked group here too, or free move would reshape a cell whose
    // group allows no free move
    followGroup(c, t);
  }
  return c;
}

}  // namespace kalmetra
