#pragma once
// The motif picture of a pattern and its twelve transformed copies, one per variant code.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kalmetra/dib.h"
#include "kalmetra/lattice.h"
#include "paint/bitmap.h"
#include "paint/dc.h"
#include "paint/types.h"

namespace kalmetra {

enum class MirrorFlip { LeftRight, TopBottom };

// How one copy slot is made: the motif (flipped or not) warped onto three points that are first
// turned by `angle` about the origin.
struct VariantJob {
  bool used = false;
  paint::PointD p[3]{};
  double angle = 0;  // radians; 0: no turn
  int flip = 0;      // 0 none, 1 left to right, 2 top to bottom
  int colour = 0;    // colour index 0..3
  // The three target points after the turn.
  std::array<paint::PointD, 3> target() const;
};

// The rectangle combinations whose opposite edges carry the same isometry, at least one pair a
// half-turn and the other a half-turn, mirror or glide (H H H H: p2; H M H M, M H M H: pmg; H G H G,
// G H G H: pgg). Crossing an edge turns or flips the copy by that edge's own isometry, so the copies
// are the rectangle's four symmetries and a cell's copy depends only on the parity of its column
// and row. Column codes as the panels write them: 2 half-turn, 5 mirror, 6 glide.
bool PairedEdges(int group, int opA, int opB, int opC);

class CMotifBitmap {
 public:
  static constexpr int kSlots = 12;
  // Most bytes the copies of one build may take together; a larger cell builds no copy at all.
  static constexpr std::int64_t kMaxCopiesBytes = std::int64_t(256) << 20;

  CMotifBitmap() = default;
  CMotifBitmap(const CMotifBitmap&) = delete;
  CMotifBitmap& operator=(const CMotifBitmap&) = delete;

  bool m_bColourCopies = false;
  int m_nWarpShape = 0;  // the lattice type whose copies these are: it cuts them out (0: the parallelogram)
  paint::Color m_crTransparent = 0xffffff;
  paint::Bitmap m_hMotif;  // empty: no motif
  int m_nMotifBits = 0;    // bits per pixel the motif is stored with (1, 4, 8, 16, 24 or 32)
  paint::Bitmap m_hCopies[kSlots];
  paint::PointD m_ptRef[4]{};
  // Set by BuildVariants when the cell is too large for its copies: nothing is drawn then.
  bool m_bTooLarge = false;

  bool HasMotif() const { return !m_hMotif.empty(); }
  // Replaces the motif (the copies stay until the next BuildVariants). bitCount 0: the bitmap's own.
  void SetMotif(paint::Bitmap motif, int bitCount = 0);
  // Loads a BMP file as the motif. A file that cannot be read throws EngineError (with its path) and
  // keeps the motif.
  void LoadFromFile(const std::string& path);
  // Takes a packed DIB (the clipboard's form) as the motif; a refused one throws EngineError and keeps
  // the motif.
  void LoadFromDib(std::span<const std::uint8_t> dib);
  void Clear();
  void DeleteVariants();

  // Rebuilds the copies for the group from the cell's three points A, B, C, the edge operations of
  // columns a, b, c, the model cell's P0..P3 and the colour-copies flag.
  void BuildVariants(paint::PointD a, paint::PointD b, paint::PointD c, int group, int opA, int opB, int opC,
                     const paint::PointD ref[4], bool colourCopies);
  // Draws copy `variant` (1..12) with its top-left at (x, y), the transparent colour left out.
  void DrawVariant(paint::DC& dc, int x, int y, int variant) const;

  // The recipe of every slot for a group; slot k is element k - 1 (slot 1 always W(A, B, C)).
  // Rotation angles are negated when A, B, C run clockwise on screen (cross(B-A, C-A) < 0, y down)
  // so that the turned copies line up with the cells the neighbour rule gives them.
  static std::array<VariantJob, kSlots> PlanVariants(paint::PointD a, paint::PointD b, paint::PointD c, int group,
                                                     int opA, int opB, int opC);
  // The lattice type code of the group's lattice: the shape its copies are cut to; 0 for none.
  static int WarpShapeOf(int group);
  // Size of the copy a warp onto P1, P2, P3 makes of a w x h motif; false for a degenerate or
  // too large one (no copy).
  static bool CopySize(paint::PointD p1, paint::PointD p2, paint::PointD p3, int motifW, int motifH, int& width,
                       int& height);

  void Warp(paint::PointD p1, paint::PointD p2, paint::PointD p3, const paint::Bitmap* src, int slot, int colour);
  void WarpRotated(paint::PointD p1, paint::PointD p2, paint::PointD p3, double angle, const paint::Bitmap* src,
                   int slot, int colour);
  void WarpMirrored(paint::PointD p1, paint::PointD p2, paint::PointD p3, MirrorFlip flip, int slot, int colour);
  static paint::Color PermuteColour(paint::Color c, int index);

  // --- packed DIBs and BMP file images
  // A packed DIB of the bitmap (BI_RGB only; null for anything else), drawn 1:1 at (x, y) into dc
  // when one is given. bitCount 0: 32 for a 32-bit bitmap, the palette depth for an indexed one;
  // 16 or 24 write a 32-bit bitmap at that depth.
  static Dib BitmapToDib(const paint::Bitmap* bitmap, paint::DC* dc = nullptr, int x = 0, int y = 0,
                         std::uint32_t compression = BI_RGB, int bitCount = 0);
  // A 32-bit bitmap of the DIB; throws EngineError for a damaged or unsupported one.
  static paint::Bitmap DibToBitmap(std::span<const std::uint8_t> dib, int* bitCount = nullptr);
  // Appends the BMP file image of a packed DIB with a 40-byte header; false (nothing written)
  // otherwise. Stores the pixel-data size into biSizeImage of `dib` for uncompressed DIBs.
  static bool WriteBmp(Dib& dib, std::vector<std::uint8_t>& file);
  // Reads a BMP file image at `pos`: returns the packed DIB and moves `pos` past the image; throws
  // EngineError (`pos` unchanged) for a short image, a wrong type or an inconsistent header.
  static Dib ReadBmp(std::span<const std::uint8_t> file, std::size_t& pos);
  // The same without a copy: the packed DIB as a part of `file`.
  static std::span<const std::uint8_t> BmpImage(std::span<const std::uint8_t> file, std::size_t& pos);

  // The motif's part of the document: its BMP file image, nothing without a motif.
  void Store(std::vector<std::uint8_t>& out) const;

 private:
  struct Run {
    int x0, x1;  // opaque pixels [x0, x1) of one row
  };
  struct OpaqueSpans {
    paint::Color colour = 0;
    bool valid = false;
    std::vector<std::uint32_t> rowStart;  // index into runs; size height + 1
    std::vector<Run> runs;
  };
  void BuildSpans(int slot) const;
  mutable OpaqueSpans m_spans[kSlots];
};

// Inline: every copy pixel goes through it.
inline paint::Color CMotifBitmap::PermuteColour(paint::Color c, int index) {
  const int r = paint::red(c), g = paint::green(c), b = paint::blue(c);
  switch (index) {
    case 1: return paint::rgb(g, b, r);
    case 2: return paint::rgb(b, r, g);
    case 3: {
      const int m = std::max({r, g, b});
      const int rest = std::max(0, r + g + b - 2 * m);
      if (b == m) return paint::rgb(m, rest, m);  // blue, then red after it
      if (g == m) return paint::rgb(rest, m, m);  // green, then blue
      return paint::rgb(m, m, rest);              // red, then green
    }
    default: return c;
  }
}

}  // namespace kalmetra
