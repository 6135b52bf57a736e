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
