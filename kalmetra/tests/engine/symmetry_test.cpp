// Every combination the symmetry panels allow, built and drawn: each copy must land on its own cell,
// and the drawn pattern must repeat under its lattice translation and its group's rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "grid_setup.h"
#include "kalmetra/grid.h"
#include "panel_cells.h"

using namespace kalmetra;

namespace {

using namespace panel_cells;

// A motif without any symmetry: every pixel's colour tells where in the motif it lies.
paint::Bitmap Asymmetric(int w, int h) {
  paint::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.setPixel(x, y,
                 paint::rgb(std::uint8_t(20 + 220 * x / (w - 1)), std::uint8_t(20 + 220 * y / (h - 1)),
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
  ChangeLattice(g, [&](LatticeSettings& s) {
    s.type = kalmetra::LatticeType(c.lattice);
    s.edgeOps = {c.ops[0], c.ops[1], c.ops[2], c.ops[3]};
  });
  ShapeModelCell(g, c);
  g.SetGroup(c.group);
  g.SetDrawArea({0, 0, 640, 640});
  g.SetShowLattice(false);
  g.MarkDirty();
  g.SetMotif(Asymmetric(31, 23));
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
  if (g.Type() == kalmetra::kTriangle) return {c.pt[0], c.pt[1], c.pt[2]};
  if (g.Type() == kalmetra::kQuad) return {c.pt[0], c.pt[1], c.pt[2], c.pt[3]};
  P area[4];
  CGrid::MotifArea(kalmetra::kHexagon, c.pt, area);
  return {area[0], area[1], area[2], area[1] + (area[2] - area[0])};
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
  P a = g.CellModel().pt[0], b = g.CellModel().pt[1], d = g.CellModel().pt[2];
  if (c.lattice == 3) {
    P area[4];
    CGrid::MotifArea(kalmetra::kHexagon, g.CellModel().pt, area);
    a = area[0], b = area[1], d = area[2];
  }
  const auto plan = CMotifBitmap::PlanVariants(a, b, d, c.group, c.ops[0], c.ops[1], c.ops[2]);
  std::size_t cells = 0;
  g.Cells().forEachActive([&](CGridCell* cell) {
    ++cells;
    ASSERT_GE(cell->variant, 1) << c.name;
    ASSERT_LE(cell->variant, 12) << c.name;
    const VariantJob& job = plan[cell->variant - 1];
    ASSERT_TRUE(job.used) << c.name << " variant " << cell->variant;
    const auto t = job.target();
    // The copy's top-left is the corner of the warped parallelogram; it is drawn at the corner of
    // the cell's motif area.
    const std::vector<P> warped =
        c.lattice == 1 ? std::vector<P>{t[0], t[1], t[2]} : std::vector<P>{t[0], t[1], t[2], t[1] + (t[2] - t[0])};
    const std::vector<P> nominal{t[0], t[1], t[2], t[1] + (t[2] - t[0])};
    std::vector<P> area = CellCorners(g, *cell);
    if (c.lattice == 1) area.push_back(cell->pt[1] + (cell->pt[2] - cell->pt[0]));
    auto minOf = [](const std::vector<P>& v) {
      P m = v[0];
      for (const P& p : v) m = {std::min(m.x, p.x), std::min(m.y, p.y)};
      return m;
    };
    const P shift = minOf(area) - minOf(nominal);
    std::vector<P> placed;
    for (const P& p : warped) placed.push_back(p + shift);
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
  g.Cells().forEachActive([&](CGridCell* cell) {
    if (cell == &g.CellModel() || cell->variant != 1) return;
    auto centroid = [&](const CGridCell& k) {
      const auto v = CellCorners(g, k);
      P sum{};
      for (const P& q : v) sum = sum + q;
      return sum * (1.0 / v.size());
    };
    const P d = centroid(*cell) - centroid(g.CellModel());
    if (std::hypot(d.x, d.y) < best && std::hypot(d.x, d.y) > 1) {
      best = std::hypot(d.x, d.y);
      shift = d;
    }
  });
  ASSERT_LT(best, 200) << c.name;
  // No gaps between the copies around the model cell.
  int holes = 0, seen = 0;
  for (int y = int(middle.y - radius); y < int(middle.y + radius); ++y)
    for (int x = int(middle.x - radius); x < int(middle.x + radius); ++x, ++seen)
      holes += r.picture.pixel(x, y) == kBackground;
  EXPECT_LT(holes, seen / 100) << c.name;
  EXPECT_LT(Mismatch(r.picture, middle, radius, [&](P q) { return q + shift; }), 0.08) << c.name;

  if (c.rotation < 2) return;
  // Rotation: about some vertex, edge midpoint or centre of a cell near the middle.
  std::vector<P> centres;
  g.Cells().forEachActive([&](CGridCell* cell) {
    const auto corners = CellCorners(g, *cell);
    // the outline in order round the cell, so that every edge's midpoint is a candidate
    std::vector<P> v = c.lattice == 1 ? std::vector<P>{cell->pt[0], cell->pt[1], cell->pt[2]}
                                      : std::vector<P>{corners[0], corners[1], corners[3], corners[2]};
    if (c.lattice == 3)
      v = {cell->pt[0],
           cell->pt[1],
           cell->pt[2],
           cell->pt[3],
           cell->pt[3] + (cell->pt[0] - cell->pt[1]),
           cell->pt[0] + (cell->pt[3] - cell->pt[2])};
    P sum{};
    for (std::size_t j = 0; j < v.size(); ++j) {
      centres.push_back(v[j]);
      centres.push_back((v[j] + v[(j + 1) % v.size()]) * 0.5);
      sum = sum + v[j];
    }
    centres.push_back(sum * (1.0 / v.size()));
  });
  const double angle = 2 * kPi / c.rotation;
  double lowest = 1;
  for (const P& z : centres) {
    if (std::hypot(z.x - middle.x, z.y - middle.y) > 60) continue;
    const double m = Mismatch(r.picture, z, radius, [&](P q) {
      const P v = q - z;
      return z + P{v.x * std::cos(angle) - v.y * std::sin(angle), v.x * std::sin(angle) + v.y * std::cos(angle)};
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
  const CGridCell& m = g.CellModel();
  struct Edge {
    P e1, e2, across;
  };  // ends, and the translation from the opposite edge onto it
  std::vector<Edge> edges;
  enum Kind { kT, kH, kRot3, kRot4, kM, kG };
  std::vector<Kind> kinds;
  if (c.lattice == 1) {
    edges = {{m.pt[1], m.pt[2], {}}, {m.pt[0], m.pt[2], {}}, {m.pt[0], m.pt[1], {}}};
    const Kind k[] = {kH, kH, kRot3, kRot4, kM};  // triangle rows: H 1, R3 2, R4 3, M 4
    for (int j = 0; j < 3; ++j) kinds.push_back(k[c.ops[j]]);
  } else if (c.lattice == 2) {
    const P u = m.pt[1] - m.pt[0], v = m.pt[2] - m.pt[0];
    edges = {{m.pt[2], m.pt[3], v}, {m.pt[1], m.pt[3], u}, {m.pt[0], m.pt[1], v * -1}, {m.pt[0], m.pt[2], u * -1}};
    const Kind k[] = {kT, kT, kH, kRot3, kRot4, kM, kG};  // rows T 1, H 2, R3 3, R4 4, M 5, G 6
    for (int j = 0; j < 4; ++j) kinds.push_back(k[c.ops[j]]);
  } else {
    const P p4 = m.pt[3] + (m.pt[0] - m.pt[1]);
    edges = {
        {m.pt[0], m.pt[1], m.pt[1] - m.pt[3]}, {m.pt[1], m.pt[2], m.pt[2] - p4}, {m.pt[2], m.pt[3], m.pt[2] - m.pt[0]}};
    const Kind k[] = {kT, kT, kH, kRot3};  // rows T 1, H 2, R3 3
    for (int j = 0; j < 3; ++j) kinds.push_back(k[c.ops[j]]);
  }
  const std::vector<P> corners = CellCorners(g, m);
  P centre{};
  for (const P& q : corners) centre = centre + q;
  centre = centre * (1.0 / corners.size());
  if (c.lattice == 3) centre = (m.pt[0] + m.pt[3]) * 0.5;
  const double radius = 45;
  auto reflect = [](P q, P a, P dir) {  // in the line through a along dir
    const double len2 = dir.x * dir.x + dir.y * dir.y;
    const P d = q - a;
    const double t = (d.x * dir.x + d.y * dir.y) / len2;
    const P foot = a + dir * t;
    return foot * 2 - q;
  };
  for (std::size_t j = 0; j < edges.size(); ++j) {
    const Edge& e = edges[j];
    const P mid = (e.e1 + e.e2) * 0.5, dir = e.e2 - e.e1;
    double worst = 0;
    switch (kinds[j]) {
      case kT: worst = Mismatch(r.picture, centre, radius, [&](P q) { return q + e.across; }); break;
      case kH: worst = Mismatch(r.picture, centre, radius, [&](P q) { return mid * 2 - q; }); break;
      case kM: worst = Mismatch(r.picture, centre, radius, [&](P q) { return reflect(q, e.e1, dir); }); break;
      case kG: {
        const P step = (mid - centre) * 2;
        worst = Mismatch(r.picture, centre, radius, [&](P q) { return reflect(q, mid, P{-dir.y, dir.x}) + step; });
        break;
      }
      case kRot3:
      case kRot4: {
        const double angle = 2 * kPi / (kinds[j] == kRot3 ? 3 : 4);
        worst = 1;
        for (P z : {e.e1, e.e2})
          for (double a : {angle, -angle})
            worst =
                std::min(worst, Mismatch(r.picture, centre, radius, [&](P q) {
                           const P d = q - z;
                           return z + P{d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a)};
                         }));
        break;
      }
    }
    EXPECT_LT(worst, 0.08) << c.name << ": edge " << char('a' + j);
  }
}

INSTANTIATE_TEST_SUITE_P(MirroredCells, AllowedCombinations, ::testing::ValuesIn(MirroredCombinations()),
                         CombinationTestName);

INSTANTIATE_TEST_SUITE_P(Panels, AllowedCombinations, ::testing::ValuesIn(AllCombinations()), CombinationTestName);
