#pragma once
// The lattice model of one wallpaper pattern: the model cell, the edge operations, the group code
// and the cells that cover the drawing area, built anew before every drawing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive.h"
#include "kalmetra/cells.h"
#include "kalmetra/error.h"
#include "kalmetra/lattice.h"
#include "kalmetra/motif_bitmap.h"
#include "paint/dc.h"
#include "paint/types.h"

namespace kalmetra {

// Edge-operation codes: the 1-based row of the ticked box in the edge's column of the panel, whose
// rows each lattice type's file lists (kRows): the quadrilateral's 1 translation, 2 rotation 180,
// 3 rotation 120, 4 rotation 90, 5 mirror, 6 glide.
using EdgeOperation = int;

class CGrid {
 public:
  CGrid();
  CGrid(const CGrid&) = delete;
  CGrid& operator=(const CGrid&) = delete;

  // Most cells one build may create; a crafted tiny cell stops here instead of filling memory.
  static constexpr std::size_t kMaxCells = kMaxBuiltCells;

  // --- the model, read here; the grid alone writes it, through the operations below
  kalmetra::LatticeType Type() const { return m_nLatticeType; }
  bool ShowLattice() const { return m_bShowLattice; }
  bool ColourCopies() const { return m_bColourCopies; }
  const CGridCell& CellModel() const { return m_cellModel; }
  const paint::Rect& DrawArea() const { return m_rcDraw; }
  bool AltQuadLayout() const { return m_bAltQuadLayout; }
  bool Dirty() const { return m_bDirty; }
  const CMotifBitmap& Motif() const { return m_motif; }
  const CCellList& Cells() const { return m_cells; }
  std::span<const int, 4> EdgeOps() const { return m_nEdgeOp; }
  int EnableMask() const { return m_nEnableMask; }
  int Group() const { return m_nGroup; }
  int AppliedGroup() const { return m_nAppliedGroup; }

  // The lattice as one piece: type, model cell, edge operations, enable mask, groups, layout and
  // dirty flag. Applying takes over every field of the settings.
  kalmetra::LatticeSettings Lattice() const;
  void ApplyLattice(const kalmetra::LatticeSettings& s);
  kalmetra::Cell ModelCell() const {
    return {m_cellModel.pt[0], m_cellModel.pt[1], m_cellModel.pt[2], m_cellModel.pt[3]};
  }
  // Writes P0..P(n-1) of the model cell (a triangle edit leaves P3 alone).
  void SetModelCell(const kalmetra::Cell& c, int n = 4) {
    for (int k = 0; k < n; ++k) m_cellModel.pt[k] = c[std::size_t(k)];
  }
  void ResetCells() { m_cells.reset(); }

  // The editor's changes, one operation each.
  void SetDrawArea(const paint::Rect& r) { m_rcDraw = r; }
  void SetShowLattice(bool on) { m_bShowLattice = on; }
  void SetColourCopies(bool on) { m_bColourCopies = on; }
  // The motif copies are rebuilt before the next drawing that shows them.
  void MarkDirty() { m_bDirty = true; }
  void SetGroup(int group) { m_nGroup = group; }
  // Ticks classified but never applied stop counting: the group is the applied one again.
  void ResumeAppliedGroup() { m_nGroup = m_nAppliedGroup; }
  // The motif's transparent colour; the copies are rebuilt with it.
  void SetTransparentColour(paint::Color c) {
    m_motif.m_crTransparent = c;
    m_bDirty = true;
  }
  // The motif picture, as CMotifBitmap takes it (a refused file or DIB throws EngineError and keeps
  // the motif). The copies stay until the next rebuild: MarkDirty asks for it.
  void SetMotif(paint::Bitmap motif, int bitCount = 0) { m_motif.SetMotif(std::move(motif), bitCount); }
  void LoadMotifFromFile(const std::string& path) { m_motif.LoadFromFile(path); }
  void LoadMotifFromDib(std::span<const std::uint8_t> dib) { m_motif.LoadFromDib(dib); }
  void ClearMotif() { m_motif.Clear(); }
  // The end of a drag: a triangle's P3 completes its parallelogram (P1 - P0 + P2), and the copies
  // are rebuilt at once for the grid's group, the dirty flag left as it is.
  void FinishDrag();
  // Rebuilds the motif copies from the model cell for `group` (a triangle's P3 must be complete).
  void RebuildCopies(int group);

  // Builds the cells of the grid's lattice inside the drawing area (none for a type no lattice has).
  void BuildCells(int group);
  static std::uint32_t TriangleKey(const DPoint& p, const DPoint& q, const DPoint& r);

  // Variant code of a neighbour of a cell with variant `variant` across edge `edge` (link + 1);
  // 0 outside the rule. `unused` is ignored (the builders pass an edge-operation code there).
  int NeighbourVariant(int variant, int unused, int edge, int group) const;

  // Builds the cells, rebuilds the motif copies when dirty and motifs are drawn, draws every cell.
  // The caller sets m_rcDraw and selects the brush that fills the vertex circles.
  void Draw(paint::DC& dc, bool drawMotifs, int group);
  void DrawCell(paint::DC& dc, const CGridCell& cell, bool drawMotifs);
  CGridCell* HitTestVertex(int x, int y) const;

  // The parallelogram A, B, C, B + C - A that the copy of a cell with points p fills on a lattice
  // of the type (the quadrilateral's for a code no lattice has).
  static void MotifArea(int type, const DPoint p[4], DPoint area[4]);

  // --- the grid's part of the ".kmt" document: the motif as a BMP file image (none without a
  // motif), then 104 bytes of fields. Stored little-endian.
  static constexpr std::size_t kFieldBytes = 104;
  void Store(std::vector<std::uint8_t>& out) const;
  // A stored triangle cell that its lattice cannot draw (free moves of older versions saved such
  // cells) is refused, unless this gives the cell to load in its place (nullopt: refuse).
  using CellFit = std::function<std::optional<kalmetra::Cell>(const kalmetra::LatticeSettings& stored)>;
  // Reads the grid part from the start of a whole document file whose grid part is followed by
  // exactly `trailingBytes` bytes (the document's own fields). On success sets m_bDirty and
  // returns the grid part's length; *cellReplaced tells whether fitCell's cell was taken. A damaged
  // part throws EngineError with the message and changes nothing.
  std::size_t Load(std::span<const std::uint8_t> file, std::size_t trailingBytes, const CellFit& fitCell = {},
                   bool* cellReplaced = nullptr);
  // What can be told of a document of `size` bytes before it is read whole: from its first bytes
  // (`head`, the image's file and information headers: kHeadBytes) and its last kFieldBytes +
  // trailingBytes (`tail`). Throws EngineError where Load would refuse the whole file.
  static constexpr std::size_t kHeadBytes = 14 + 40;
  static void CheckFrame(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail, std::uint64_t size,
                         std::size_t trailingBytes, const CellFit& fitCell = {});
  // The same through the document's archive: storing writes the grid part at the writer's position;
  // loading reads from the reader's position (the start of the document) to the end of the file and
  // leaves the reader behind the grid part. A damaged file, or one the archive cannot read or write,
  // throws EngineError, the grid unchanged.
  void Serialize(archive::Writer& ar) const;
  void Serialize(archive::Reader& ar, std::size_t trailingBytes);

 private:
  // A cell of three points (the triangle's) whose P3 completes the parallelogram its copies fill.
  bool CompletesParallelogram() const;

  kalmetra::LatticeType m_nLatticeType = kalmetra::kNoLattice;
  bool m_bShowLattice = true;
  bool m_bColourCopies = false;
  CGridCell m_cellModel;
  paint::Rect m_rcDraw{};
  bool m_bAltQuadLayout = false;
  bool m_bDirty = false;
  CMotifBitmap m_motif;
  CCellList m_cells{&m_cellModel};
  int m_nEdgeOp[4] = {1, 1, 1, 1};
  int m_nEnableMask = 15;
  int m_nGroup = 1;
  int m_nAppliedGroup = 1;
};

}  // namespace kalmetra
