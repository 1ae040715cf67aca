// Every combination the symmetry panels allow, built and drawn: each copy must land on its own cell,
// and the drawn pattern must repeat under its lattice translation and its group's rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <numbers>
#include <string>
#include <vector>
#include <cstdio>
#include <cstdlib>

#include "kalmetra/grid.h"

namespace {

using P = paint::PointD;
constexpr double kPi = std::numbers::pi;

P Add(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P Sub(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P Scale(P a, double k) { return {a.x * k, a.y * k}; }
// The panels' turn: (x cos t - y sin t, x sin t + y cos t), degrees.
P Turn(P v, double deg) {
  const double t = deg * kPi / 180;
  return {v.x * std::cos(t) - v.y * std::sin(t), v.x * std::sin(t) + v.y * std::cos(t)};
}

struct Combination {
  std::string name;
  int lattice, group, ops[4];
  int shape;     // triangle panel's shape radio for M M M
  int rotation;  // order of the group's largest rotation
  bool mirrored = false;  // the model cell drawn the other way round (clockwise on screen)
};

void PrintTo(const Combination& c, std::ostream* os) { *os << c.name; }

// The 51 allowed combinations: 20 on the triangle panel (M M M counted once, drawn in all three
// shapes), 26 on the quadrilateral panel, 5 on the hexagon panel.
std::vector<Combination> AllCombinations() {
  std::vector<Combination> all;
  // Triangle rows: H 1, R3 2, R4 3, M 4.
  const int H = 1, R3 = 2, R4 = 3, M = 4;
  all.push_back({"p3ml MMM", 1, 14, {M, M, M, 0}, 0, 3});
  all.push_back({"p4m MMM", 1, 11, {M, M, M, 0}, 1, 4});
  all.push_back({"p6m MMM", 1, 17, {M, M, M, 0}, 2, 6});
  all.push_back({"p2 HHH", 1, 19, {H, H, H, 0}, 0, 2});
  struct Odd { const char* name; int odd, rest, group, rotation; } odd[] = {
      {"pmg", M, H, 18, 2}, {"cmm", H, M, 21, 2}, {"p3lm", M, R3, 15, 3},
      {"p6", H, R3, 16, 6}, {"p4g", M, R4, 12, 4}, {"p4", H, R4, 20, 4}};
  for (const auto& o : odd)
    for (int x = 0; x < 3; ++x) {
      Combination c{std::string(o.name) + " odd " + char('a' + x), 1, o.group, {o.rest, o.rest, o.rest, 0}, 0,
                    o.rotation};
      c.ops[x] = o.odd;
      all.push_back(c);
    }
  // Quadrilateral rows: T 1, H 2, R3 3, R4 4, M 5, G 6.
  struct Quad { const char* ops; int group, rotation; } quads[] = {
      {"TTTT", 1, 1}, {"HTHT", 2, 2}, {"THTH", 2, 2}, {"MTMT", 3, 1}, {"TMTM", 3, 1}, {"MHMH", 7, 2},
      {"HMHM", 7, 2}, {"GTGT", 4, 1}, {"TGTG", 4, 1}, {"HHHH", 2, 2}, {"GHGH", 8, 2}, {"HGHG", 8, 2},
      {"GMGM", 5, 1}, {"MGMG", 5, 1}, {"MMMM", 6, 2}, {"HTMT", 7, 2}, {"MTHT", 7, 2}, {"THTM", 7, 2},
      {"TMTH", 7, 2}, {"GGGG", 8, 2}, {"HMMM", 9, 2}, {"MHMM", 9, 2}, {"MMHM", 9, 2}, {"MMMH", 9, 2},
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
void ShapeModelCell(CGrid& g, const Combination& c) {
  P* W = g.m_cellModel.pt;
  if (c.lattice == 1) {
    const double h = 40 * std::sqrt(3.0);
    P p0{200, 250}, p1{280, 250}, p2{240, 250 - h};
    W[0] = p0; W[1] = p1; W[2] = p2;
    const int ea = c.ops[0], eb = c.ops[1], ec = c.ops[2];
    auto threeCases = [&](double deg) {
      if (ea == 1 || ea == 4) { W[2] = Add(p0, Turn(Sub(p1, p0), deg)); }
      else if (eb == 1 || eb == 4) { W[2] = Add(p1, Turn(Sub(p0, p1), deg)); }
      else { W[0] = p0; W[2] = p2; W[1] = Add(p2, Turn(Sub(p0, p2), deg)); }
    };
    switch (c.group) {
      case 11: case 12: case 20: threeCases(-90); break;
      case 15: case 16: threeCases(-120); break;
      case 14: W[2] = Add(p0, Turn(Sub(p1, p0), -60)); break;
      case 17: case 21:
        if (ec == 1 || c.group == 17) W[2] = Add(p0, Turn(Scale(Sub(p1, p0), 0.5), -60));
        else if (eb == 1) { W[1] = Add(p2, Turn(Scale(Sub(p0, p2), 0.5), -60)); }
        else { W[0] = Add(p2, Turn(Scale(Sub(p1, p2), 0.5), -60)); }
        break;
      default: break;
    }
  } else if (c.lattice == 2) {
    const P p0{200, 200}, p1{270, 212}, p2{212, 270};
    W[0] = p0; W[1] = p1; W[2] = p2; W[3] = Add(p1, Sub(p2, p0));
    if (c.group >= 3 && c.group <= 9) {
      W[1] = {p1.x, p0.y}; W[2] = {p0.x, p2.y}; W[3] = {p1.x, p2.y};
    } else if (c.group == 10) {
      const double s = p1.x - p0.x;
      W[1] = {p1.x, p0.y}; W[2] = {p0.x, p0.y + s}; W[3] = {p1.x, p0.y + s};
    } else if (c.group == 13) {
      const P a = Add(p0, Turn(Sub(p1, p0), 120)), b = Add(p0, Turn(Sub(p1, p0), -120));
      W[2] = a.y > b.y ? a : b;
      W[3] = Add(W[2], Sub(p1, p0));
    }
    g.m_bAltQuadLayout = c.group == 13;
  } else {
    const P p[4] = {{170, 210}, {200, 190}, {260, 190}, {290, 240}};
    for (int j = 0; j < 4; ++j) W[j] = p[j];
    if (c.group == 22) {
      W[0] = Sub(p[1], Turn(Sub(p[2], p[1]), -60));
      W[3] = Sub(p[2], Turn(Sub(p[1], p[2]), 60));
    }
  }
  // A cell edited into its mirror image runs clockwise: its turned copies must turn the other way.
  if (c.mirrored && c.lattice == 2) std::swap(W[1], W[2]);
  if (c.mirrored && c.lattice == 3)
    for (int j = 0; j < 4; ++j) W[j].x = 460 - W[j].x;
}

// A motif without any symmetry: every pixel's colour tells where in the motif it lies.
paint::Bitmap Asymmetric(int w, int h) {
  paint::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.setPixel(x, y, paint::rgb(std::uint8_t(20 + 220 * x / (w - 1)), std::uint8_t(20 + 220 * y / (h - 1)),
                                  std::uint8_t((x < w / 3 && y < h / 2) ? 230 : 60)));
  return b;
}

constexpr paint::Color kBackground = paint::rgb(0, 0, 0);

struct Rendered {
  std::unique_ptr<CGrid> grid;
  paint::Bitmap picture;
};

Rendered Render(const Combination& c) {
  Rendered r{std::make_unique<CGrid>(), paint::Bitmap(640, 640)};
  CGrid& g = *r.grid;
  for (int j = 0; j < 4; ++j) g.m_nEdgeOp[j] = c.ops[j];
  ShapeModelCell(g, c);
  g.m_nLatticeType = c.lattice;
  g.m_nGroup = c.group;
  g.m_rcDraw = {0, 0, 640, 640};
  g.m_bShowLattice = false;
  g.m_bDirty = true;
  g.m_motif.SetMotif(Asymmetric(31, 23));
  r.picture.fill(kBackground);
  paint::DC dc(r.picture);
  g.Draw(dc, true, c.group);
  if (const char* dir = std::getenv("KALMETRA_DUMP")) {  // for looking at a pattern by eye
    std::string path = std::string(dir) + "/" + std::to_string(c.lattice) + "_" + std::to_string(c.group) + "_" +
                       std::to_string(c.ops[0]) + std::to_string(c.ops[1]) + std::to_string(c.ops[2]) + ".ppm";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fprintf(f, "P6 %d %d 255\n", r.picture.width(), r.picture.height());
      for (int y = 0; y < r.picture.height(); ++y)
        for (int x = 0; x < r.picture.width(); ++x) {
          const paint::Color p = r.picture.pixel(x, y);
          const unsigned char px[3] = {paint::red(p), paint::green(p), paint::blue(p)};
          std::fwrite(px, 1, 3, f);
        }
      std::fclose(f);
    }
  }
  return r;
}

bool Close(paint::Color a, paint::Color b) {
  return std::abs(paint::red(a) - paint::red(b)) <= 48 && std::abs(paint::green(a) - paint::green(b)) <= 48 &&
         std::abs(paint::blue(a) - paint::blue(b)) <= 48;
}

// Share of the pixels within `radius` of `centre` that differ from their image under the map.
template <class Map>
double Mismatch(const paint::Bitmap& pic, P centre, double radius, Map map) {
  int total = 0, bad = 0;
  for (int y = int(centre.y - radius); y <= int(centre.y + radius); ++y)
    for (int x = int(centre.x - radius); x <= int(centre.x + radius); ++x) {
      const P q{x + 0.5, y + 0.5};
      if (std::hypot(q.x - centre.x, q.y - centre.y) > radius) continue;
      const P m = map(q);
      // Every copy reaches a pixel or two beyond its cell, so along the seams the later copy wins and
      // the drawing order differs from place to place: a pixel matches when a pixel within three of
      // its image has its colour. A copy turned or mirrored the wrong way fails over its whole area.
      const paint::Color a = pic.pixel(x, y);
      const int mx = int(std::floor(m.x)), my = int(std::floor(m.y));
      if (a == paint::kInvalidColor || pic.pixel(mx, my) == paint::kInvalidColor) return 1.0;
      // The pattern stops short of the area's border: uncovered images say nothing.
      if (pic.pixel(mx, my) == kBackground) continue;
      ++total;
      bool match = false;
      for (int dy = -3; dy <= 3 && !match; ++dy)
        for (int dx = -3; dx <= 3 && !match; ++dx) match = Close(a, pic.pixel(mx + dx, my + dy));
      if (!match) ++bad;
    }
  return total ? double(bad) / total : 1.0;
}

std::vector<P> CellCorners(const CGrid& g, const CGridCell& c) {
  if (g.m_nLatticeType == LATTICE_TRIANGLE) return {c.pt[0], c.pt[1], c.pt[2]};
  if (g.m_nLatticeType == LATTICE_QUAD) return {c.pt[0], c.pt[1], c.pt[2], c.pt[3]};
  P a, b, d;
  CGrid::HexagonMotifBox(c.pt, a, b, d);
  return {a, b, d, Add(b, Sub(d, a))};
}

bool SameSet(std::vector<P> a, std::vector<P> b, double tol) {
  if (a.size() != b.size()) return false;
  for (const P& p : a) {
    bool found = false;
    for (const P& q : b) found |= std::hypot(p.x - q.x, p.y - q.y) < tol;
    if (!found) return false;
  }
  return true;
}

class AllowedCombinations : public ::testing::TestWithParam<Combination> {};

}  // namespace

TEST_P(AllowedCombinations, EveryCopyLandsOnItsCell) {
  const Combination& c = GetParam();
  Rendered r = Render(c);
  const CGrid& g = *r.grid;
  P a = g.m_cellModel.pt[0], b = g.m_cellModel.pt[1], d = g.m_cellModel.pt[2];
  if (c.lattice == 3) CGrid::HexagonMotifBox(g.m_cellModel.pt, a, b, d);
  const auto plan = CMotifBitmap::PlanVariants(a, b, d, c.group, c.ops[0], c.ops[1], c.ops[2]);
  std::size_t cells = 0;
  g.m_cells.forEachActive([&](CGridCell* cell) {
    ++cells;
    ASSERT_GE(cell->variant, 1) << c.name;
    ASSERT_LE(cell->variant, 12) << c.name;
    const VariantJob& job = plan[cell->variant - 1];
    ASSERT_TRUE(job.used) << c.name << " variant " << cell->variant;
    const auto t = job.target();
    // The copy's top-left is the corner of the warped parallelogram; it is drawn at the corner of
    // the cell's motif area.
    const std::vector<P> warped = c.lattice == 1 ? std::vector<P>{t[0], t[1], t[2]}
                                                  : std::vector<P>{t[0], t[1], t[2], Add(t[1], Sub(t[2], t[0]))};
    const std::vector<P> nominal{t[0], t[1], t[2], Add(t[1], Sub(t[2], t[0]))};
    std::vector<P> area = CellCorners(g, *cell);
    if (c.lattice == 1) area.push_back(Add(cell->pt[1], Sub(cell->pt[2], cell->pt[0])));
    auto minOf = [](const std::vector<P>& v) {
      P m = v[0];
      for (const P& p : v) m = {std::min(m.x, p.x), std::min(m.y, p.y)};
      return m;
    };
    const P shift = Sub(minOf(area), minOf(nominal));
    std::vector<P> placed;
    for (const P& p : warped) placed.push_back(Add(p, shift));
    EXPECT_TRUE(SameSet(placed, CellCorners(g, *cell), 1e-3))
        << c.name << ": variant " << cell->variant << " at " << cell->pt[0].x << "," << cell->pt[0].y;
  });
  EXPECT_GT(cells, 12u) << c.name;
}

TEST_P(AllowedCombinations, DrawnPatternRepeatsUnderItsTranslationAndRotation) {
  const Combination& c = GetParam();
  Rendered r = Render(c);
  const CGrid& g = *r.grid;
  const P middle{250, 250};
  const double radius = 55;
  // Translation: from the model cell to the nearest other cell showing the same copy.
  double best = 1e9;
  P shift{};
  g.m_cells.forEachActive([&](CGridCell* cell) {
    if (cell == &g.m_cellModel || cell->variant != 1) return;
    auto centroid = [&](const CGridCell& k) {
      const auto v = CellCorners(g, k);
      P sum{};
      for (const P& q : v) sum = Add(sum, q);
      return Scale(sum, 1.0 / v.size());
    };
    const P d = Sub(centroid(*cell), centroid(g.m_cellModel));
    if (std::hypot(d.x, d.y) < best && std::hypot(d.x, d.y) > 1) { best = std::hypot(d.x, d.y); shift = d; }
  });
  ASSERT_LT(best, 200) << c.name;
  // No gaps between the copies around the model cell.
  int holes = 0, seen = 0;
  for (int y = int(middle.y - radius); y < int(middle.y + radius); ++y)
    for (int x = int(middle.x - radius); x < int(middle.x + radius); ++x, ++seen) holes += r.picture.pixel(x, y) == kBackground;
  EXPECT_LT(holes, seen / 100) << c.name;
  EXPECT_LT(Mismatch(r.picture, middle, radius, [&](P q) { return Add(q, shift); }), 0.08) << c.name;

  if (c.rotation < 2) return;
  // Rotation: about some vertex, edge midpoint or centre of a cell near the middle.
  std::vector<P> centres;
  g.m_cells.forEachActive([&](CGridCell* cell) {
    const auto corners = CellCorners(g, *cell);
    // the outline in order round the cell, so that every edge's midpoint is a candidate
    std::vector<P> v = c.lattice == 1 ? std::vector<P>{cell->pt[0], cell->pt[1], cell->pt[2]}
                                      : std::vector<P>{corners[0], corners[1], corners[3], corners[2]};
    if (c.lattice == 3) v = {cell->pt[0], cell->pt[1], cell->pt[2], cell->pt[3],
                             Add(cell->pt[3], Sub(cell->pt[0], cell->pt[1])), Add(cell->pt[0], Sub(cell->pt[3], cell->pt[2]))};
    P sum{};
    for (std::size_t j = 0; j < v.size(); ++j) {
      centres.push_back(v[j]);
      centres.push_back(Scale(Add(v[j], v[(j + 1) % v.size()]), 0.5));
      sum = Add(sum, v[j]);
    }
    centres.push_back(Scale(sum, 1.0 / v.size()));
  });
  const double angle = 2 * kPi / c.rotation;
  double lowest = 1;
  for (const P& z : centres) {
    if (std::hypot(z.x - middle.x, z.y - middle.y) > 60) continue;
    const double m = Mismatch(r.picture, z, radius, [&](P q) {
      const P v = Sub(q, z);
      return Add(z, P{v.x * std::cos(angle) - v.y * std::sin(angle), v.x * std::sin(angle) + v.y * std::cos(angle)});
    });
    lowest = std::min(lowest, m);
  }
  EXPECT_LT(lowest, 0.08) << c.name << " under rotation by 360/" << c.rotation;
}

// Each ticked edge's own isometry, derived from the model cell alone (not from the engine's tables):
// a mirror in an M edge, a half-turn about an H edge's midpoint, for a G edge the glide that carries
// the cell across it (reflection in the edge's perpendicular bisector, then the step to the cell
// beyond), for a T edge the translation that carries the opposite edge onto it, for a rotation edge
// a turn by its angle about one of its ends. The drawn picture must be invariant under every one.
TEST_P(AllowedCombinations, EveryTickedEdgeIsASymmetryOfThePicture) {
  const Combination& c = GetParam();
  Rendered r = Render(c);
  const CGrid& g = *r.grid;
  const CGridCell& m = g.m_cellModel;
  struct Edge { P e1, e2, across; };  // ends, and the translation from the opposite edge onto it
  std::vector<Edge> edges;
  enum Kind { kT, kH, kRot3, kRot4, kM, kG };
  std::vector<Kind> kinds;
  if (c.lattice == 1) {
    edges = {{m.pt[1], m.pt[2], {}}, {m.pt[0], m.pt[2], {}}, {m.pt[0], m.pt[1], {}}};
    const Kind k[] = {kH, kH, kRot3, kRot4, kM};  // triangle rows: H 1, R3 2, R4 3, M 4
    for (int j = 0; j < 3; ++j) kinds.push_back(k[c.ops[j]]);
  } else if (c.lattice == 2) {
    const P u = Sub(m.pt[1], m.pt[0]), v = Sub(m.pt[2], m.pt[0]);
    edges = {{m.pt[2], m.pt[3], v}, {m.pt[1], m.pt[3], u}, {m.pt[0], m.pt[1], Scale(v, -1)}, {m.pt[0], m.pt[2], Scale(u, -1)}};
    const Kind k[] = {kT, kT, kH, kRot3, kRot4, kM, kG};  // rows T 1, H 2, R3 3, R4 4, M 5, G 6
    for (int j = 0; j < 4; ++j) kinds.push_back(k[c.ops[j]]);
  } else {
    const P p4 = Add(m.pt[3], Sub(m.pt[0], m.pt[1]));
    edges = {{m.pt[0], m.pt[1], Sub(m.pt[1], m.pt[3])}, {m.pt[1], m.pt[2], Sub(m.pt[2], p4)},
             {m.pt[2], m.pt[3], Sub(m.pt[2], m.pt[0])}};
    const Kind k[] = {kT, kT, kH, kRot3};  // rows T 1, H 2, R3 3
    for (int j = 0; j < 3; ++j) kinds.push_back(k[c.ops[j]]);
  }
  const std::vector<P> corners = CellCorners(g, m);
  P centre{};
  for (const P& q : corners) centre = Add(centre, q);
  centre = Scale(centre, 1.0 / corners.size());
  if (c.lattice == 3) centre = Scale(Add(m.pt[0], m.pt[3]), 0.5);
  const double radius = 45;
  auto reflect = [](P q, P a, P dir) {  // in the line through a along dir
    const double len2 = dir.x * dir.x + dir.y * dir.y;
    const P d = Sub(q, a);
    const double t = (d.x * dir.x + d.y * dir.y) / len2;
    const P foot = Add(a, Scale(dir, t));
    return Sub(Scale(foot, 2), q);
  };
  for (std::size_t j = 0; j < edges.size(); ++j) {
    const Edge& e = edges[j];
    const P mid = Scale(Add(e.e1, e.e2), 0.5), dir = Sub(e.e2, e.e1);
    double worst = 0;
    switch (kinds[j]) {
      case kT:
        worst = Mismatch(r.picture, centre, radius, [&](P q) { return Add(q, e.across); });
        break;
      case kH:
        worst = Mismatch(r.picture, centre, radius, [&](P q) { return Sub(Scale(mid, 2), q); });
        break;
      case kM:
        worst = Mismatch(r.picture, centre, radius, [&](P q) { return reflect(q, e.e1, dir); });
        break;
      case kG: {
        const P step = Scale(Sub(mid, centre), 2);
        worst = Mismatch(r.picture, centre, radius,
                         [&](P q) { return Add(reflect(q, mid, P{-dir.y, dir.x}), step); });
        break;
      }
      case kRot3: case kRot4: {
        const double angle = 2 * kPi / (kinds[j] == kRot3 ? 3 : 4);
        worst = 1;
        for (P z : {e.e1, e.e2})
          for (double a : {angle, -angle})
            worst = std::min(worst, Mismatch(r.picture, centre, radius, [&](P q) {
              const P d = Sub(q, z);
              return Add(z, P{d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a)});
            }));
        break;
      }
    }
    EXPECT_LT(worst, 0.08) << c.name << ": edge " << char('a' + j);
  }
}

// The quadrilateral and hexagon combinations once more on mirrored model cells.
static std::vector<Combination> MirroredCombinations() {
  std::vector<Combination> out;
  for (Combination c : AllCombinations())
    if (c.lattice != 1) {
      c.mirrored = true;
      c.name += " mirrored";
      out.push_back(c);
    }
  return out;
}

INSTANTIATE_TEST_SUITE_P(MirroredCells, AllowedCombinations, ::testing::ValuesIn(MirroredCombinations()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n + "_" + std::to_string(info.index);
                         });

INSTANTIATE_TEST_SUITE_P(Panels, AllowedCombinations, ::testing::ValuesIn(AllCombinations()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n + "_" + std::to_string(info.index);
                         });
