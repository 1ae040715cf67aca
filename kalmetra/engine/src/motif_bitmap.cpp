// The twelve motif copies: which warp fills which slot for a group, and the transparent draw.
#include "kalmetra/motif_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

#include "lattice_rules.h"

namespace kalmetra {

using paint::PointD;

namespace {

// Mirror image of p in the line through a and b (exact for vertical and horizontal lines).
PointD Mirror(PointD p, PointD a, PointD b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  if (!(len2 > 0)) return p;
  if (dx == 0) return {2 * a.x - p.x, p.y};
  if (dy == 0) return {p.x, 2 * a.y - p.y};
  const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
  return {2 * (a.x + t * dx) - p.x, 2 * (a.y + t * dy) - p.y};
}

PointD Turn(PointD p, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {p.x * c + p.y * s, p.y * c - p.x * s};
}

}  // namespace

std::array<PointD, 3> VariantJob::target() const {
  if (angle == 0) return {p[0], p[1], p[2]};
  return {Turn(p[0], angle), Turn(p[1], angle), Turn(p[2], angle)};
}

int CMotifBitmap::WarpShapeOf(int group) {
  const kalmetra::LatticeKind* kind = kalmetra::latticeKind(kalmetra::latticeOfGroup(group));
  return kind ? kind->type : 0;
}

bool PairedEdges(int group, int opA, int opB, int opC) {
  if (opA != opC) return false;
  switch (group) {
    case 2: return opA == 2 && opB == 2;
    case 7: return (opA == 2 && opB == 5) || (opA == 5 && opB == 2);
    case 8: return (opA == 2 && opB == 6) || (opA == 6 && opB == 2);
    default: return false;
  }
}

std::array<VariantJob, CMotifBitmap::kSlots> CMotifBitmap::PlanVariants(PointD A, PointD B, PointD C, int group,
                                                                        int opA, int opB, int opC) {
  std::array<VariantJob, kSlots> plan{};
  const PointD A1 = Mirror(A, B, C), B1 = Mirror(B, A, C), C1 = Mirror(C, A, B);
  // Turned copies must turn the way the cells run: on a clockwise cell every angle changes sign.
  const double cross = (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
  const double sense = cross < 0 ? -1.0 : 1.0;

  if (group != 2 && PairedEdges(group, opA, opB, opC)) {
    // flips as bits: 1 left to right, 2 top to bottom, 3 both (the half-turn). Column b's edges
    // (links 0 and 2) run along v: a mirror in one flips the copy left to right, the glide that
    // carries the cell across it top to bottom; column a's edges run along u, the other way round.
    auto kindOf = [](int op, bool alongV) { return op == 2 ? 3 : (op == 5) == alongV ? 1 : 2; };
    auto place = [&](int slot, int kind, int colour) {
      if (kind == 3) plan[slot - 1] = VariantJob{true, {A, B, C}, sense * std::numbers::pi, 0, colour};
      else plan[slot - 1] = VariantJob{true, {A, B, C}, 0, kind, colour};
    };
    const int x = kindOf(opB, true), y = kindOf(opA, false);
    place(2, x, 1);
    place(3, y, 3);
    place(4, x ^ y, 2);
    plan[0] = VariantJob{true, {A, B, C}, 0, 0, 0};
    return plan;
  }

  const PointD points[6] = {A, B, C, A1, B1, C1};
  auto apply = [&](plan::Steps steps) {
    for (const plan::Step& s : steps) {
      VariantJob& job = plan[std::size_t(s.slot - 1)];
      job = VariantJob{true, {points[s.p], points[s.q], points[s.r]}, 0, 0, s.colour};
      if (s.make == plan::Make::Turn) job.angle = sense * s.angle;
      else if (s.make == plan::Make::FlipLR) job.flip = 1;
      else if (s.make == plan::Make::FlipTB) job.flip = 2;
    }
  };
  const plan::Ops ops{opA, opB, opC};
  const kalmetra::LatticeKind* kind = kalmetra::latticeKind(kalmetra::latticeOfGroup(group));
  for (const plan::GroupPlan& g : kind ? kind->rules.plans : std::span<const plan::GroupPlan>{}) {
    if (g.group != group) continue;
    for (const plan::Case& c : g.cases)
      if (!c.when || c.when(ops)) {
        apply(c.steps);
        break;
      }
    for (int col = 0; col < 3; ++col)
      if (g.columnOp && ops[std::size_t(col)] == g.columnOp) apply(g.byColumn[std::size_t(col)]);
  }
  plan[0] = VariantJob{true, {A, B, C}, 0, 0, 0};
  return plan;
}

void CMotifBitmap::SetMotif(paint::Bitmap motif, int bitCount) {
  m_hMotif = std::move(motif);
  m_nMotifBits = bitCount ? bitCount : (m_hMotif.empty() ? 0 : m_hMotif.bitsPerPixel());
}

void CMotifBitmap::Clear() {
  m_hMotif = paint::Bitmap();
  m_nMotifBits = 0;
  DeleteVariants();
}

void CMotifBitmap::DeleteVariants() {
  for (int k = 0; k < kSlots; ++k) {
    m_hCopies[k] = paint::Bitmap();
    m_spans[k] = OpaqueSpans();
  }
}

void CMotifBitmap::BuildVariants(PointD a, PointD b, PointD c, int group, int opA, int opB, int opC,
                                 const PointD ref[4], bool colourCopies) {
  m_bColourCopies = colourCopies;
  for (int j = 0; j < 4; ++j) m_ptRef[j] = ref[j];
  DeleteVariants();
  m_bTooLarge = false;
  if (int shape = WarpShapeOf(group)) m_nWarpShape = shape;
  if (!HasMotif()) return;
  const auto plan = PlanVariants(a, b, c, group, opA, opB, opC);
  // The copies together stay within a budget: all or none, so a huge cell is reported, not half drawn.
  std::int64_t bytes = 0;
  for (const VariantJob& job : plan) {
    if (!job.used) continue;
    const auto t = job.target();
    int w = 0, h = 0;
    if (!CopySize(t[0], t[1], t[2], m_hMotif.width(), m_hMotif.height(), w, h)) {
      // A degenerate cell has no shape to fill; only a too large one is worth telling.
      if (w < 0) m_bTooLarge = true;
      if (m_bTooLarge) return;
      continue;
    }
    bytes += std::int64_t(w) * h * 4;
    if (bytes > kMaxCopiesBytes) {
      m_bTooLarge = true;
      return;
    }
  }
  // The warps read 32-bit pixels; the flipped motifs are made once, only when a slot needs them.
  const paint::Bitmap source = m_hMotif.format() == paint::PixelFormat::Rgb32 ? paint::Bitmap() : m_hMotif.toRgb32();
  const paint::Bitmap& src = source.empty() ? m_hMotif : source;
  paint::Bitmap flipped[2];
  for (int k = 0; k < kSlots; ++k) {
    const VariantJob& job = plan[k];
    if (!job.used) continue;
    const paint::Bitmap* from = &src;
    if (job.flip) {
      paint::Bitmap& f = flipped[job.flip - 1];
      if (f.empty()) {
        const int w = src.width(), h = src.height();
        f = paint::Bitmap(w, h);
        for (int y = 0; y < h; ++y) {
          const std::uint32_t* in = src.rgbRow(job.flip == 2 ? h - 1 - y : y);
          std::uint32_t* out = f.rgbRow(y);
          if (job.flip == 1) std::reverse_copy(in, in + w, out);
          else std::copy(in, in + w, out);
        }
      }
      from = &f;
    }
    const auto t = job.target();
    Warp(t[0], t[1], t[2], from, k + 1, job.colour);
  }
  for (int k = 0; k < kSlots; ++k) BuildSpans(k);
}

void CMotifBitmap::WarpRotated(PointD p1, PointD p2, PointD p3, double angle, const paint::Bitmap* src, int slot,
                               int colour) {
  if (!src || src->empty()) return;
  Warp(Turn(p1, angle), Turn(p2, angle), Turn(p3, angle), src, slot, colour);
}

void CMotifBitmap::WarpMirrored(PointD p1, PointD p2, PointD p3, MirrorFlip flip, int slot, int colour) {
  if (!HasMotif()) return;
  paint::Bitmap src = m_hMotif.toRgb32();
  const int w = src.width(), h = src.height();
  paint::Bitmap f(w, h);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* in = src.rgbRow(flip == MirrorFlip::TopBottom ? h - 1 - y : y);
    std::uint32_t* out = f.rgbRow(y);
    if (flip == MirrorFlip::LeftRight) std::reverse_copy(in, in + w, out);
    else std::copy(in, in + w, out);
  }
  Warp(p1, p2, p3, &f, slot, colour);
}

namespace {

// The per-pixel steps of a warp: a along the motif's rows, b down its columns; false for points
// out of range or a cell too flat to fill (relative to its edges, so the test holds at any size).
bool WarpSteps(PointD P1, PointD P2, PointD P3, int w, int h, PointD& a, PointD& b, double& det) {
  for (const PointD& p : {P1, P2, P3})
    if (!(std::fabs(p.x) < 1e7) || !(std::fabs(p.y) < 1e7)) return false;
  a = {(P2.x - P1.x) / (w - 1), (P2.y - P1.y) / (w - 1)};
  b = {(P3.x - P1.x) / (h - 1), (P3.y - P1.y) / (h - 1)};
  det = a.x * b.y - a.y * b.x;
  const double scale = std::hypot(a.x, a.y) * std::hypot(b.x, b.y);
  return scale > 0 && std::fabs(det) > 1e-6 * scale;
}

}  // namespace

bool CMotifBitmap::CopySize(PointD P1, PointD P2, PointD P3, int motifW, int motifH, int& width, int& height) {
  width = height = 0;
  const int w = std::max(motifW, 2), h = std::max(motifH, 2);
  PointD a, b;
  double det;
  if (!WarpSteps(P1, P2, P3, w, h, a, b, det)) return false;
  const double xs[4] = {0, w * a.x, h * b.x, w * a.x + h * b.x};
  const double ys[4] = {0, w * a.y, h * b.y, w * a.y + h * b.y};
  const double cw = *std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4);
  const double ch = *std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4);
  if (!(cw >= 1 && ch >= 1)) return false;
  if (cw > kMaxDibSide || ch > kMaxDibSide || cw * ch > double(kMaxDibPixels)) {
    width = height = -1;  // too large
    return false;
  }
  width = Pinned(cw);
  height = Pinned(ch);
  return true;
}

void CMotifBitmap::Warp(PointD P1, PointD P2, PointD P3, const paint::Bitmap* srcIn, int slot, int colour) {
  if (!srcIn || srcIn->empty() || slot < 1 || slot > kSlots) return;
  paint::Bitmap& dst = m_hCopies[slot - 1];
  dst = paint::Bitmap();
  m_spans[slot - 1] = OpaqueSpans();
  const paint::Bitmap converted = srcIn->format() == paint::PixelFormat::Rgb32 ? paint::Bitmap() : srcIn->toRgb32();
  const paint::Bitmap& src = converted.empty() ? *srcIn : converted;
  const int sw = src.width(), sh = src.height();
  // A motif one pixel wide or high is warped as if that pixel were doubled, so the copy still
  // spans the cell and nothing divides by zero.
  const int w = std::max(sw, 2), h = std::max(sh, 2);
  PointD a, b;
  double det;
  // Collinear or nearly collinear points give no shape to fill.
  if (!WarpSteps(P1, P2, P3, w, h, a, b, det)) return;
  const double xs[4] = {0, w * a.x, h * b.x, w * a.x + h * b.x};
  const double ys[4] = {0, w * a.y, h * b.y, w * a.y + h * b.y};
  const double xlo = *std::min_element(xs, xs + 4), xhi = *std::max_element(xs, xs + 4);
  const double ylo = *std::min_element(ys, ys + 4), yhi = *std::max_element(ys, ys + 4);
  const double cw = xhi - xlo, ch = yhi - ylo;
  if (!(cw >= 1 && ch >= 1) || cw > kMaxDibSide || ch > kMaxDibSide || cw * ch > double(kMaxDibPixels)) return;
  const int W = Pinned(cw), H = Pinned(ch);
  dst = paint::Bitmap(W, H);
  dst.fill(m_crTransparent);

  const PointD P4{P2.x + P3.x - P1.x, P2.y + P3.y - P1.y};
  const double offX = P1.x - std::min({P1.x, P2.x, P3.x, P4.x});
  const double offY = P1.y - std::min({P1.y, P2.y, P3.y, P4.y});
  if (!m_bColourCopies) colour = 0;

  const int y0 = Pinned(ylo) - 1, y1 = Pinned(yhi + 1.5);
  const int x0 = Pinned(xlo) - 1, x1 = Pinned(xhi + 1.5);
  latticeRules(m_nWarpShape)
      .warpCopy({&src, &dst, m_ptRef, a, b, 1.0 / det, cw, ch, offX, offY, x0, x1, y0, y1, w, h, colour});
}

void CMotifBitmap::BuildSpans(int k) const {
  OpaqueSpans& s = m_spans[k];
  s = OpaqueSpans();
  const paint::Bitmap& copy = m_hCopies[k];
  if (copy.empty()) return;
  s.colour = m_crTransparent;
  s.valid = true;
  s.rowStart.reserve(std::size_t(copy.height()) + 1);
  const std::uint32_t key = m_crTransparent;
  for (int y = 0; y < copy.height(); ++y) {
    s.rowStart.push_back(std::uint32_t(s.runs.size()));
    const std::uint32_t* row = copy.rgbRow(y);
    int x = 0;
    const int w = copy.width();
    while (x < w) {
      while (x < w && row[x] == key) ++x;
      const int start = x;
      while (x < w && row[x] != key) ++x;
      if (x > start) s.runs.push_back({start, x});
    }
  }
  s.rowStart.push_back(std::uint32_t(s.runs.size()));
}

void CMotifBitmap::DrawVariant(paint::DC& dc, int x, int y, int variant) const {
  if (variant < 1 || variant > kSlots) return;
  const int k = variant - 1;
  const paint::Bitmap& copy = m_hCopies[k];
  if (copy.empty()) return;
  if (!m_spans[k].valid || m_spans[k].colour != m_crTransparent) BuildSpans(k);
  const OpaqueSpans& s = m_spans[k];
  // GDI's mask blit leaves the target's colours for the next drawing as follows.
  dc.setBkColor(paint::kWhite);
  dc.setTextColor(paint::kBlack);

  if (dc.mapMode() == paint::MapMode::Text) {
    // One logical unit is one pixel: copy the opaque runs straight into the target's rows.
    const PointD origin = dc.toDevice({double(x), double(y)});
    const int ox = int(std::lround(origin.x)), oy = int(std::lround(origin.y));
    const paint::Rect clip = dc.clip();
    paint::Bitmap& target = dc.bitmap();
    if (target.format() == paint::PixelFormat::Rgb32) {
      const int rowLo = std::max(0, clip.top - oy), rowHi = std::min(copy.height(), clip.bottom - oy);
      for (int r = rowLo; r < rowHi; ++r) {
        std::uint32_t* out = target.rgbRow(oy + r);
        const std::uint32_t* in = copy.rgbRow(r);
        for (std::uint32_t i = s.rowStart[r]; i < s.rowStart[r + 1]; ++i) {
          const int a = std::max(s.runs[i].x0 + ox, clip.left), b = std::min(s.runs[i].x1 + ox, clip.right);
          if (a < b) std::memcpy(out + a, in + (a - ox), std::size_t(b - a) * 4);
        }
      }
      return;
    }
  }
  // Any other mapping: the classic mask blit through the device context.
  paint::Bitmap mask = paint::Bitmap::mono(copy.width(), copy.height());
  paint::Bitmap colour = copy;
  for (int r = 0; r < copy.height(); ++r) {
    std::uint8_t* m = mask.indexRow(r);
    std::fill(m, m + copy.width(), std::uint8_t(1));
    std::uint32_t* c = colour.rgbRow(r);
    std::fill(c, c + copy.width(), 0u);
    for (std::uint32_t i = s.rowStart[r]; i < s.rowStart[r + 1]; ++i)
      for (int q = s.runs[i].x0; q < s.runs[i].x1; ++q) {
        m[q] = 0;
        c[q] = copy.rgbRow(r)[q];
      }
  }
  dc.bitBlt(x, y, copy.width(), copy.height(), mask, 0, 0, paint::Rop::SrcAnd);
  dc.bitBlt(x, y, copy.width(), copy.height(), colour, 0, 0, paint::Rop::SrcPaint);
}

}  // namespace kalmetra
