#pragma once
// The cells the symmetry panels offer: every allowed combination of lattice, group and edge
// operations, and the model cell as the panels' classification shapes it for the group.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "kalmetra/grid.h"

namespace panel_cells {

using P = paint::PointD;
constexpr double kPi = std::numbers::pi;

// The panels' turn: (x cos t - y sin t, x sin t + y cos t), degrees.
inline P Turn(P v, double deg) {
  const double t = deg * kPi / 180;
  return {v.x * std::cos(t) - v.y * std::sin(t), v.x * std::sin(t) + v.y * std::cos(t)};
}

struct Combination {
  std::string name;
  int lattice, group, ops[4];
  int shape;              // triangle panel's shape radio for M M M
  int rotation;           // order of the group's largest rotation
  bool mirrored = false;  // the model cell drawn the other way round (clockwise on screen)
};

inline void PrintTo(const Combination& c, std::ostream* os) { *os << c.name; }

// The 51 allowed combinations: 20 on the triangle panel (M M M counted once, drawn in all three
// shapes), 26 on the quadrilateral panel, 5 on the hexagon panel.
inline std::vector<Combination> AllCombinations() {
  std::vector<Combination> all;
  // Triangle rows: H 1, R3 2, R4 3, M 4.
  const int H = 1, R3 = 2, R4 = 3, M = 4;
  all.push_back({"p3ml MMM", 1, 14, {M, M, M, 0}, 0, 3});
  all.push_back({"p4m MMM", 1, 11, {M, M, M, 0}, 1, 4});
  all.push_back({"p6m MMM", 1, 17, {M, M, M, 0}, 2, 6});
  all.push_back({"p2 HHH", 1, 19, {H, H, H, 0}, 0, 2});
  struct Odd {
    const char* name;
    int odd, rest, group, rotation;
  } odd[] = {{"pmg", M, H, 18, 2}, {"cmm", H, M, 21, 2},  {"p3lm", M, R3, 15, 3},
             {"p6", H, R3, 16, 6}, {"p4g", M, R4, 12, 4}, {"p4", H, R4, 20, 4}};
  for (const auto& o : odd)
    for (int x = 0; x < 3; ++x) {
      Combination c{
          std::string(o.name) + " odd " + char('a' + x), 1, o.group, {o.rest, o.rest, o.rest, 0}, 0, o.rotation};
      c.ops[x] = o.odd;
      all.push_back(c);
    }
  // Quadrilateral rows: T 1, H 2, R3 3, R4 4, M 5, G 6.
  struct Quad {
    const char* ops;
    int group, rotation;
  } quads[] = {{"TTTT", 1, 1},  {"HTHT", 2, 2}, {"THTH", 2, 2}, {"MTMT", 3, 1}, {"TMTM", 3, 1}, {"MHMH", 7, 2},
               {"HMHM", 7, 2},  {"GTGT", 4, 1}, {"TGTG", 4, 1}, {"HHHH", 2, 2}, {"GHGH", 8, 2}, {"HGHG", 8, 2},
               {"GMGM", 5, 1},  {"MGMG", 5, 1}, {"MMMM", 6, 2}, {"HTMT", 7, 2}, {"MTHT", 7, 2}, {"THTM", 7, 2},
               {"TMTH", 7, 2},  {"GGGG", 8, 2}, {"HMMM", 9, 2}, {"MHMM", 9, 2}, {"MMHM", 9, 2}, {"MMMH", 9, 2},
               {"4444", 10, 4}, {"3333", 13, 3}};
  for (const auto& q : quads) {
    Combination c{std::string("quad ") + q.ops, 2, q.group, {}, 0, q.rotation};
    for (int j = 0; j < 4; ++j) {
      switch (q.ops[j]) {
        case 'T': c.ops[j] = 1; break;
        case 'H': c.ops[j] = 2; break;
        case '3': c.ops[j] = 3; break;
        case '4': c.ops[j] = 4; break;
        case 'M': c.ops[j] = 5; break;
        default: c.ops[j] = 6; break;
      }
    }
    all.push_back(c);
  }
  all.push_back({"hex p1 TTT", 3, 23, {1, 1, 1, 0}, 0, 1});
  all.push_back({"hex p3 R3R3R3", 3, 22, {3, 3, 3, 0}, 0, 3});
  all.push_back({"hex p2 THH", 3, 24, {1, 2, 2, 0}, 0, 2});
  all.push_back({"hex p2 HTH", 3, 24, {2, 1, 2, 0}, 0, 2});
  all.push_back({"hex p2 HHT", 3, 24, {2, 2, 1, 0}, 0, 2});
  return all;
}

// The model cell as the panels' classification shapes it for the group, from the default cell of
// the lattice moved near the middle of the drawing area.
inline void ShapeModelCell(kalmetra::CGrid& g, const Combination& c) {
  kalmetra::LatticeSettings s = g.Lattice();
  kalmetra::Cell& W = s.cell;
  if (c.lattice == 1) {
    const double h = 40 * std::sqrt(3.0);
    P p0{200, 250}, p1{280, 250}, p2{240, 250 - h};
    W[0] = p0;
    W[1] = p1;
    W[2] = p2;
    const int ea = c.ops[0], eb = c.ops[1], ec = c.ops[2];
    auto threeCases = [&](double deg) {
      if (ea == 1 || ea == 4) {
        W[2] = p0 + Turn(p1 - p0, deg);
      } else if (eb == 1 || eb == 4) {
        W[2] = p1 + Turn(p0 - p1, deg);
      } else {
        W[0] = p0;
        W[2] = p2;
        W[1] = p2 + Turn(p0 - p2, deg);
      }
    };
    switch (c.group) {
      case 11:
      case 12:
      case 20: threeCases(-90); break;
      case 15:
      case 16: threeCases(-120); break;
      case 14: W[2] = p0 + Turn(p1 - p0, -60); break;
      case 17:
      case 21:
        if (ec == 1 || c.group == 17) W[2] = p0 + Turn((p1 - p0) * 0.5, -60);
        else if (eb == 1) {
          W[1] = p2 + Turn((p0 - p2) * 0.5, -60);
        } else {
          W[0] = p2 + Turn((p1 - p2) * 0.5, -60);
        }
        break;
      default: break;
    }
  } else if (c.lattice == 2) {
    const P p0{200, 200}, p1{270, 212}, p2{212, 270};
    W[0] = p0;
    W[1] = p1;
    W[2] = p2;
    W[3] = p1 + (p2 - p0);
    if (c.group >= 3 && c.group <= 9) {
      W[1] = {p1.x, p0.y};
      W[2] = {p0.x, p2.y};
      W[3] = {p1.x, p2.y};
    } else if (c.group == 10) {
      const double s = p1.x - p0.x;
      W[1] = {p1.x, p0.y};
      W[2] = {p0.x, p0.y + s};
      W[3] = {p1.x, p0.y + s};
    } else if (c.group == 13) {
      const P a = p0 + Turn(p1 - p0, 120), b = p0 + Turn(p1 - p0, -120);
      W[2] = a.y > b.y ? a : b;
      W[3] = W[2] + (p1 - p0);
    }
    s.altQuadLayout = c.group == 13;
  } else {
    const P p[4] = {{170, 210}, {200, 190}, {260, 190}, {290, 240}};
    for (int j = 0; j < 4; ++j) W[j] = p[j];
    if (c.group == 22) {
      W[0] = p[1] - Turn(p[2] - p[1], -60);
      W[3] = p[2] - Turn(p[1] - p[2], 60);
    }
  }
  // A cell edited into its mirror image runs clockwise: its turned copies must turn the other way.
  if (c.mirrored && c.lattice == 2) std::swap(W[1], W[2]);
  if (c.mirrored && c.lattice == 3)
    for (int j = 0; j < 4; ++j) W[j].x = 460 - W[j].x;
  g.ApplyLattice(s);
}

// The quadrilateral and hexagon combinations once more on mirrored model cells.
inline std::vector<Combination> MirroredCombinations() {
  std::vector<Combination> out;
  for (Combination c : AllCombinations())
    if (c.lattice != 1) {
      c.mirrored = true;
      c.name += " mirrored";
      out.push_back(c);
    }
  return out;
}

inline std::string CombinationTestName(const ::testing::TestParamInfo<Combination>& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n + "_" + std::to_string(info.index);
}

}  // namespace panel_cells
