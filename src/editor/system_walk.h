#pragma once
// Walks over the staves of a system and over the systems and staves of a score-part, for the
// layouts that treat a system or a whole part at once.

#include <functional>

#include "store/row_guards.h"

namespace vuvoze {

class CStoreContext;

// Row 3 on row 0's system, put back where it stood when the walk ends.
class CSystemWalk {
 public:
  explicit CSystemWalk(CStoreContext& context);
  // The staves of the system; 0 when row 0 stands on no system.
  int Staves() const { return m_nStaves; }
  // Row 3 enters staff i; false past the last staff or when it cannot.
  bool Enter(int i);

 private:
  CStoreContext& m_context;
  CRowPosition m_keep;
  int m_nStaves = 0;
};

// The row enters every system of every page of score-part `part` in turn, and `visit` runs
// there (it may move the row below the system). The row is left on the last one.
void ForEachSystemOfPart(CStoreContext& context, int row, int part, const std::function<void()>& visit);
// The same for every staff of those systems.
void ForEachStaffOfPart(CStoreContext& context, int row, int part, const std::function<void()>& visit);

}  // namespace vuvoze
