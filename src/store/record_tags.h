#pragma once
// Every record tag of a staff's record stream, under one name each: the tags of the 48 symbol
// kinds in the order of their kinds (SymbolKind), then the two tags the readers and passes
// know besides. Code compares and writes tags through these names only; a literal tag word
// belongs here.

#include <cstdint>

#include "store/staff_block.h"

namespace vuvoze {

inline constexpr uint32_t kTagArpeggio = MakeTag("arpg");
inline constexpr uint32_t kTagBarline = MakeTag("barl");
inline constexpr uint32_t kTagBeam = MakeTag("beam");
inline constexpr uint32_t kTagBeamCont = MakeTag("bea~");
inline constexpr uint32_t kTagClef = MakeTag("clef");
inline constexpr uint32_t kTagGraceColumn = MakeTag("grcn");
inline constexpr uint32_t kTagKeySig = MakeTag("kysg");
inline constexpr uint32_t kTagNote = MakeTag("not~");
inline constexpr uint32_t kTagStaffBegin = MakeTag("sbeg");
inline constexpr uint32_t kTagStaffEnd = MakeTag("send");
inline constexpr uint32_t kTagStem = MakeTag("stem");
inline constexpr uint32_t kTagStdr = MakeTag("stdr");
inline constexpr uint32_t kTagTimeSig = MakeTag("tmsg");
inline constexpr uint32_t kTagTuplet = MakeTag("tupl");
inline constexpr uint32_t kTagTupletCont = MakeTag("tup~");
inline constexpr uint32_t kTagChordColumn = MakeTag("vrte");
inline constexpr uint32_t kTagDynamic = MakeTag("dyns");
inline constexpr uint32_t kTagTempoWord = MakeTag("temp");
inline constexpr uint32_t kTagRepeatMark = MakeTag("repe");
inline constexpr uint32_t kTagTie = MakeTag("tieb");
inline constexpr uint32_t kTagTieEnd = MakeTag("tie-");
inline constexpr uint32_t kTagTrill = MakeTag("tril");
inline constexpr uint32_t kTagTrillEnd = MakeTag("tri-");
inline constexpr uint32_t kTagSlur = MakeTag("slur");
inline constexpr uint32_t kTagSlurEnd = MakeTag("slu-");
inline constexpr uint32_t kTagDynamicLine = MakeTag("dyna");  // a hairpin
inline constexpr uint32_t kTagDynamicLineEnd = MakeTag("dyn-");
inline constexpr uint32_t kTagOttava = MakeTag("all8");
inline constexpr uint32_t kTagOttavaEnd = MakeTag("all^");
inline constexpr uint32_t kTagRepeatBracket = MakeTag("rept");  // an ending's bracket
inline constexpr uint32_t kTagRepeatBracketEnd = MakeTag("rep-");
inline constexpr uint32_t kTagText = MakeTag("text");
inline constexpr uint32_t kTagGuitarChord = MakeTag("guch");
inline constexpr uint32_t kTagPedalMark = MakeTag("pedl");
inline constexpr uint32_t kTagPedalLine = MakeTag("pedd");
inline constexpr uint32_t kTagPedalLineEnd = MakeTag("ped^");  // a mark along a pedal line
inline constexpr uint32_t kTagFingering = MakeTag("fing");
inline constexpr uint32_t kTagTempoMark = MakeTag("temk");
inline constexpr uint32_t kTagBowing = MakeTag("bowg");
inline constexpr uint32_t kTagBreath = MakeTag("brth");
inline constexpr uint32_t kTagSfzd = MakeTag("sfzd");
inline constexpr uint32_t kTagSfzdEnd = MakeTag("sfz^");
inline constexpr uint32_t kTagRitardando = MakeTag("ritt");
inline constexpr uint32_t kTagRitardandoEnd = MakeTag("rit^");
inline constexpr uint32_t kTagAccelerando = MakeTag("acct");
inline constexpr uint32_t kTagAccelerandoEnd = MakeTag("acc^");
inline constexpr uint32_t kTagCrescendo = MakeTag("cres");
inline constexpr uint32_t kTagCrescendoEnd = MakeTag("cre^");

// The tag older files wrote for a pedal line's marks; read as kTagPedalLineEnd.
inline constexpr uint32_t kTagOldPedalLineEnd = MakeTag("ped~");
// The first three characters of "tieb" and "tie-", for finding either by its prefix.
inline constexpr uint32_t kTagTiePrefix = MakeTag("tie ");

}  // namespace vuvoze
