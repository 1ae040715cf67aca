/*
 * Holds an ordered list of shared attractor references, moved between lists and written to and
 * read from XML; entries are told apart by identity, not by code.
 */
#include "attract/attractor_list.h"

#include <algorithm>

#include "attract/read_notes.h"
#include "xml/document.h"

namespace attract {

bool CAttractorList::Remove(const CAttractor* a) {
  // Removes only the first entry holding this very object; an equal copy does not match.
  auto it = std::find_if(m_items.begin(), m_items.end(), [a](const CAttractorRef& r) { return r.get() == a; });
  if (it == m_items.end()) return false;
  m_items.erase(it);
  return true;
}

void CAttractorList::Append(CAttractorList& other) {
  // Moves every entry over and leaves the other list empty.
  for (CAttractorRef& r : other.m_items) m_items.push_back(std::move(r));
  other.m_items.clear();
}

void CAttractorList::SaveXml(figures::xml::Element& parent, int limit) const {
  // A negative limit writes every entry; otherwise the first limit, so 0 writes none.
  std::size_t n = limit < 0 ? m_items.size() : std::min(m_items.size(), static_cast<std::size_t>(limit));
  for (std::size_t i = 0; i < n; ++i) m_items[i]->WriteXml(parent);
}

void CAttractorList::LoadXml(const figures::xml::Node& parent, ReadNotes* notes, std::string_view entryName) {
  std::size_t number = 0;
  for (const figures::xml::Node& child : parent.Children()) {
    if (notes) notes->SetPlace(std::string(entryName) + " " + std::to_string(++number));
    // Every child becomes an entry, unusable ones included, numbered from 1 in the notes.
    AddTail(CAttractor::FromXml(child, notes));
  }
}

}  // namespace attract
