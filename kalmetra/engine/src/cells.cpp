/*
 * Keeps cells in one linked list: the front, up to m_pLastActive, holds the built cells and the
 * rest are spares. beginBuild puts the model cell at the head as the only active cell. takeCell
 * then hands out the next spare, allocating one at the tail when none is left. reset detaches the
 * model and turns every other cell back into a spare.
 */
#include "kalmetra/cells.h"

namespace kalmetra {

std::size_t CCellList::activeCount() const {
  std::size_t n = 0;
  forEachActive([&](CGridCell*) { ++n; });
  return n;
}

void CCellList::reset() {
  std::vector<CGridCell*> formerActive;
  std::vector<CGridCell*> spares;
  // Cells up to and including m_pLastActive are active; with no last active cell, every cell is a
  // spare.
  bool active = m_pLastActive != nullptr;
  for (CGridCell* c = m_pHead; c; c = c->next) {
    if (active) {
      c->clearLinks();
      if (c != m_pModel) formerActive.push_back(c);
    } else if (c != m_pModel) {
      spares.push_back(c);
    }
    if (c == m_pLastActive) active = false;
  }
  // Old spares first, then the former active cells in their order.
  spares.insert(spares.end(), formerActive.begin(), formerActive.end());
  m_pModel->next = m_pModel->prev = nullptr;
  CGridCell* prev = nullptr;
  for (CGridCell* c : spares) {
    c->prev = prev;
    c->next = nullptr;
    if (prev) prev->next = c;
    prev = c;
  }
  m_pHead = spares.empty() ? nullptr : spares.front();
  m_pTail = prev;
  m_pLastActive = nullptr;
}

void CCellList::beginBuild() {
  m_pModel->prev = nullptr;
  m_pModel->next = m_pHead;
  if (m_pHead) m_pHead->prev = m_pModel;
  m_pHead = m_pModel;
  if (!m_pTail) m_pTail = m_pModel;
  m_pLastActive = m_pModel;
}

CGridCell* CCellList::takeCell() {
  // Without an active cell the head is the first spare.
  CGridCell* c = m_pLastActive ? m_pLastActive->next : m_pHead;
  if (!c) {
    m_storage.push_back(std::make_unique<CGridCell>());
    c = m_storage.back().get();
    c->prev = m_pTail;
    if (m_pTail) m_pTail->next = c;
    else m_pHead = c;
    m_pTail = c;
  }
  m_pLastActive = c;
  return c;
}

}  // namespace kalmetra
