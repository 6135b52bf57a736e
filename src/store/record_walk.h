#pragma once
// Walking the record stream of a staff block directly, for passes over a whole staff that
// need no cursor row. A record whose length byte is 0, or that would reach past the used
// bytes, ends a walk, so a damaged stream never loops or reads outside its block.

#include <cstdint>

#include "store/score_blocks.h"
#include "store/staff_block.h"
#include "store/store_rows.h"

namespace vuvoze {

// The staff block the row stands on; null above staff depth.
inline StaffBlock* RowStaffBlock(ScoreHeader* h, int row) {
  StoreCursor* c = GetStoreCursor(h, row);
  return c && c->m_nDepth >= kDepthStaff ? c->m_pStaff : nullptr;
}

// The record at an offset of the stream; null outside the used bytes or for a record that
// does not fit in them.
inline SymbolRecord* RecordAt(StaffBlock* block, int offset) {
  if (!block || offset < 0 || offset + kRecordHeaderBytes > block->m_nUsed) return nullptr;
  auto* r = reinterpret_cast<SymbolRecord*>(block->RecordArea() + offset);
  if (r->m_nLength == 0 || offset + r->m_nLength > block->m_nUsed) return nullptr;
  return r;
}

// The offset of the record after the one at `offset`; -1 at the end.
inline int NextRecordOffset(StaffBlock* block, int offset) {
  const SymbolRecord* r = RecordAt(block, offset);
  if (!r) return -1;
  const int next = offset + r->m_nLength;
  return RecordAt(block, next) ? next : -1;
}

// Calls f(offset, record) for every record from `from` on; f returns false to stop. Returns
// the offset where the walk stopped (-1 when it ran to the end).
template <typename F>
int WalkRecords(StaffBlock* block, int from, F f) {
  for (int at = from; at >= 0; at = NextRecordOffset(block, at)) {
    SymbolRecord* r = RecordAt(block, at);
    if (!r) return -1;
    if (!f(at, r)) return at;
  }
  return -1;
}

}  // namespace vuvoze
