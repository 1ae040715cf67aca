#include "kalmetra/grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "lattice_rules.h"

namespace kalmetra {

namespace {

constexpr double kFourNinths = 0.4444444444444444;

// Coordinates as device pixels: far-off values are pinned so the conversion stays defined.
int Trunc(double v) {
  if (!(v > -1e9)) return -1000000000;
  if (!(v < 1e9)) return 1000000000;
  return int(v);
}

// The vertex circle, Ellipse(x - 3, y - 3, x + 3, y + 3), is the same handful of pixels at every
// vertex: they are taken once from the device context's own ellipse and then stamped, which is
// what keeps a full-screen lattice cheap to repaint.
struct CircleStamp {
  struct Pixel {
    int dx, dy;
    bool outline;
  };
  std::vector<Pixel> pixels;
  CircleStamp() {
    paint::Bitmap probe(16, 16);
    const paint::Color back = paint::rgb(0, 0, 255), pen = paint::rgb(255, 0, 0), fill = paint::rgb(0, 255, 0);
    probe.fill(back);
    paint::DC dc(probe);
    paint::Pen p;
    p.color = pen;
    auto sp = dc.select(p);
    auto sb = dc.select(paint::Brush::solid(fill));
    dc.ellipse(8 - 3, 8 - 3, 8 + 3, 8 + 3);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const paint::Color c = probe.pixel(x, y);
        if (c == pen || c == fill) pixels.push_back({x - 8, y - 8, c == pen});
      }
  }
};

void DrawVertexCircle(paint::DC& dc, int x, int y) {
  const paint::Pen& pen = dc.pen();
  const bool plain = dc.mapMode() == paint::MapMode::Text && pen.style == paint::PenStyle::Solid && pen.width <= 1 &&
                     dc.rop2() == paint::Rop2::CopyPen && dc.bitmap().format() == paint::PixelFormat::Rgb32;
  if (!plain) {
    dc.ellipse(x - 3, y - 3, x + 3, y + 3);
    return;
  }
  static const CircleStamp stamp;
  // In the text mapping a logical point is only shifted by the two origins.
  const int ox = x - dc.windowOrg().x + dc.viewportOrg().x, oy = y - dc.windowOrg().y + dc.viewportOrg().y;
  const paint::Rect clip = dc.clip();
  paint::Bitmap& target = dc.bitmap();
  const paint::Brush& brush = dc.brush();
  const bool whole = ox - 8 >= clip.left && ox + 8 < clip.right && oy - 8 >= clip.top && oy + 8 < clip.bottom;
  std::uint32_t* const base = target.rgbPixels().data();
  const std::ptrdiff_t stride = target.width();
  for (const auto& px : stamp.pixels) {
    if (!px.outline && brush.null) continue;
    const int tx = ox + px.dx, ty = oy + px.dy;
    if (!whole && (tx < clip.left || tx >= clip.right || ty < clip.top || ty >= clip.bottom)) continue;
    base[ty * stride + tx] = px.outline ? pen.color : brush.color;
  }
}

}  // namespace

CGrid::CGrid() {
  m_cellModel.pt[0] = {10, 10};
  m_cellModel.pt[1] = {70, 20};
  m_cellModel.pt[2] = {20, 70};
  m_cellModel.pt[3] = {80, 80};
  m_cellModel.variant = 1;
  m_nLatticeType = kalmetra::kQuad;
  BuildCells(1);
}

bool CGrid::CompletesParallelogram() const {
  const kalmetra::LatticeKind* kind = kalmetra::latticeKind(m_nLatticeType);
  return kind && kind->cellPoints == 3;
}

void CGrid::BuildCells(int group) {
  const kalmetra::LatticeKind* kind = kalmetra::latticeKind(m_nLatticeType);
  if (!kind) return;
  ResetCells();
  m_cells.beginBuild();
  kind->rules.fill(m_cells, m_cellModel, {m_rcDraw, m_nEdgeOp, m_bAltQuadLayout, kind->rules.neighbourVariant}, group);
}

int CGrid::NeighbourVariant(int variant, int /*unused*/, int edge, int group) const {
  const kalmetra::LatticeKind* kind = kalmetra::latticeKind(m_nLatticeType);
  return kind ? kind->rules.neighbourVariant(variant, edge, group, EdgeOps()) : 0;
}

void CGrid::MotifArea(int type, const DPoint p[4], DPoint area[4]) { kalmetra::latticeRules(type).motifArea(p, area); }

kalmetra::LatticeSettings CGrid::Lattice() const {
  kalmetra::LatticeSettings s;
  s.type = m_nLatticeType;
  s.cell = ModelCell();
  for (int e = 0; e < 4; ++e) s.edgeOps[std::size_t(e)] = m_nEdgeOp[e];
  s.enableMask = kalmetra::TickSet(m_nEnableMask);
  s.group = m_nGroup;
  s.appliedGroup = m_nAppliedGroup;
  s.altQuadLayout = m_bAltQuadLayout;
  s.dirty = m_bDirty;
  return s;
}

void CGrid::ApplyLattice(const kalmetra::LatticeSettings& s) {
  m_nLatticeType = s.type;
  SetModelCell(s.cell);
  for (int e = 0; e < 4; ++e) m_nEdgeOp[e] = s.edgeOps[std::size_t(e)];
  m_nEnableMask = int(s.enableMask);
  m_nGroup = s.group;
  m_nAppliedGroup = s.appliedGroup;
  m_bAltQuadLayout = s.altQuadLayout;
  m_bDirty = s.dirty;
}

void CGrid::Draw(paint::DC& dc, bool drawMotifs, int group) {
  BuildCells(group);
  if (m_bDirty && drawMotifs) {
    const DPoint* P = m_cellModel.pt;
    // a cell of three points completes its parallelogram, which its copies fill
    if (CompletesParallelogram()) m_cellModel.pt[3] = P[1] + P[2] - P[0];
    RebuildCopies(group);
    m_bDirty = false;
  }
  paint::Pen pen;
  pen.style = paint::PenStyle::Solid;
  pen.width = 0;
  pen.color = paint::kBlack;
  pen.geometric = true;
  auto selected = dc.select(pen);
  m_cells.forEachActive([&](CGridCell* cell) { DrawCell(dc, *cell, drawMotifs); });
}

void CGrid::RebuildCopies(int group) {
  const DPoint* P = m_cellModel.pt;
  DPoint area[4];
  MotifArea(m_nLatticeType, P, area);
  m_motif.BuildVariants(area[0], area[1], area[2], group, m_nEdgeOp[0], m_nEdgeOp[1], m_nEdgeOp[2], P, m_bColourCopies);
}

void CGrid::FinishDrag() {
  DPoint* P = m_cellModel.pt;
  if (CompletesParallelogram()) P[3] = {P[1].x - P[0].x + P[2].x, P[1].y - P[0].y + P[2].y};
  RebuildCopies(m_nGroup);
}

void CGrid::DrawCell(paint::DC& dc, const CGridCell& cell, bool drawMotifs) {
  const kalmetra::LatticeRules& rules = kalmetra::latticeRules(m_nLatticeType);
  DPoint v[6];
  const DPoint* P = cell.pt;
  const int count = rules.vertices(P, v);
  if (drawMotifs) {
    DPoint area[4];
    rules.motifArea(P, area);
    double minX = area[0].x, minY = area[0].y;
    for (const auto& q : area) {
      minX = std::min(minX, q.x);
      minY = std::min(minY, q.y);
    }
    m_motif.DrawVariant(dc, Trunc(minX + 0.5), Trunc(minY + 0.5), cell.variant);
  }
  if (!m_bShowLattice) return;
  auto outline = [&](DPoint q) { return paint::Point{Trunc(q.x + 0.5 + kFourNinths), Trunc(q.y + 0.5 + kFourNinths)}; };
  const std::span<const int> order = rules.outline;
  paint::Point first = outline(v[order[0]]);
  dc.moveTo(first.x, first.y);
  for (std::size_t j = 1; j <= order.size(); ++j) {
    paint::Point q = outline(v[order[j % order.size()]]);
    dc.lineTo(q.x, q.y);
  }
  for (int j = 0; j < count; ++j) {
    int x = Trunc(v[j].x + 0.5), y = Trunc(v[j].y + 0.5);
    DrawVertexCircle(dc, x, y);
  }
}

CGridCell* CGrid::HitTestVertex(int x, int y) const {
  CGridCell* hit = nullptr;
  const double px = x, py = y;
  const kalmetra::LatticeRules& rules = kalmetra::latticeRules(m_nLatticeType);
  m_cells.forEachActive([&](CGridCell* cell) {
    if (hit) return;
    DPoint v[6];
    const int count = rules.vertices(cell->pt, v);
    for (int j = 0; j < count; ++j) {
      if (px >= v[j].x - 3 && px <= v[j].x + 3 && py >= v[j].y - 3 && py <= v[j].y + 3) {
        hit = cell;
        return;
      }
    }
  });
  return hit;
}

// ---------------------------------------------------------------- the grid's file part

namespace {

void PutDouble(std::vector<std::uint8_t>& o, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) o.push_back(std::uint8_t(bits >> (8 * i)));
}

double GetDouble(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// Coordinates of a stored model cell: anything beyond this is no drawing a screen can show.
constexpr double kMaxCoordinate = 1e6;

}  // namespace

void CGrid::Store(std::vector<std::uint8_t>& out) const {
  m_motif.Store(out);
  PutLE32(out, m_motif.m_crTransparent);
  for (int j = 0; j < 4; ++j) {
    PutDouble(out, m_cellModel.pt[j].x);
    PutDouble(out, m_cellModel.pt[j].y);
  }
  for (int op : m_nEdgeOp) PutLE32(out, std::uint32_t(op));
  PutLE32(out, m_bAltQuadLayout ? 1u : 0u);
  PutLE32(out, std::uint32_t(m_nLatticeType));
  PutLE32(out, std::uint32_t(m_nGroup));
  PutLE32(out, std::uint32_t(m_nAppliedGroup));
  PutLE32(out, std::uint32_t(m_nEnableMask));
}

namespace {

const char* kNotADocument = "Soubor je poškozený nebo to není dokument programu Kalmetra.";

// The fields behind the motif image, checked as a whole before any of them is taken over.
struct GridFields {
  paint::Color transparent = 0;
  DPoint pts[4];
  int ops[4] = {};
  bool alt = false;
  int lattice = 0, group = 0, applied = 0, mask = 0;
  bool cellReplaced = false;
};

GridFields ParseFields(const std::uint8_t* f, const CGrid::CellFit& fitCell) {
  GridFields r;
  r.transparent = ReadLE32(f);
  for (int j = 0; j < 4; ++j) {
    r.pts[j] = {GetDouble(f + 4 + 16 * j), GetDouble(f + 12 + 16 * j)};
    if (!(std::fabs(r.pts[j].x) <= kMaxCoordinate) || !(std::fabs(r.pts[j].y) <= kMaxCoordinate)) {
      throw EngineError("Dokument obsahuje neplatné souřadnice buňky.");
    }
  }
  for (int j = 0; j < 4; ++j) {
    r.ops[j] = int(ReadLE32(f + 68 + 4 * j));
    if (r.ops[j] < 0 || r.ops[j] > 6) {
      throw EngineError("Dokument obsahuje neznámou operaci hrany.");
    }
  }
  r.alt = ReadLE32(f + 84) == 1;
  r.lattice = int(ReadLE32(f + 88));
  r.group = int(ReadLE32(f + 92));
  r.applied = int(ReadLE32(f + 96));
  r.mask = int(ReadLE32(f + 100));
  if (!kalmetra::latticeKind(r.lattice)) {
    throw EngineError("Dokument obsahuje neznámý typ mřížky.");
  }
  if (r.group < 1 || r.group > 24 || r.applied < 1 || r.applied > 24) {
    throw EngineError("Dokument obsahuje neznámou skupinu symetrie.");
  }
  const auto lattice = kalmetra::LatticeType(r.lattice);
  // The panels pair each lattice with its own groups only; the copies of any other pair mean nothing.
  if (kalmetra::latticeOfGroup(r.group) != r.lattice || kalmetra::latticeOfGroup(r.applied) != r.lattice) {
    throw EngineError("Dokument obsahuje skupinu symetrie, kterou tento typ mřížky nemá.");
  }
  // The enable mask is the panel's ticks: a set no panel of this lattice can be ticked into is as
  // impossible a document as a group of another lattice.
  if (const char* fault = kalmetra::tickFault(lattice, kalmetra::TickSet(r.mask))) throw EngineError(fault);
  // The edge operations are what those ticks give (a lattice command stores both at once): others
  // would draw a pattern the panel neither shows nor can make.
  const auto fromTicks = kalmetra::edgeOperations(lattice, kalmetra::TickSet(r.mask));
  for (int e = 0; e < kalmetra::panelLayout(lattice).edges; ++e) {
    if (r.ops[e] != fromTicks[std::size_t(e)]) {
      throw EngineError("Dokument obsahuje operace hran, které tento typ mřížky nemá.");
    }
  }
  // A lattice with a cell test (the triangle's mirrored neighbours close up round the corners only
  // for some cells): any other cell fills the area with cells and belongs to no group. Either stored
  // group will do, for a lattice button applies the ticks without recording their group as the
  // applied one.
  if (const auto cellFits = kalmetra::latticeKind(r.lattice)->cellFits) {
    const std::array<int, 4> edgeOps{r.ops[0], r.ops[1], r.ops[2], r.ops[3]};
    auto fits = [&](const kalmetra::Cell& c) {
      return cellFits(edgeOps, r.group, c) || cellFits(edgeOps, r.applied, c);
    };
    if (!fits({r.pts[0], r.pts[1], r.pts[2], r.pts[3]})) {
      kalmetra::LatticeSettings s;
      s.type = lattice;
      s.cell = {r.pts[0], r.pts[1], r.pts[2], r.pts[3]};
      s.edgeOps = edgeOps;
      s.enableMask = kalmetra::TickSet(r.mask);
      s.group = r.group;
      s.appliedGroup = r.applied;
      s.altQuadLayout = r.alt;
      const std::optional<kalmetra::Cell> other = fitCell ? fitCell(s) : std::nullopt;
      if (!other || !fits(*other)) {
        throw EngineError("Buňku mřížky v dokumentu nelze nakreslit: k jeho skupině symetrie nepatří.");
      }
      for (int j = 0; j < 4; ++j) r.pts[j] = (*other)[std::size_t(j)];
      r.cellReplaced = true;
    }
  }
  return r;
}

// The image's file and information headers against the file's length, as far as `head` holds them.
// Returns the image's length (bfSize); 0 for a file without a motif.
std::uint64_t CheckImageFrame(std::span<const std::uint8_t> head, std::uint64_t size, std::size_t fixed) {
  if (size < fixed) {
    throw EngineError("Soubor je zkrácený nebo to není dokument programu Kalmetra.");
  }
  // A file without a motif is exactly the fields; any other length must be an image whose
  // declared size accounts for every byte before the fields.
  if (size == fixed) return 0;
  if (head.size() < 14 || head[0] != 'B' || head[1] != 'M' ||
      std::uint64_t(ReadLE32(head.data() + 2)) + fixed != size) {
    throw EngineError(kNotADocument);
  }
  const std::uint32_t bfSize = ReadLE32(head.data() + 2), offBits = ReadLE32(head.data() + 10);
  if (offBits < 14 + 12 || offBits > bfSize) throw EngineError(kNotADocument);
  if (head.size() < 14 + 40 || ReadLE32(head.data() + 14) < 40) return bfSize;
  const std::int64_t width = std::int32_t(ReadLE32(head.data() + 18));
  const std::int64_t height = std::llabs(std::int64_t(std::int32_t(ReadLE32(head.data() + 22))));
  const int bits = ReadLE16(head.data() + 28);
  const std::uint32_t compression = ReadLE32(head.data() + 30);
  const std::string damaged = "Obrázek motivu v dokumentu je poškozený: ";
  if (width <= 0 || height <= 0) throw EngineError(damaged + "Obrázek je poškozený nebo jeho formát není podporován.");
  if (width > kMaxDibSide || height > kMaxDibSide || width * height > kMaxDibPixels) {
    throw EngineError(damaged + "Obrázek je příliš velký.");
  }
  // Uncompressed rows must all lie inside the image.
  if ((compression == BI_RGB || compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) &&
      ((width * bits + 31) / 32) * 4 * height > std::int64_t(bfSize - offBits)) {
    throw EngineError(damaged + "Obrázek je poškozený nebo jeho formát není podporován.");
  }
  return bfSize;
}

}  // namespace

void CGrid::CheckFrame(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail, std::uint64_t size,
                       std::size_t trailingBytes, const CellFit& fitCell) {
  const std::size_t fixed = kFieldBytes + trailingBytes;
  CheckImageFrame(head, size, fixed);
  if (tail.size() < fixed) throw EngineError(kNotADocument);
  ParseFields(tail.data() + tail.size() - fixed, fitCell);
}

std::size_t CGrid::Load(std::span<const std::uint8_t> file, std::size_t trailingBytes, const CellFit& fitCell,
                        bool* cellReplaced) {
  const std::size_t size = file.size();
  const std::size_t fixed = kFieldBytes + trailingBytes;
  const std::uint64_t imageBytes = CheckImageFrame(file, size, fixed);
  // The fields come first: a document refused for them costs no decoding of its picture.
  const GridFields fields = ParseFields(file.data() + imageBytes, fitCell);
  std::size_t pos = 0;
  paint::Bitmap motif;
  int motifBits = 0;
  if (imageBytes) {
    DecodedDib decoded;
    try {
      const std::span<const std::uint8_t> dib = CMotifBitmap::BmpImage(file.first(size - fixed), pos);
      // The rows start where the file header says (BmpImage checked it lies behind the colour table).
      decoded = DecodeDib(dib, ReadLE32(file.data() + 10) - 14);
    } catch (const EngineError& e) {
      throw EngineError(std::string("Obrázek motivu v dokumentu je poškozený: ") + e.what());
    }
    motif = std::move(decoded.bitmap);
    motifBits = decoded.bitCount;
  }
  if (size - pos != fixed) {
    throw EngineError(kNotADocument);
  }
  // Everything checked: take it over.
  m_motif.Clear();
  if (!motif.empty()) m_motif.SetMotif(std::move(motif), motifBits);
  m_motif.m_crTransparent = fields.transparent;
  for (int j = 0; j < 4; ++j) m_cellModel.pt[j] = fields.pts[j];
  for (int j = 0; j < 4; ++j) m_nEdgeOp[j] = fields.ops[j];
  m_bAltQuadLayout = fields.alt;
  m_nLatticeType = kalmetra::LatticeType(fields.lattice);
  m_nGroup = fields.group;
  m_nAppliedGroup = fields.applied;
  m_nEnableMask = fields.mask;
  m_bDirty = true;
  if (cellReplaced) *cellReplaced = fields.cellReplaced;
  return pos + kFieldBytes;
}

void CGrid::Serialize(archive::Writer& ar) const {
  std::vector<std::uint8_t> bytes;
  Store(bytes);
  try {
    ar.writeRaw(bytes);
  } catch (const archive::Error& e) {
    throw EngineError(e.userMessage(), e.path());
  }
}

void CGrid::Serialize(archive::Reader& ar, std::size_t trailingBytes) {
  try {
    const std::uint64_t start = ar.position();
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    // Documents are small; anything far beyond the largest motif is no document.
    constexpr std::size_t kMaxDocument = std::size_t(kMaxDibPixels) * 4 + (1u << 20);
    while (std::size_t n = ar.readSome(chunk, sizeof chunk)) {
      bytes.insert(bytes.end(), chunk, chunk + n);
      if (bytes.size() > kMaxDocument) throw EngineError("Soubor je příliš velký.");
    }
    ar.seek(start + Load(bytes, trailingBytes));
  } catch (const archive::Error& e) {
    throw EngineError(e.userMessage(), e.path());
  }
}

}  // namespace kalmetra
