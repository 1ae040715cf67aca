// A lattice command's change, for every combination the three panels offer: applied on the panel
// already shown, from the update button and from the lattice button, and as a switch.
#include <gtest/gtest.h>

#include <bit>

#include "kalmetra/ui/core/lattice_change.h"
#include "kalmetra/ui/core/state.h"
#include "kalmetra/ui/core/symmetry.h"

using namespace kalmetra;

namespace {

// A pattern on lattice t whose panel has just been ticked into `ticks` and classified.
EditorState ticked(LatticeType t, TickSet ticks) {
  const auto& d = latticeDefaults(t);
  EditorState s;
  s.grid.type = t;
  s.grid.cell = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
  s.grid.enableMask = d.enableMask;
  s.grid.group = classifyGroup(t, ticks, 0, d.group);
  s.grid.appliedGroup = d.group;
  s.grid.edgeOps = {9, 9, 9, 9};
  s.work = {{{11, 12}, {13, 14}, {15, 16}, {17, 18}}};
  // the classification shaped a triangle's working cell for its group
  if (t == kTriangle) s.work = reshapeCell(t, s.grid.group, ticks, {{{10, 90}, {90, 90}, {40, 30}, {7, 8}}}, s.work);
  s.generators = countTicks(ticks);
  s.editMode = 0;
  s.toolState = toolstate::kNewDocument | 0x1000;
  return s;
}

// The edge operations worked out from the layout: the 1-based row of the one ticked box per column.
std::array<int, 4> rowCodes(LatticeType t, TickSet ticks, std::array<int, 4> kept) {
  const auto& l = panelLayout(t);
  for (int e = 0; e < l.edges; ++e) {
    kept[std::size_t(e)] = 0;
    for (std::size_t r = 0; r < l.rows.size(); ++r)
      if ((ticks >> (int(r) * l.edges + e)) & 1u) kept[std::size_t(e)] = int(r) + 1;
  }
  return kept;
}

int modeBits(std::uint32_t w) { return std::popcount(w & 0x7C0u); }
int latticeBits(std::uint32_t w) { return std::popcount(w & 0x38u); }

}  // namespace

TEST(LatticeChange, EveryOfferedCombinationOnItsOwnPanel) {
  int combinations = 0;
  for (LatticeType t : {kTriangle, kQuad, kHexagon})
    for (TickSet combo : allowedCombinations(t)) {
      ++combinations;
      const EditorState now = ticked(t, combo);
      const int g = now.grid.group;
      const std::string what = std::to_string(t) + "/" + std::to_string(combo) + " group " + std::to_string(g);
      for (LatticeSource src : {LatticeSource::Button, LatticeSource::Update}) {
        const LatticeChange c = latticeChange(now, t, combo, src);
        const LatticeSettings& n = c.next.grid;
        EXPECT_FALSE(c.isSwitch) << what;
        EXPECT_FALSE(c.reload) << what;
        EXPECT_EQ(n.type, t);
        EXPECT_EQ(n.enableMask, combo) << what;
        EXPECT_EQ(n.edgeOps, rowCodes(t, combo, now.grid.edgeOps)) << what;
        EXPECT_EQ(n.group, g);
        // the working cell goes into the model cell: three corners of a triangle, a hexagon whole,
        // a quadrilateral only for the groups that reshape it
        Cell expected = now.grid.cell;
        const int copied = t == kTriangle ? 3 : t == kHexagon || (g >= 3 && g <= 10) || g == 13 ? 4 : 0;
        for (int k = 0; k < copied; ++k) expected[std::size_t(k)] = now.work[std::size_t(k)];
        EXPECT_EQ(n.cell, expected) << what;
        EXPECT_EQ(c.next.work, now.work);
        if (t == kQuad) {
          EXPECT_EQ(n.altQuadLayout, g == 13) << what;
        }
        EXPECT_EQ(latticeBits(c.next.toolState), 1) << what;
        EXPECT_TRUE(c.next.toolState & latticeDefaults(t).bit);
        EXPECT_EQ(c.next.toolState & 0x1000u, 0u);
        EXPECT_EQ(modeBits(c.next.toolState), 1) << what;
        if (src == LatticeSource::Button) {
          // the button alone applies no group and leaves the copies alone; the mode bar too, but on
          // the triangle panel, where it follows the ticks so that no free move spoils a fixed shape
          EXPECT_EQ(n.appliedGroup, now.grid.appliedGroup) << what;
          EXPECT_FALSE(n.dirty);
          if (t != kTriangle) {
            EXPECT_FALSE(c.modeCommands);
            EXPECT_EQ(c.next.editMode, 0);
            continue;
          }
        } else {
          EXPECT_EQ(n.appliedGroup, g) << what;
          EXPECT_TRUE(n.dirty);
        }
        const auto b = modeButtons(t, g);
        ASSERT_TRUE(b) << what;
        ASSERT_TRUE(c.modeCommands) << what;
        EXPECT_EQ(*c.modeCommands, b->commands) << what;
        // free move stays only where the group offers it; otherwise zoom takes over
        const bool moveOffered = b->commands[0] == kCmdFreeMove;
        EXPECT_EQ(c.next.editMode, moveOffered ? 0 : 1) << what;
        EXPECT_EQ(c.toZoom, !moveOffered) << what;
        EXPECT_EQ(*toolstate::modeFromWord(c.next.toolState), c.next.editMode) << what;
      }
    }
  EXPECT_EQ(combinations, 51);
}

TEST(LatticeChange, ASwitchLoadsTheDefaultsWhateverTheOldPanelShowed) {
  for (LatticeType from : {kTriangle, kQuad, kHexagon})
    for (TickSet combo : allowedCombinations(from))
      for (LatticeType t : {kTriangle, kQuad, kHexagon}) {
        if (t == from) continue;
        const EditorState now = ticked(from, combo);
        const auto& d = latticeDefaults(t);
        const LatticeChange c = latticeChange(now, t, combo, LatticeSource::Button);
        const LatticeSettings& n = c.next.grid;
        ASSERT_TRUE(c.isSwitch);
        ASSERT_TRUE(c.reload);
        EXPECT_EQ(c.reload->ticks, d.enableMask);
        EXPECT_EQ(c.reload->enabled, d.enableMask);
        EXPECT_EQ(c.reload->groupName, groupName(d.group));
        EXPECT_EQ(c.reload->shapeRadios, t == kTriangle);
        EXPECT_EQ(c.reload->shape, 0);
        EXPECT_EQ(n.type, t);
        EXPECT_EQ(n.enableMask, d.enableMask);
        EXPECT_EQ(n.edgeOps, rowCodes(t, d.enableMask, now.grid.edgeOps));
        EXPECT_EQ(n.group, d.group);
        EXPECT_EQ(n.appliedGroup, d.group);
        EXPECT_TRUE(n.dirty);
        EXPECT_EQ(c.next.generators, d.generators);
        // the default cell, with a triangle's P3 kept from before
        Cell cell = d.cell;
        if (t == kTriangle) cell[3] = now.grid.cell[3];
        EXPECT_EQ(n.cell, cell);
        Cell work = d.cell;
        if (t == kTriangle) work[3] = now.work[3];
        EXPECT_EQ(c.next.work, work);
        ASSERT_TRUE(c.modeCommands);
        EXPECT_EQ(*c.modeCommands, modeButtons(t, d.group)->commands);
        EXPECT_EQ(latticeBits(c.next.toolState), 1);
        EXPECT_EQ(modeBits(c.next.toolState), 1);
        EXPECT_EQ(*toolstate::modeFromWord(c.next.toolState), c.next.editMode);
      }
}

TEST(LatticeChange, ATriangleLatticeIsAppliedOnlyWithACellThatCanBelongToIt) {
  // "pmg" applied to a free-moved cell; the ticks changed to "cmm" and then a vertex dragged on the
  // old lattice, so the working cell has no right angle between the new mirrors.
  const auto& l = panelLayout(kTriangle);
  const auto bit = [&](Op op, int e) { return TickSet(1) << l.bit(op, e); };
  EditorState now;
  now.grid.type = kTriangle;
  now.grid.cell = {{{10, 10}, {70, 20}, {20, 70}, {80, 80}}};
  now.grid.enableMask = bit(Op::M, 0) | bit(Op::H, 1) | bit(Op::H, 2);
  now.grid.edgeOps = {4, 1, 1, 1};
  now.grid.group = now.grid.appliedGroup = 18;
  now.work = {{{15, 12}, {75, 25}, {22, 80}, {80, 80}}};
  now.toolState = toolstate::kNewDocument;
  const TickSet cmm = bit(Op::M, 0) | bit(Op::M, 1) | bit(Op::H, 2);
  now.grid.group = classifyGroup(kTriangle, cmm, 0, 18);
  ASSERT_EQ(now.grid.group, 21);
  for (LatticeSource src : {LatticeSource::Update, LatticeSource::Button}) {
    const LatticeChange c = latticeChange(now, kTriangle, cmm, src);
    const LatticeSettings& n = c.next.grid;
    EXPECT_EQ(n.edgeOps, (std::array<int, 4>{4, 4, 1, 1}));
    // shaped from the model cell's side P0P1 as the classification shapes it (and shifted)
    EXPECT_TRUE(triangleCellFits(n.edgeOps, 21, n.cell));
    const paint::PointD side = n.cell[1] - n.cell[0], model = now.grid.cell[1] - now.grid.cell[0];
    EXPECT_NEAR(side.x, model.x, 1e-9);
    EXPECT_NEAR(side.y, model.y, 1e-9);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.next.work[std::size_t(k)], n.cell[std::size_t(k)]);
    EXPECT_EQ(modeButtons(kTriangle, 21)->commands, *c.modeCommands);
  }
  // two mirrors alone round a corner of no half turn's fraction: nothing is applied
  const LatticeChange c = latticeChange(now, kTriangle, bit(Op::M, 0) | bit(Op::M, 1), LatticeSource::Button);
  EXPECT_EQ(c.next.grid, now.grid);
  EXPECT_EQ(c.next.work, now.work);
  EXPECT_FALSE(c.modeCommands);
}
