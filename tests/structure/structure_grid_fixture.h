#pragma once
// A small Score Structure grid for the tests: two documents, A (score part SA: parts p0 with
// voices v0 and v1, and p1) and B (SB: p2 with v2); every item initial, in fill order.

#include "scorestructure/structure_grid.h"

namespace vuvoze::test {

inline void FillTwoDocuments(StructureGrid& grid) {
  auto add = [&grid](int c, int parent, const char* name) {
    StructureColumn& column = grid.m_aColumns[c];
    StructureItem& item = column.m_aItems[column.Add()];
    item.m_nOrigin = item.m_nId;
    item.m_nParent = int16_t(parent);
    item.m_nRow = item.m_nId;
    item.m_strName = name;
  };
  add(0, -1, "A"), add(0, -1, "B");
  add(1, 0, "SA"), add(1, 1, "SB");
  add(2, 0, "p0"), add(2, 0, "p1"), add(2, 1, "p2");
  add(3, 0, "v0"), add(3, 0, "v1"), add(3, 2, "v2");
}

}  // namespace vuvoze::test
