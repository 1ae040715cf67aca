#pragma once
// The cells that cover a drawing area, as the lattice builders make them and the grid draws them.
#include <cstddef>
#include <memory>
#include <vector>

#include "paint/types.h"

namespace kalmetra {

using DPoint = paint::PointD;

struct CGridCell {
  // P0..P(n-1) in the cell's own numbering, n the type's LatticeKind::cellPoints; P4 holds the
  // centre of the cells that the builders of four-point cells make.
  DPoint pt[5]{};
  CGridCell* links[6]{};  // neighbour across each edge, null where there is none
  int variant = 0;        // which motif copy is drawn: 1..12
  CGridCell* next = nullptr;
  CGridCell* prev = nullptr;

  void clearLinks() {
    for (auto*& l : links) l = nullptr;
  }
};

// The grid's cells: a chain through next/prev. The active cells run from head to lastActive; the
// cells behind it are spares kept from earlier builds and reused before anything is allocated.
class CCellList {
 public:
  explicit CCellList(CGridCell* model) : m_pModel(model), m_pHead(model), m_pTail(model), m_pLastActive(model) {}
  CCellList(const CCellList&) = delete;
  CCellList& operator=(const CCellList&) = delete;

  CGridCell* model() const { return m_pModel; }
  CGridCell* head() const { return m_pHead; }
  CGridCell* tail() const { return m_pTail; }
  CGridCell* lastActive() const { return m_pLastActive; }
  std::size_t allocated() const { return m_storage.size(); }  // heap cells (spares and active)
  std::size_t activeCount() const;

  // Empties the active part: links cleared, model taken out, former active cells behind the spares.
  void reset();
  // Puts the model cell back at the head as the only active cell (start of a build).
  void beginBuild();
  // The next spare behind the last active cell, or a new cleared cell at the tail; it becomes the
  // last active cell.
  CGridCell* takeCell();

  // Calls f for every active cell, head first.
  template <class F>
  void forEachActive(F&& f) const {
    if (!m_pLastActive) return;
    for (CGridCell* c = m_pHead; c; c = c->next) {
      f(c);
      if (c == m_pLastActive) break;
    }
  }

 private:
  CGridCell* m_pModel;
  CGridCell* m_pHead;
  CGridCell* m_pTail;
  CGridCell* m_pLastActive;
  std::vector<std::unique_ptr<CGridCell>> m_storage;  // owns every cell but the model
};

// Most cells one build may create; a crafted tiny cell stops here instead of filling memory.
inline constexpr std::size_t kMaxBuiltCells = 60000;

}  // namespace kalmetra
