// Which motif copy a new cell shows, from the cell it was built from and the edge crossed.
#include "kalmetra/grid.h"

namespace kalmetra {

namespace {

// One row per variant and one column per edge; each entry is the variant the neighbour across that
// edge shows, stored row-major.
struct VariantTable {
  int group;
  int rows;         // variants 1..rows
  int edges;        // columns
  const int* next;  // rows x edges
};

// Triangle lattice, edges 1..3.
constexpr int kP4m[] = {2, 8, 4, 1, 3, 7, 4, 2, 6, 3, 5, 1, 6, 4, 8, 5, 7, 3, 8, 6, 2, 7, 1, 5};
constexpr int kP4g[] = {8, 2, 4, 3, 1, 7, 6, 4, 2, 1, 3, 5, 4, 6, 8, 7, 5, 3, 2, 8, 6, 5, 7, 1};
constexpr int kP3ml[] = {2, 6, 4, 1, 3, 5, 4, 2, 6, 3, 5, 1, 6, 4, 2, 5, 1, 3};
constexpr int kP3lm[] = {6, 2, 3, 4, 3, 1, 5, 1, 2, 2, 6, 5, 3, 4, 6, 1, 5, 4};
constexpr int kP6[] = {6, 2, 3, 4, 3, 1, 5, 1, 2, 2, 5, 6, 3, 6, 4, 1, 4, 5};
constexpr int kP6m[] = {11, 2,  6, 10, 1, 3, 7, 4, 2,  12, 3,  5, 9, 6,  4,  8, 5, 1,
                        3,  12, 8, 6,  9, 7, 5, 8, 10, 2,  11, 9, 1, 10, 12, 4, 7, 11};
constexpr int kPmgT[] = {3, 2, 2, 4, 1, 1, 1, 4, 4, 2, 3, 3};
constexpr int kP2T[] = {2, 2, 2, 1, 1, 1};
constexpr int kP4T[] = {3, 2, 4, 4, 1, 3, 2, 4, 1, 1, 3, 2};
constexpr int kCmmT[] = {4, 2, 3, 3, 1, 4, 2, 4, 1, 1, 3, 2};

// Parallelogram lattice, edges 1..4.
constexpr int kQ1[] = {2, 2, 2, 2, 1, 1, 1, 1};
constexpr int kQ2[] = {2, 1, 2, 1, 1, 2, 1, 2};
constexpr int kQ6[] = {2, 4, 2, 4, 1, 3, 1, 3, 4, 2, 4, 2, 3, 1, 3, 1};
constexpr int kQ7[] = {2, 1, 4, 1, 3, 2, 1, 2, 4, 3, 2, 3, 1, 4, 3, 4};
constexpr int kQ9[] = {2, 3, 4, 3, 3, 4, 1, 4, 4, 1, 2, 1, 1, 2, 3, 2};
constexpr int kQ13[] = {3, 2, 3, 2, 1, 3, 1, 3, 2, 1, 2, 1};

// Hexagon lattice.
constexpr int kH22[] = {2, 3, 2, 3, 2, 3, 3, 1, 3, 1, 3, 1, 1, 2, 1, 2, 1, 2};
constexpr int kH24[] = {1, 2, 2, 2, 1, 1};

// A group not listed has no table and always yields 0.
constexpr VariantTable kTriangleTables[] = {
    {11, 8, 3, kP4m},  {12, 8, 3, kP4g},  {14, 6, 3, kP3ml}, {15, 6, 3, kP3lm}, {16, 6, 3, kP6},
    {17, 12, 3, kP6m}, {18, 4, 3, kPmgT}, {19, 2, 3, kP2T},  {20, 4, 3, kP4T},  {21, 4, 3, kCmmT},
};
// Several groups share one table; for example, groups 1 and 5 both use kQ1.
constexpr VariantTable kQuadTables[] = {
    {1, 2, 4, kQ1}, {5, 2, 4, kQ1},  {2, 2, 4, kQ2}, {3, 2, 4, kQ2}, {4, 2, 4, kQ2},   {6, 4, 4, kQ6},
    {8, 4, 4, kQ6}, {10, 4, 4, kQ6}, {7, 4, 4, kQ7}, {9, 4, 4, kQ9}, {13, 3, 4, kQ13},
};
constexpr VariantTable kHexagonTables[] = {{22, 3, 6, kH22}, {23, 3, 6, kH22}, {24, 2, 3, kH24}};

// Cyclic shifts of the three triangle edges.
int Rot3a(int e) { return e % 3 + 1; }        // 1,2,3 -> 2,3,1
int Rot3b(int e) { return (e + 1) % 3 + 1; }  // 1,2,3 -> 3,1,2

// Returns the first table for the group, or null.
template <std::size_t N>
const VariantTable* Find(const VariantTable (&tables)[N], int group) {
  for (const auto& t : tables)
    if (t.group == group) return &t;
  return nullptr;
}

}  // namespace

// Remaps the edge number by lattice type, group and the edge operations m_nEdgeOp, then reads the
// group's table. It returns 0 for an unknown lattice type, an unknown group, or an edge or variant
// outside the table. The second parameter is ignored.
int CGrid::NeighbourVariant(int variant, int /*unused*/, int edge, int group) const {
  const int a = m_nEdgeOp[0], b = m_nEdgeOp[1], c = m_nEdgeOp[2];
  const VariantTable* table = nullptr;
  int e = edge;
  switch (m_nLatticeType) {
    case kalmetra::kTriangle:
      table = Find(kTriangleTables, group);
      if (e < 1 || e > 3) return 0;
      switch (group) {
        case 12:
          // The shifts are applied in turn, and when both conditions hold they cancel: edge 1 goes
          // to 2 and back to 1.
          if (a == 4) e = Rot3a(e);
          if (c == 4) e = Rot3b(e);
          break;
        case 15:
        case 18:
          if (b == 4) e = Rot3b(e);
          if (c == 4) e = Rot3a(e);
          break;
        case 16:
          if (b == 1) e = Rot3b(e);
          if (c == 1) e = Rot3a(e);
          break;
        case 20:
          if (c == 1) e = Rot3b(e);
          if (a == 1) e = Rot3a(e);
          break;
        case 21:
          if (a == 4) e = Rot3a(e);
          if (b == 4) e = Rot3b(e);
          break;
        default: break;
      }
      break;
    case kalmetra::kQuad:
      table = Find(kQuadTables, group);
      if (e < 1 || e > 4) return 0;
      // These combinations are computed directly, without a table.
      if (PairedEdges(group, a, b, c)) {
        // H H H H: every crossing turns the copy; otherwise links 0 and 2 (odd edge numbers) flip
        // bit 0 of the copy's number less one and links 1 and 3 bit 1
        if (variant < 1 || variant > (group == 2 ? 2 : 4)) return 0;
        // Group 2 swaps variants 1 and 2 across every edge.
        if (group == 2) return 3 - variant;
        // For example, variant 3 across edge 1 gives (2 ^ 1) + 1 = 4, and across edge 2 gives (2 ^
        // 2) + 1 = 1.
        return ((variant - 1) ^ (e % 2 == 1 ? 1 : 2)) + 1;
      }
      switch (group) {
        case 2:
          // This shifts the edge back by one: edge 1 becomes 4 and edge 2 becomes 1.
          if (a == 2) e = (e + 2) % 4 + 1;
          break;
        case 3:
          if (a == 5) e = (e + 2) % 4 + 1;
          break;
        case 4:
          if (a == 6) e = (e + 2) % 4 + 1;
          break;
        case 7:
          // This shifts the edge forward by one: edge 1 becomes 2 and edge 4 becomes 1.
          if (a != 1) e = e % 4 + 1;
          break;
        case 9:
          // Each matching column adds its own shift to the one before, so up to three shifts can
          // combine.
          if (a == 2) e = (e + 2) % 4 + 1;
          if (b == 2) e = (e + 1) % 4 + 1;
          if (c == 2) e = e % 4 + 1;
          break;
        default: break;
      }
      break;
    case kalmetra::kHexagon:
      table = Find(kHexagonTables, group);
      if (e < 1 || e > 6) return 0;
      // Group 24's table has only three columns, and each of a, b and c equal to 1 applies its own
      // remap. For example, b alone sends edge 1 to 3.
      if (group == 24) {
        if (a == 1) e = (e + 2) % 3 + 1;
        if (b == 1) e = (e + 1) % 3 + 1;
        if (c == 1) e = e % 3 + 1;
      }
      break;
    default: return 0;
  }
  // This one test covers a missing table, a variant beyond the table's rows, and a remapped edge
  // beyond its columns.
  if (!table || variant < 1 || variant > table->rows || e < 1 || e > table->edges) return 0;
  return table->next[(variant - 1) * table->edges + (e - 1)];
}

}  // namespace kalmetra
