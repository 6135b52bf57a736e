#pragma once
// Walking the record stream of a staff block directly, for the conversion's own passes over
// a staff. A record whose length byte is 0, or that would reach past the used bytes, ends a
// walk, so a damaged stream never loops or reads outside its block.

#include <cstdint>

#include "store/staff_block.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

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

inline bool IsTag(const SymbolRecord* r, uint32_t tag) { return r && r->m_dwTag == tag; }

// Tags the conversion looks for.
inline constexpr uint32_t kTagBarline = MakeTag("barl");
inline constexpr uint32_t kTagStaffBegin = MakeTag("sbeg");
inline constexpr uint32_t kTagArpeggio = MakeTag("arpg");
inline constexpr uint32_t kTagClef = MakeTag("clef");
inline constexpr uint32_t kTagKeySig = MakeTag("kysg");
inline constexpr uint32_t kTagTimeSig = MakeTag("tmsg");
inline constexpr uint32_t kTagDynamic = MakeTag("dyns");
inline constexpr uint32_t kTagTempoWord = MakeTag("temp");
inline constexpr uint32_t kTagTempoMark = MakeTag("temk");
inline constexpr uint32_t kTagRepeatMark = MakeTag("repe");
inline constexpr uint32_t kTagTrill = MakeTag("tril");
inline constexpr uint32_t kTagTrillEnd = MakeTag("tri-");
inline constexpr uint32_t kTagSlur = MakeTag("slur");
inline constexpr uint32_t kTagSlurEnd = MakeTag("slu-");
inline constexpr uint32_t kTagHairpin = MakeTag("dyna");
inline constexpr uint32_t kTagHairpinEnd = MakeTag("dyn-");
inline constexpr uint32_t kTagCrescendo = MakeTag("cres");
inline constexpr uint32_t kTagCrescendoEnd = MakeTag("cre^");
inline constexpr uint32_t kTagOttava = MakeTag("all8");
inline constexpr uint32_t kTagOttavaEnd = MakeTag("all^");
inline constexpr uint32_t kTagPedal = MakeTag("pedl");
inline constexpr uint32_t kTagPedalLine = MakeTag("pedd");
inline constexpr uint32_t kTagPedalLineEnd = MakeTag("ped^");
inline constexpr uint32_t kTagText = MakeTag("text");

// True for the three records that bound measures.
inline bool IsBoundary(const SymbolRecord* r) {
  return r && (r->m_dwTag == kTagBarline || r->m_dwTag == kTagStaffBegin || r->m_dwTag == kTagStaffEnd);
}

}  // namespace vuvoze
