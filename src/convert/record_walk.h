#pragma once
// The tags the conversion's own passes over a staff look for (the walk itself is the
// store's, store/record_walk.h).

#include <cstdint>

#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

inline bool IsTag(const SymbolRecord* r, uint32_t tag) { return r && r->m_dwTag == tag; }

// Tags the conversion looks for.

// True for the three records that bound measures.
inline bool IsBoundary(const SymbolRecord* r) {
  return r && (r->m_dwTag == kTagBarline || r->m_dwTag == kTagStaffBegin || r->m_dwTag == kTagStaffEnd);
}

}  // namespace vuvoze
