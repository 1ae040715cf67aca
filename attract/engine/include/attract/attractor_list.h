#pragma once
// A collection of attractor handles: Saved, Favorites and History of the document.

#include <cstddef>
#include <deque>
#include <string_view>

#include "attract/attractor.h"

namespace attract {

class CAttractorList {
 public:
  void AddHead(CAttractorRef a) { m_items.push_front(std::move(a)); }
  void AddTail(CAttractorRef a) { m_items.push_back(std::move(a)); }
  // The entry at an index, or an empty handle when there is none.
  CAttractorRef GetAt(std::size_t index) const { return index < m_items.size() ? m_items[index] : CAttractorRef(); }
  std::size_t GetCount() const { return m_items.size(); }
  bool IsEmpty() const { return m_items.empty(); }
  void RemoveAll() { m_items.clear(); }
  // Removes the first entry holding this attractor; false when there is none.
  bool Remove(const CAttractor* a);
  void Swap(CAttractorList& other) noexcept { m_items.swap(other.m_items); }
  // Moves every entry of `other` to the end of this list.
  void Append(CAttractorList& other);

  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

  // Writes at most `limit` entries from the head (all of them when limit is negative).
  void SaveXml(figures::xml::Element& parent, int limit) const;
  // Appends one attractor per child node of `parent`; throws figures::xml::Error at a child that
  // is not an element, keeping what was appended before it. What cannot be taken goes into `notes`,
  // placed as "<entryName> <number>".
  void LoadXml(const figures::xml::Node& parent, ReadNotes* notes = nullptr, std::string_view entryName = {});

 private:
  std::deque<CAttractorRef> m_items;
};

}  // namespace attract
