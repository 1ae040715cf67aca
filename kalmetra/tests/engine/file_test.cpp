// The grid's part of the ".kmt" document and the BMP images of the motif.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>

#include "grid_setup.h"
#include "kalmetra/grid.h"

using namespace kalmetra;

namespace {

constexpr std::size_t kTool = 4;  // the document's tool-state word follows the grid part

// The message `load` is refused with; none when it goes through.
std::optional<std::string> Refusal(const std::function<void()>& load) {
  try {
    load();
  } catch (const EngineError& e) {
    return e.what();
  }
  return std::nullopt;
}

// Load as the document's reading uses it.
std::optional<std::string> Refusal(CGrid& g, std::span<const std::uint8_t> file) {
  return Refusal([&] { g.Load(file, kTool); });
}

std::vector<std::uint8_t> Document(const CGrid& g, std::uint32_t toolState = 82) {
  std::vector<std::uint8_t> out;
  g.Store(out);
  PutLE32(out, toolState);
  return out;
}

paint::Bitmap Motif(int w, int h) {
  paint::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, paint::rgb(std::uint8_t(20 * x), std::uint8_t(40 * y), 7));
  return b;
}

void SetDouble(std::vector<std::uint8_t>& f, std::size_t at, double v) { std::memcpy(f.data() + at, &v, 8); }

}  // namespace

TEST(GridFile, DefaultGridWritesTheDocumentedFields) {
  CGrid g;
  std::vector<std::uint8_t> out;
  g.Store(out);
  ASSERT_EQ(out.size(), 104u);
  EXPECT_EQ(ReadLE32(out.data()), 0xffffffu);
  double p0x;
  std::memcpy(&p0x, out.data() + 4, 8);
  EXPECT_EQ(p0x, 10.0);
  double p3y;
  std::memcpy(&p3y, out.data() + 60, 8);
  EXPECT_EQ(p3y, 80.0);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(ReadLE32(out.data() + 68 + 4 * j), 1u);
  EXPECT_EQ(ReadLE32(out.data() + 84), 0u);
  EXPECT_EQ(ReadLE32(out.data() + 88), 2u);
  EXPECT_EQ(ReadLE32(out.data() + 92), 1u);
  EXPECT_EQ(ReadLE32(out.data() + 96), 1u);
  EXPECT_EQ(ReadLE32(out.data() + 100), 15u);
}

TEST(GridFile, FileWithoutMotifReopensAndRoundTripsByteForByte) {
  CGrid a;
  ChangeLattice(a, [](LatticeSettings& s) {
    s.cell[1] = {70.123456789, 20.5};
    s.altQuadLayout = true;
    s.group = s.appliedGroup = 13;
    s.edgeOps = {3, 3, 3, 3};
    s.enableMask = 0xF00;  // third turns on a, b, c and d
  });
  a.SetTransparentColour(0x004d42);  // begins with the bytes "BM"
  auto file = Document(a);
  ASSERT_EQ(file.size(), 108u);
  EXPECT_EQ(ReadLE32(file.data() + 84), 1u);

  CGrid b;
  EXPECT_EQ(b.Load(file, kTool), 104u);
  EXPECT_TRUE(b.Dirty());
  EXPECT_FALSE(b.Motif().HasMotif());
  EXPECT_EQ(std::memcmp(b.CellModel().pt, a.CellModel().pt, 4 * sizeof(DPoint)), 0);
  EXPECT_TRUE(b.AltQuadLayout());
  EXPECT_EQ(b.Group(), 13);
  EXPECT_EQ(b.EdgeOps()[0], 3);
  EXPECT_EQ(Document(b), file);

  // A stored 2 in the layout field reads back as 0.
  file[84] = 2;
  b.Load(file, kTool);
  EXPECT_FALSE(b.AltQuadLayout());
}

TEST(GridFile, TenByFiveMotifMakesA322ByteDocumentThatRoundTrips) {
  CGrid a;
  a.SetMotif(Motif(10, 5), 24);
  auto file = Document(a);
  ASSERT_EQ(file.size(), 322u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(ReadLE32(file.data() + 2), 214u);   // bfSize
  EXPECT_EQ(ReadLE32(file.data() + 10), 54u);   // bfOffBits
  EXPECT_EQ(ReadLE16(file.data() + 28), 24u);   // biBitCount
  EXPECT_EQ(ReadLE32(file.data() + 34), 160u);  // biSizeImage: 32-byte rows

  CGrid b;
  EXPECT_EQ(b.Load(file, kTool), 318u);
  ASSERT_TRUE(b.Motif().HasMotif());
  EXPECT_EQ(b.Motif().m_hMotif.toRgb32(), Motif(10, 5));
  EXPECT_EQ(Document(b), file);
}

TEST(GridFile, IndexedMotifKeepsItsColourTable) {
  paint::Bitmap m(3, 2, paint::PixelFormat::Indexed8);
  std::vector<paint::Color> pal(256);
  for (int i = 0; i < 256; ++i) pal[i] = paint::rgb(std::uint8_t(i), 0, std::uint8_t(255 - i));
  m.setPalette(pal);
  m.indexRow(0)[1] = 200;
  CGrid a;
  a.SetMotif(m);
  auto file = Document(a);
  EXPECT_EQ(ReadLE32(file.data() + 10), 54u + 256 * 4);
  CGrid b;
  b.Load(file, kTool);
  EXPECT_EQ(b.Motif().m_hMotif.pixel(1, 0), pal[200]);
  EXPECT_EQ(Document(b), file);
}

// Damaged documents: a clear message, and the grid that was there stays exactly as it was.
TEST(GridFile, DamagedDocumentsAreRefusedAndChangeNothing) {
  CGrid source;
  source.SetMotif(Motif(10, 5), 24);
  const auto good = Document(source);
  const std::size_t fields = good.size() - 108;  // start of the grid fields

  using Mutator = void (*)(std::vector<std::uint8_t>&, std::size_t);
  struct Case {
    const char* name;
    Mutator mutate;
  } cases[] = {
      {"empty", [](auto& f, std::size_t) { f.clear(); }},
      {"truncated fields", [](auto& f, std::size_t) { f.resize(f.size() - 9); }},
      {"truncated image", [](auto& f, std::size_t o) { f.erase(f.begin() + 100, f.begin() + 120); }},
      {"one byte more", [](auto& f, std::size_t) { f.push_back(0); }},
      {"not BM", [](auto& f, std::size_t) { f[0] = 'X'; }},
      {"bfSize too large", [](auto& f, std::size_t) { SetLE32(f.data() + 2, 0xfffffff0u); }},
      {"bfOffBits inside header", [](auto& f, std::size_t) { SetLE32(f.data() + 10, 20); }},
      {"bfOffBits beyond image", [](auto& f, std::size_t) { SetLE32(f.data() + 10, 5000); }},
      {"huge width", [](auto& f, std::size_t) { SetLE32(f.data() + 18, 0x7fffffffu); }},
      {"width times rows beyond data", [](auto& f, std::size_t) { SetLE32(f.data() + 18, 400); }},
      {"negative width", [](auto& f, std::size_t) { SetLE32(f.data() + 18, 0xfffffff6u); }},
      {"zero height", [](auto& f, std::size_t) { SetLE32(f.data() + 22, 0); }},
      {"bad bit count", [](auto& f, std::size_t) { f[28] = 7; }},
      {"hostile colour count", [](auto& f, std::size_t) { SetLE32(f.data() + 46, 0x40000000u); }},
      {"bad info header size", [](auto& f, std::size_t) { SetLE32(f.data() + 14, 0xffff); }},
      {"NaN coordinate", [](auto& f, std::size_t o) { SetDouble(f, o + 4, std::numeric_limits<double>::quiet_NaN()); }},
      {"infinite coordinate", [](auto& f, std::size_t o) { SetDouble(f, o + 44, -INFINITY); }},
      {"huge coordinate", [](auto& f, std::size_t o) { SetDouble(f, o + 20, 3e12); }},
      {"unknown lattice", [](auto& f, std::size_t o) { SetLE32(f.data() + o + 88, 4); }},
      {"lattice none", [](auto& f, std::size_t o) { SetLE32(f.data() + o + 88, 0); }},
      {"unknown group", [](auto& f, std::size_t o) { SetLE32(f.data() + o + 92, 25); }},
      {"unknown applied group", [](auto& f, std::size_t o) { SetLE32(f.data() + o + 96, 0xffffffffu); }},
      {"hexagon lattice, triangle group",
       [](auto& f, std::size_t o) {
         SetLE32(f.data() + o + 88, 3);
         SetLE32(f.data() + o + 92, 17);
         SetLE32(f.data() + o + 96, 17);
       }},
      {"triangle lattice, quadrilateral group",
       [](auto& f, std::size_t o) {
         SetLE32(f.data() + o + 88, 1);
         SetLE32(f.data() + o + 92, 6);
         SetLE32(f.data() + o + 96, 6);
       }},
      {"quadrilateral lattice, hexagon applied group",
       [](auto& f, std::size_t o) {
         SetLE32(f.data() + o + 88, 2);
         SetLE32(f.data() + o + 92, 1);
         SetLE32(f.data() + o + 96, 23);
       }},
      {"unknown edge operation", [](auto& f, std::size_t o) { SetLE32(f.data() + o + 72, 77); }},
  };
  for (const auto& c : cases) {
    auto file = good;
    c.mutate(file, fields);
    CGrid g;
    g.SetMotif(Motif(4, 4), 32);
    ChangeLattice(g, [](LatticeSettings& s) {
      s.cell[0] = {1, 2};
      s.group = 6;
    });
    const auto before = Document(g);
    std::size_t used = 12345;
    const auto why = Refusal([&] { used = g.Load(file, kTool); });
    EXPECT_TRUE(why && !why->empty()) << c.name;
    EXPECT_EQ(used, 12345u) << c.name;
    EXPECT_EQ(Document(g), before) << c.name;
    EXPECT_FALSE(g.Dirty()) << c.name;
  }
}

namespace {

std::vector<std::uint8_t> Fixture(const char* name) {
  std::ifstream in(std::string(KALMETRA_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets the enable mask of a whole document (grid part then the tool word) and the edge operations
// its ticks give.
void SetMask(std::vector<std::uint8_t>& f, std::uint32_t mask) {
  const std::size_t o = f.size() - 108;
  const auto lattice = kalmetra::LatticeType(ReadLE32(f.data() + o + 88));
  const auto ops = kalmetra::edgeOperations(lattice, mask);
  for (int e = 0; e < kalmetra::panelLayout(lattice).edges; ++e)
    SetLE32(f.data() + o + 68 + 4 * e, std::uint32_t(ops[std::size_t(e)]));
  SetLE32(f.data() + o + 100, mask);
}

// Sets lattice, group and applied group, with ticks that lattice's panel can make: half-turns or
// translations on every edge, which hold any cell.
void SetPair(std::vector<std::uint8_t>& f, int lattice, int group) {
  const std::size_t o = f.size() - 108;
  SetLE32(f.data() + o + 88, std::uint32_t(lattice));
  SetLE32(f.data() + o + 92, std::uint32_t(group));
  SetLE32(f.data() + o + 96, std::uint32_t(group));
  SetMask(f, lattice == 2 ? 15u : 7u);
}

std::int64_t CopyBytes(const CMotifBitmap& m) {
  std::int64_t sum = 0;
  for (const auto& c : m.m_hCopies) sum += std::int64_t(c.width()) * c.height() * 4;
  return sum;
}

// Loads a document and paints it into a small window as the program's first paint does; a refused
// document throws EngineError.
void LoadAndDraw(CGrid& g, const std::vector<std::uint8_t>& file) {
  g.Load(file, kTool);
  g.ResumeAppliedGroup();
  paint::Bitmap screen(320, 240);
  paint::DC dc(screen);
  g.SetDrawArea({0, 0, 320, 240});
  g.Draw(dc, true, g.Group());
}

}  // namespace

TEST(GridFile, TheEnableMaskIsTicksThePanelCanMake) {
  // Inside one offered combination (partial sets too, as a lattice button applies them) loads;
  // a box of no combination, a second tick in one edge's column or a bit past the panel is refused
  // for what it is.
  const char* past = "Dokument obsahuje zaškrtnutí mimo panel tohoto typu mřížky.";
  const char* twice = "Dokument má u jedné hrany zaškrtnuto více operací: panel dovoluje u každé hrany jen jednu.";
  const char* none = "Dokument obsahuje kombinaci operací hran, kterou panel tohoto typu mřížky nedovoluje.";
  struct Case {
    int lattice;
    std::uint32_t mask;
    const char* refusal;  // null: loads
  } const cases[] = {
      {1, 0xE00, nullptr}, {1, 0x007, nullptr}, {1, 0x200, nullptr}, {1, 0, nullptr},       {1, 0x00F, twice},
      {1, 0x1000, past},   {1, 0xE01, twice},   {2, 15, nullptr},    {2, 0x5000A, nullptr}, {2, 0xF0000, nullptr},
      {2, 0x11, twice},    {2, 1u << 24, past}, {3, 7, nullptr},     {3, 0x1C0, nullptr},   {3, 0x0F, twice},
      {3, 0x200, past},    {2, 0x1002, none},
  };
  CGrid source;  // an equilateral cell, which every triangle mask here can hold
  source.SetModelCell({{{10, 90}, {90, 90}, {50, 90 - 40 * std::sqrt(3.0)}, {130, 90 - 40 * std::sqrt(3.0)}}});
  const auto good = Document(source);
  for (const Case& c : cases) {
    auto file = good;
    SetPair(file, c.lattice, c.lattice == 1 ? 14 : c.lattice == 3 ? 23 : 1);
    SetMask(file, c.mask);
    CGrid g;
    EXPECT_EQ(Refusal(g, file).value_or("loads"), c.refusal ? c.refusal : "loads")
        << c.lattice << " " << std::hex << c.mask;
  }
}

TEST(GridFile, EveryLatticeTakesExactlyTheGroupsItsPanelNames) {
  // Triangle 11, 12, 14..21; quadrilateral 1..10 and 13; hexagon 22..24.
  auto lattice = [](int g) { return g >= 22 ? 3 : (g >= 11 && g != 13) ? 1 : 2; };
  CGrid source;
  const auto good = Document(source);
  for (int l = 1; l <= 3; ++l)
    for (int group = 1; group <= 24; ++group) {
      auto file = good;
      SetPair(file, l, group);
      CGrid g;
      const auto why = Refusal(g, file);
      EXPECT_EQ(!why, lattice(group) == l) << l << " " << group << " " << why.value_or("");
    }
}

TEST(GridFile, HugeCellsAreCappedAndReportedNotBuilt) {
  // A hexagon cell thousands of pixels wide: the crafted file pairs it with group 17 and is
  // refused; with its own lattice's group it loads and its copies stay within the budget.
  auto hex = Fixture("hex-cell-gigabytes.kmt");
  ASSERT_EQ(hex.size(), 486u);
  {
    CGrid g;
    const auto why = Refusal([&] { LoadAndDraw(g, hex); });
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("typ mřížky"), std::string::npos) << *why;
  }
  auto tri = Fixture("triangle-cell-776mb.kmt");
  ASSERT_EQ(tri.size(), 930u);
  SetPair(hex, 3, 22);
  SetMask(tri, 0x7 | 0x8);  // as crafted: three half-turns and a third turn, four ticks on three edges
  {
    CGrid g;
    EXPECT_EQ(Refusal([&] { LoadAndDraw(g, tri); }),
              "Dokument má u jedné hrany zaškrtnuto více operací: panel dovoluje u každé hrany jen jednu.");
  }
  SetPair(tri, 1, 17);
  for (const auto* file : {&hex, &tri}) {
    CGrid g;
    LoadAndDraw(g, *file);
    EXPECT_LE(CopyBytes(g.Motif()), CMotifBitmap::kMaxCopiesBytes);
    EXPECT_TRUE(g.Motif().m_bTooLarge);
  }
  // An ordinary cell builds its copies and reports nothing.
  CGrid g;
  g.SetMotif(Motif(10, 5), 24);
  auto small = Document(g);
  SetPair(small, 1, 17);
  CGrid h;
  LoadAndDraw(h, small);
  EXPECT_FALSE(h.Motif().m_bTooLarge);
  EXPECT_GT(CopyBytes(h.Motif()), 0);
}

TEST(GridFile, ATriangleCellItsLatticeCannotHoldIsRefusedAndItsOwnShapeLoads) {
  // Ticks a panel offers ("cmm": mirrors a and b, half-turn c; "p6": half-turn a, third turns b and
  // c) on cells whose mirrored neighbours do not close up round a corner; read as they were, they
  // filled the window with as many cells as a build may make.
  struct Case {
    const char* name;
    DPoint cell[3];  // the cell the group needs: right-angled at P2; 120 degrees at P0, isosceles
  } const cases[] = {
      {"triangle-cmm-dense-cells.kmt", {{40, 40}, {140, 40}, {65, 40 + 25 * std::sqrt(3.0)}}},
      {"triangle-p6-dense-cells.kmt", {{100, 60}, {160, 60}, {70, 60 + 30 * std::sqrt(3.0)}}},
  };
  auto setCell = [](std::vector<std::uint8_t>& f, const DPoint* p, double shift) {
    const std::size_t o = f.size() - 108;
    for (int j = 0; j < 3; ++j) {
      const double xy[2] = {p[j].x + shift, p[j].y - shift * j};
      std::memcpy(f.data() + o + 4 + 16 * j, &xy[0], 8);
      std::memcpy(f.data() + o + 12 + 16 * j, &xy[1], 8);
    }
  };
  const auto untouched = Document(CGrid{});
  for (const Case& c : cases) {
    auto file = Fixture(c.name);
    CGrid g;
    EXPECT_EQ(Refusal([&] { LoadAndDraw(g, file); }),
              "Buňku mřížky v dokumentu nelze nakreslit: k jeho skupině symetrie nepatří.")
        << c.name;
    EXPECT_EQ(Document(g), untouched) << c.name;
    // the loader's caller may give a cell in its place: everything else of the file is taken
    {
      const kalmetra::Cell own{c.cell[0], c.cell[1], c.cell[2], c.cell[1] + c.cell[2] - c.cell[0]};
      std::optional<kalmetra::LatticeSettings> asked;
      CGrid h;
      bool replaced = false;
      h.Load(
          file, kTool,
          [&](const kalmetra::LatticeSettings& s) {
            asked = s;
            return std::optional(own);
          },
          &replaced);
      ASSERT_TRUE(asked) << c.name;
      EXPECT_TRUE(replaced) << c.name;
      double storedP1x;  // the stored cell is what it is asked for
      std::memcpy(&storedP1x, file.data() + file.size() - 108 + 20, 8);
      EXPECT_EQ(asked->cell[1].x, storedP1x) << c.name;
      EXPECT_EQ(h.ModelCell(), own) << c.name;
      EXPECT_TRUE(h.Motif().HasMotif()) << c.name;
      EXPECT_EQ(Document(h).size(), file.size()) << c.name;
      // a cell given that does not fit either is refused
      CGrid k;
      EXPECT_TRUE(Refusal([&] {
        k.Load(file, kTool, [](const kalmetra::LatticeSettings& s) { return std::optional(s.cell); });
      })) << c.name;
    }
    // a cell of the group's shape loads, saved coordinates a rounding off included
    for (double shift : {0.0, 1e-9}) {
      setCell(file, c.cell, shift);
      CGrid h;
      ASSERT_EQ(Refusal([&] { LoadAndDraw(h, file); }), std::nullopt) << c.name;
      EXPECT_LT(h.Cells().activeCount(), 200u) << c.name;
      EXPECT_GT(h.Cells().activeCount(), 10u) << c.name;
    }
    // a hundredth of a pixel is no rounding
    setCell(file, c.cell, 0.01);
    CGrid h;
    EXPECT_TRUE(Refusal([&] { LoadAndDraw(h, file); })) << c.name;
  }
}

TEST(GridFile, CollapsedHexagonLoadsAndDrawsWithinBounds) {
  // The file's hexagon is a segment (three corners at the origin, one 1e-8 off the line), on the
  // wrong lattice for its group; its own groups load and draw (the sanitizer build checks the casts).
  auto file = Fixture("degenerate-cell-warp.kmt");
  ASSERT_EQ(file.size(), 486u);
  {
    CGrid g;
    EXPECT_TRUE(Refusal([&] { LoadAndDraw(g, file); }));
  }
  for (int group : {22, 23, 24}) {
    SetPair(file, 3, group);
    CGrid g;
    LoadAndDraw(g, file);
    EXPECT_LE(CopyBytes(g.Motif()), CMotifBitmap::kMaxCopiesBytes) << group;
    EXPECT_FALSE(g.Motif().m_bTooLarge) << group;
  }
}

TEST(GridFile, TheEdgeOperationsAreThoseTheTicksGive) {
  // A lattice command stores the ticks and the operations they give at once; edge d is no column of
  // the triangle and hexagon panels.
  struct Case {
    int lattice, group;
    std::uint32_t mask;
    std::array<std::uint32_t, 4> ops;
    bool loads;
  } const cases[] = {
      {3, 22, 0x1C0, {3, 3, 3, 1}, true},  {3, 22, 0x1C0, {1, 1, 1, 1}, false}, {3, 22, 7, {6, 2, 4, 1}, false},
      {3, 24, 0x031, {1, 2, 2, 6}, true},  {3, 24, 0x031, {1, 2, 1, 1}, false}, {1, 14, 0xE00, {4, 4, 4, 6}, true},
      {1, 14, 0xE00, {4, 4, 1, 1}, false}, {1, 14, 0x200, {4, 0, 0, 1}, true},  {1, 14, 0x200, {4, 4, 4, 1}, false},
      {2, 1, 15, {1, 1, 1, 1}, true},      {2, 1, 15, {1, 1, 1, 5}, false},
  };
  CGrid source;  // equilateral: a mirror triangle of p3ml
  source.SetModelCell({{{10, 90}, {90, 90}, {50, 90 - 40 * std::sqrt(3.0)}, {130, 90 - 40 * std::sqrt(3.0)}}});
  for (const Case& c : cases) {
    auto file = Document(source);
    SetPair(file, c.lattice, c.group);
    SetLE32(file.data() + file.size() - 8, c.mask);
    for (int e = 0; e < 4; ++e) SetLE32(file.data() + file.size() - 108 + 68 + 4 * e, c.ops[std::size_t(e)]);
    CGrid g;
    const auto why = Refusal(g, file);
    EXPECT_EQ(!why, c.loads) << c.lattice << " " << std::hex << c.mask << " " << why.value_or("");
    if (!c.loads) {
      EXPECT_EQ(why, "Dokument obsahuje operace hran, které tento typ mřížky nemá.");
    }
  }
}
