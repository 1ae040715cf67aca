// Classification, check-box rules and reshaping of the symmetry panels.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "kalmetra/ui/core/symmetry.h"

using namespace kalmetra;

namespace {

// Any string other than the five listed, "G" included, falls through to Op::G, so a misspelt
// operation in a table below silently becomes a glide box.
Op parseOp(const std::string& s) {
  if (s == "T") return Op::T;
  if (s == "H") return Op::H;
  if (s == "R3") return Op::R3;
  if (s == "R4") return Op::R4;
  if (s == "M") return Op::M;
  return Op::G;
}

// "M T M T": the operations of edges a, b, c (, d).
TickSet ticks(LatticeType t, const std::string& combination) {
  // Each token takes the next edge in turn, so "M T M T" on the quadrilateral ticks M on edge a, T
  // on b, M on c and T on d; at most one box per edge can be ticked this way.
  std::istringstream in(combination);
  std::string op;
  TickSet s = 0;
  int edge = 0;
  while (in >> op) s |= TickSet(1) << panelLayout(t).bit(parseOp(op), edge++);
  return s;
}

// Named boxes: "Ma Hb R3c".
TickSet boxes(LatticeType t, const std::string& names) {
  std::istringstream in(names);
  std::string box;
  TickSet s = 0;
  while (in >> box) {
    // The last character is the edge letter counted from 'a', so "R3c" is the R3 box of edge 2 and
    // the rest of the token is the operation name.
    const int edge = box.back() - 'a';
    s |= TickSet(1) << panelLayout(t).bit(parseOp(box.substr(0, box.size() - 1)), edge);
  }
  return s;
}

// One offered combination: the ticks in edge order, the shape radio index passed to classify, and
// the group code that must result.
struct Case {
  LatticeType type;
  const char* combination;
  int shape;
  int code;
};

// M M M is listed once per shape (codes 14, 11, 17), so the 22 triangle rows hold 20 distinct
// combinations; the quadrilateral has 26 and the hexagon 5, which are the counts checked below.
const Case kAllowed[] = {
    {kTriangle, "M M M", 0, 14},   {kTriangle, "M M M", 1, 11},   {kTriangle, "M M M", 2, 17},
    {kTriangle, "H H H", 0, 19},   {kTriangle, "M H H", 0, 18},   {kTriangle, "H M H", 0, 18},
    {kTriangle, "H H M", 0, 18},   {kTriangle, "H M M", 0, 21},   {kTriangle, "M H M", 0, 21},
    {kTriangle, "M M H", 0, 21},   {kTriangle, "M R3 R3", 0, 15}, {kTriangle, "R3 M R3", 0, 15},
    {kTriangle, "R3 R3 M", 0, 15}, {kTriangle, "H R3 R3", 0, 16}, {kTriangle, "R3 H R3", 0, 16},
    {kTriangle, "R3 R3 H", 0, 16}, {kTriangle, "M R4 R4", 0, 12}, {kTriangle, "R4 M R4", 0, 12},
    {kTriangle, "R4 R4 M", 0, 12}, {kTriangle, "H R4 R4", 0, 20}, {kTriangle, "R4 H R4", 0, 20},
    {kTriangle, "R4 R4 H", 0, 20}, {kQuad, "T T T T", 0, 1},      {kQuad, "H T H T", 0, 2},
    {kQuad, "T H T H", 0, 2},      {kQuad, "M T M T", 0, 3},      {kQuad, "T M T M", 0, 3},
    {kQuad, "M H M H", 0, 7},      {kQuad, "H M H M", 0, 7},      {kQuad, "G T G T", 0, 4},
    {kQuad, "T G T G", 0, 4},      {kQuad, "H H H H", 0, 2},      {kQuad, "G H G H", 0, 8},
    {kQuad, "H G H G", 0, 8},      {kQuad, "G M G M", 0, 5},      {kQuad, "M G M G", 0, 5},
    {kQuad, "M M M M", 0, 6},      {kQuad, "H T M T", 0, 7},      {kQuad, "M T H T", 0, 7},
    {kQuad, "T H T M", 0, 7},      {kQuad, "T M T H", 0, 7},      {kQuad, "G G G G", 0, 8},
    {kQuad, "H M M M", 0, 9},      {kQuad, "M H M M", 0, 9},      {kQuad, "M M H M", 0, 9},
    {kQuad, "M M M H", 0, 9},      {kQuad, "R4 R4 R4 R4", 0, 10}, {kQuad, "R3 R3 R3 R3", 0, 13},
    {kHexagon, "T T T", 0, 23},    {kHexagon, "R3 R3 R3", 0, 22}, {kHexagon, "T H H", 0, 24},
    {kHexagon, "H T H", 0, 24},    {kHexagon, "H H T", 0, 24},
};

}  // namespace

TEST(Classification, EveryAllowedCombinationNamesItsGroup) {
  std::set<std::pair<int, TickSet>> listed;
  for (const Case& c : kAllowed) {
    const TickSet s = ticks(c.type, c.combination);
    listed.insert({c.type, s});
    // A matching rule must decide the group by itself, so three unrelated previous codes all have
    // to give the same result.
    for (int previous : {0, 7, 24}) {
      const Classification r = classify(c.type, s, c.shape, previous, {}, {});
      EXPECT_EQ(r.group, c.code) << c.combination << " shape " << c.shape;
      EXPECT_TRUE(r.complete);
      EXPECT_EQ(r.name, groupName(c.code));
    }
  }
  // the table above is exactly what each panel offers
  for (LatticeType t : {kTriangle, kQuad, kHexagon})
    for (TickSet s : allowedCombinations(t)) EXPECT_TRUE(listed.count({t, s})) << t << " " << s;
  EXPECT_EQ(allowedCombinations(kTriangle).size(), 20u);
  EXPECT_EQ(allowedCombinations(kQuad).size(), 26u);
  EXPECT_EQ(allowedCombinations(kHexagon).size(), 5u);
}

TEST(Classification, NoMatchKeepsThePreviousCodeAndIncompleteCountsClearTheName) {
  // no rule matches a lone translation on the hexagon, nor an empty triangle panel
  EXPECT_EQ(classifyGroup(kHexagon, boxes(kHexagon, "Ta"), 0, 22), 22);
  // With no ticks at all nothing matches, so the previous code 17 comes back unchanged.
  EXPECT_EQ(classifyGroup(kTriangle, 0, 0, 17), 17);
  // incomplete: the rules still run, but no name and disabled shape radios
  const Classification r = classify(kTriangle, boxes(kTriangle, "R4a Hb"), 0, 14, {}, {});
  // The two ticks already match the R4 rule and give code 12 with two generators, yet the missing
  // third edge keeps the result incomplete.
  EXPECT_EQ(r.group, 12);
  EXPECT_EQ(r.generators, 2);
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(r.name, "");
  EXPECT_FALSE(r.shapeRadiosEnabled);
  // five ticks on the quadrilateral panel: no name, the last matching rule's code
  const Classification five = classify(kQuad, boxes(kQuad, "Ta Tb Tc Td Ha"), 0, 9, {}, {});
  EXPECT_FALSE(five.complete);
  EXPECT_EQ(five.group, 1);
  // a lattice type outside 1..3 changes nothing
  const Classification none = classify(kNoLattice, 0xFFF, 0, 5, {}, {});
  EXPECT_EQ(none.group, 5);
  EXPECT_EQ(none.generators, 0);
}

TEST(Classification, LaterRulesOverrideAndRadiosFollowTheMirrorGroups) {
  // R4a Hb R4c also satisfies earlier rules, and the later p4 rule (code 20) wins.
  const Classification r = classify(kTriangle, boxes(kTriangle, "R4a Hb R4c"), 0, 1, {}, {});
  EXPECT_EQ(r.group, 20);
  EXPECT_EQ(r.name, "p4");
  EXPECT_FALSE(r.shapeRadiosEnabled);
  // Only the mirror combination M M M lets the shape radios choose among 14, 11 and 17; shape 1
  // selects 11, p4m.
  const Classification m = classify(kTriangle, boxes(kTriangle, "Ma Mb Mc"), 1, 1, {}, {});
  EXPECT_TRUE(m.shapeRadiosEnabled);
  EXPECT_EQ(m.name, "p4m");
  EXPECT_EQ(groupName(14), "p3ml");
  EXPECT_EQ(groupName(15), "p3lm");
  // A code with no group in the table names nothing.
  EXPECT_EQ(groupName(25), "");
}

namespace {

std::string enabledNames(LatticeType t, TickSet enabled) {
  const auto& l = panelLayout(t);
  // The array is indexed by the Op value, so its order has to follow the enum's order of
  // operations.
  const char* ops[] = {"T", "H", "R3", "R4", "M", "G"};
  std::set<std::string> names;
  for (int b = 0; b < l.boxes(); ++b)
    if ((enabled >> b) & 1u) names.insert(std::string(ops[int(l.opOfBit(b))]) + char('a' + l.edgeOfBit(b)));
  std::string out;
  // The std::set yields the names in string order, for example "Hb R3c Ta", so both sides of a
  // comparison come out in the same order.
  for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

// Normalises an expected list into that same order, so the Step tables may list boxes in any
// order.
std::string sorted(const std::string& names) {
  std::istringstream in(names);
  std::set<std::string> s;
  std::string n;
  while (in >> n) s.insert(n);
  std::string out;
  for (const auto& x : s) out += (out.empty() ? "" : " ") + x;
  return out;
}

struct Step {
  const char* ticked;
  const char* enabled;
};

}  // namespace

TEST(CheckBoxRules, WorkedSequences) {
  // Ticking all three translations enables only those three; each box removed re-enables more,
  // down to all nine boxes for an empty hexagon panel.
  const Step hexagon[] = {{"Ta Tb Tc", "Ta Tb Tc"}, {"Ta Tb", "Ta Tb Tc"},
                          {"Ta", "Ta Tb Tc Hb Hc"}, {"", "Ta Tb Tc Ha Hb Hc R3a R3b R3c"},
                          {"Hb", "Ta Tc Ha Hb Hc"}, {"Ta Hb", "Ta Hb Hc"}};
  for (const Step& s : hexagon)
    EXPECT_EQ(enabledNames(kHexagon, enabledBoxes(kHexagon, boxes(kHexagon, s.ticked))), sorted(s.enabled)) << s.ticked;
  const Step triangle[] = {{"Ma Mb Mc", "Ma Mb Mc"},
                           {"Ma Mb", "Ma Mb Mc Hc"},
                           {"Ma", "Ma Mb Mc Hb Hc R3b R3c R4b R4c"},
                           {"", "Ha Hb Hc R3a R3b R3c R4a R4b R4c Ma Mb Mc"},
                           {"Ha", "Ha Hb Hc Mb Mc R3b R3c R4b R4c"},
                           {"Ha R3b", "Ha R3b R3c"},
                           {"Ha R3b R3c", "Ha R3b R3c"}};
  for (const Step& s : triangle)
    EXPECT_EQ(enabledNames(kTriangle, enabledBoxes(kTriangle, boxes(kTriangle, s.ticked))), sorted(s.enabled))
        << s.ticked;
  const Step quad[] = {
      {"Tc", "Ta Tb Tc Td Hb Hd Mb Md Gb Gd"}, {"Ha Mb", "Ha Hc Mb Mc Md"}, {"Ha Mb Md", "Ha Hc Mb Mc Md"}};
  for (const Step& s : quad)
    EXPECT_EQ(enabledNames(kQuad, enabledBoxes(kQuad, boxes(kQuad, s.ticked))), sorted(s.enabled)) << s.ticked;
  // From "Ha Mb Md" the last free edge c can take M or H, giving cmm or pmg.
  EXPECT_EQ(classify(kQuad, boxes(kQuad, "Ha Mb Mc Md"), 0, 1, {}, {}).name, "cmm");
  EXPECT_EQ(classify(kQuad, boxes(kQuad, "Ha Mb Hc Md"), 0, 1, {}, {}).name, "pmg");
  EXPECT_EQ(classify(kTriangle, boxes(kTriangle, "Ha R3b R3c"), 0, 1, {}, {}).name, "p6");
}

// Clicking at random, the way the panel handlers apply the rule: a click on an enabled box toggles
// it, a disabled box does not react.
TEST(CheckBoxRules, RandomClickSequencesKeepThePanelConsistent) {
  // A fixed seed keeps the 4000 clicks per panel reproducible.
  std::mt19937 rng(12345);
  for (LatticeType t : {kTriangle, kQuad, kHexagon}) {
    const auto& l = panelLayout(t);
    const auto& combos = allowedCombinations(t);
    TickSet ticked = 0, enabled = enabledBoxes(t, 0);
    for (int click = 0; click < 4000; ++click) {
      const int b = int(rng() % unsigned(l.boxes()));
      // A disabled box ignores the click, exactly as the panel's handlers do.
      if (!((enabled >> b) & 1u)) continue;
      ticked ^= TickSet(1) << b;
      enabled = enabledBoxes(t, ticked);
      // Enabling is recomputed after every toggle, and must never leave a ticked box disabled.
      ASSERT_EQ(ticked & ~enabled, 0u) << "a ticked box was disabled";
      int perEdge[4] = {};
      for (int k = 0; k < l.boxes(); ++k) perEdge[l.edgeOfBit(k)] += (ticked >> k) & 1u;
      for (int e = 0; e < l.edges; ++e) ASSERT_LE(perEdge[e], 1);
      // Whatever is ticked must still be part of some offered combination, so every partial state
      // can be completed.
      const bool inCombo = std::any_of(combos.begin(), combos.end(), [&](TickSet c) { return (ticked & ~c) == 0; });
      ASSERT_TRUE(inCombo);
      const bool complete = classify(t, ticked, 0, 1, {}, {}).complete;
      const bool isCombo = std::find(combos.begin(), combos.end(), ticked) != combos.end();
      ASSERT_EQ(complete, isCombo) << "update button must be enabled exactly for a full combination";
      if (isCombo) {
        // A finished combination leaves no further box enabled.
        ASSERT_EQ(enabled, ticked);
      }
    }
  }
}

TEST(CheckBoxRules, EdgeOperationsComeFromTheRowOfEachColumn) {
  // The codes read off these lines are T 1, H 2, R4 4, M 5 and G 6; edges the panel lacks report
  // 0.
  EXPECT_EQ(edgeOperations(kQuad, boxes(kQuad, "Ga Tb Mc R4d")), (std::array<int, 4>{6, 1, 5, 4}));
  EXPECT_EQ(edgeOperations(kTriangle, boxes(kTriangle, "Ma Mb Mc")), (std::array<int, 4>{4, 4, 4, 0}));
  EXPECT_EQ(edgeOperations(kHexagon, boxes(kHexagon, "Ta Hb")), (std::array<int, 4>{1, 2, 0, 0}));
  // On the quadrilateral, G on edge d is bit 23; on the triangle, M on edge a is bit 9.
  EXPECT_EQ(panelLayout(kQuad).bit(Op::G, 3), 23);
  EXPECT_EQ(panelLayout(kTriangle).bit(Op::M, 0), 9);
}

namespace {
// Only the first n points are compared, each axis within tol, and a failure names the point as W0
// to W3.
void expectCell(const Cell& w, std::initializer_list<paint::PointD> expected, int n, double tol = 0.005) {
  int i = 0;
  for (auto p : expected) {
    if (i >= n) break;
    EXPECT_NEAR(w[std::size_t(i)].x, p.x, tol) << "W" << i;
    EXPECT_NEAR(w[std::size_t(i)].y, p.y, tol) << "W" << i;
    ++i;
  }
}
// A parallelogram: P3 is P1 + P2 - P0, that is 70 + 20 - 10 = 80 on both axes.
const Cell kQuadModel{{{10, 10}, {70, 20}, {20, 70}, {80, 80}}};
}  // namespace

TEST(Reshape, ValuesOfTheGroups) {
  const Cell hexModel{{{20, 30}, {50, 10}, {110, 10}, {140, 60}}};
  expectCell(reshapeCell(kHexagon, 22, 0, hexModel, {}), {{20, 61.96}, {50, 10}, {110, 10}, {140, 61.96}}, 4);
  expectCell(reshapeCell(kQuad, 13, 0, kQuadModel, {}), {{10, 10}, {70, 20}, {-28.66, 56.96}, {31.34, 66.96}}, 4);
  // Groups 3 to 10 all square the model into an axis-aligned square of side 60 at P0.
  for (int g = 3; g <= 10; ++g)
    expectCell(reshapeCell(kQuad, g, 0, kQuadModel, {}), {{10, 10}, {70, 10}, {10, 70}, {70, 70}}, 4, 1e-12);
  const Cell keep{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
  // For these groups the working cell passed in comes back unchanged, and the model is not used.
  for (int g : {1, 2, 11, 12}) EXPECT_EQ(reshapeCell(kQuad, g, 0, kQuadModel, keep), keep);

  // An equilateral triangle of side 80: its apex lies 40·√3 ≈ 69.28 above the base, at y ≈ 20.72;
  // its P3 is deliberately arbitrary.
  const Cell tri{{{10, 90}, {90, 90}, {50, 90 - 40 * std::sqrt(3.0)}, {99, 99}}};
  const Cell triWork{{{0, 0}, {0, 0}, {0, 0}, {5, 5}}};
  const Cell t15 = reshapeCell(kTriangle, 15, boxes(kTriangle, "Ha R3b Mc"), tri, triWork);
  expectCell(t15, {{40, 90}, {120, 90}, {0, 20.72}}, 3);
  // The working cell's P3 x of 5 survives, so the triangle reshapes write only the first three
  // points.
  EXPECT_EQ(t15[3].x, 5);  // W3 is never touched on the triangle panel
  // code 14: equilateral on P0P1
  expectCell(reshapeCell(kTriangle, 14, boxes(kTriangle, "Ma Mb Mc"), tri, triWork), {{10, 90}, {90, 90}, {50, 20.72}},
             3);
  // code 17: right triangle, right angle at the computed vertex
  const Cell t17 = reshapeCell(kTriangle, 17, boxes(kTriangle, "Ma Mb Mc"), tri, triWork);
  const double dx1 = t17[0].x - t17[2].x, dy1 = t17[0].y - t17[2].y, dx2 = t17[1].x - t17[2].x,
               dy2 = t17[1].y - t17[2].y;
  // A zero dot product between W0 - W2 and W1 - W2 puts the right angle at W2.
  EXPECT_NEAR(dx1 * dx2 + dy1 * dy2, 0, 1e-9);
  // code 20 with H on edge a: right isosceles with the right angle at P0
  const Cell t20 = reshapeCell(kTriangle, 20, boxes(kTriangle, "Ha R4b R4c"), tri, triWork);
  // The base P0P1 of length 80 stays, and W2 sits 80 straight above P0, making the right angle at
  // P0.
  expectCell(t20, {{10, 90}, {90, 90}, {10, 10}}, 3);
}

TEST(Reshape, ClassifyReshapesOnlyWhenComplete) {
  const Cell work{{{1, 1}, {2, 2}, {3, 3}, {4, 4}}};
  // Three of four edges ticked: the result is not reshaped and the working cell passed in comes
  // back as it was.
  const auto partial = classify(kQuad, boxes(kQuad, "Ma Tb Mc"), 0, 1, kQuadModel, work);
  EXPECT_FALSE(partial.reshaped);
  EXPECT_EQ(partial.work, work);
  // Adding Td completes M T M T, code 3, which reshapes the model into the same square as in the
  // test above.
  const auto full = classify(kQuad, boxes(kQuad, "Ma Tb Mc Td"), 0, 1, kQuadModel, work);
  EXPECT_TRUE(full.reshaped);
  expectCell(full.work, {{10, 10}, {70, 10}, {10, 70}, {70, 70}}, 4, 1e-12);
}
