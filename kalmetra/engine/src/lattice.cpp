/*
 * Keeps a table of every lattice kind, each row made by that type's own Kind function, and answers
 * panel questions from it: which bit a tick uses, which lattice owns a symmetry group, whether a
 * tick set is allowed, why not, and which edge operations it gives. A tick bit packs row and edge
 * as row * edges + edge. Types not in the table fall back to the quad lattice's layout and
 * combinations.
 */
#include "kalmetra/lattice.h"

#include <algorithm>
#include <bit>

namespace kalmetra {

int PanelLayout::bit(Op op, int edge) const {
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r] == op) return int(r) * edges + edge;
  return -1;
}

// The lattice types, each row defined in the type's own file.
#define KALMETRA_DECLARE_KIND(Name, ...) const LatticeKind& Name##Kind();
KALMETRA_LATTICE_TYPES(KALMETRA_DECLARE_KIND)
#undef KALMETRA_DECLARE_KIND

std::span<const LatticeKind> latticeKinds() {
#define KALMETRA_KIND_ROW(Name, ...) Name##Kind(),
  // Built on the first call and kept, so every pointer handed out by the lookups below stays
  // valid.
  static const LatticeKind kinds[] = {KALMETRA_LATTICE_TYPES(KALMETRA_KIND_ROW)};
#undef KALMETRA_KIND_ROW
  return kinds;
}

const LatticeKind* latticeKind(int type) {
  for (const LatticeKind& k : latticeKinds())
    if (k.type == type) return &k;
  return nullptr;
}

LatticeType latticeOfGroup(int group) {
  for (const LatticeKind& k : latticeKinds())
    if (std::find(k.groups.begin(), k.groups.end(), group) != k.groups.end()) return k.type;
  return kNoLattice;
}

const PanelLayout& panelLayout(LatticeType type) {
  const LatticeKind* k = latticeKind(type);
  return k ? k->layout : latticeKind(kQuad)->layout;
}

const std::vector<TickSet>& allowedCombinations(LatticeType type) {
  const LatticeKind* k = latticeKind(type);
  return k ? k->combinations : latticeKind(kQuad)->combinations;
}

int countTicks(TickSet s) { return std::popcount(s); }

bool panelCanTick(LatticeType t, TickSet s) {
  const LatticeKind* k = latticeKind(t);
  if (!k) return false;
  const auto& c = k->combinations;
  // A set passes when all its ticks lie inside one combination, so any subset of an allowed
  // combination passes too.
  return std::any_of(c.begin(), c.end(), [s](TickSet comb) { return (s & ~comb) == 0; });
}

const char* tickFault(LatticeType t, TickSet s) {
  if (panelCanTick(t, s)) return nullptr;
  const PanelLayout& l = panelLayout(t);
  if (l.boxes() < 32 && (s >> l.boxes()) != 0) return "Dokument obsahuje zaškrtnutí mimo panel tohoto typu mřížky.";
  for (int e = 0; e < l.edges; ++e) {
    int ticks = 0;
    for (std::size_t r = 0; r < l.rows.size(); ++r) ticks += (s >> (int(r) * l.edges + e)) & 1u;
    if (ticks > 1) return "Dokument má u jedné hrany zaškrtnuto více operací: panel dovoluje u každé hrany jen jednu.";
  }
  return "Dokument obsahuje kombinaci operací hran, kterou panel tohoto typu mřížky nedovoluje.";
}

std::array<int, 4> edgeOperations(LatticeType type, TickSet ticks) {
  const PanelLayout& l = panelLayout(type);
  std::array<int, 4> ops{};
  for (int b = 0; b < l.boxes(); ++b)
    if ((ticks >> b) & 1u) ops[std::size_t(l.edgeOfBit(b))] += b / l.edges + 1;
  return ops;
}

}  // namespace kalmetra
