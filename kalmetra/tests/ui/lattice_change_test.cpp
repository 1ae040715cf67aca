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
        if (t == kQuad) EXPECT_EQ(n.altQuadLayout, g == 13) << what;
        EXPECT_EQ(latticeBits(c.next.toolState), 1) << what;
        EXPECT_TRUE(c.next.toolState & latticeDefaults(t).bit);
        EXPECT_EQ(c.next.toolState & 0x1000u, 0u);
        EXPECT_EQ(modeBits(c.next.toolState), 1) << what;
        if (src == LatticeSource::Button) {
          // the button alone applies no group and leaves the copies and the mode bar alone
          EXPECT_EQ(n.appliedGroup, now.grid.appliedGroup) << what;
          EXPECT_FALSE(n.dirty);
          EXPECT_FALSE(c.modeCommands);
          EXPECT_EQ(c.next.editMode, 0);
          continue;
        }
        EXPECT_EQ(n.appliedGroup, g) << what;
        EXPECT_TRUE(n.dirty);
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
