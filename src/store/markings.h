#pragma once
// Markings that span a stretch of a staff (ties, trills, slurs, hairpins, ottava lines,
// endings, pedal lines, and the ritardando, accelerando and crescendo lines) and the marks at
// one place (dynamics, tempo words, repeat marks, tempo marks).
//
// Index
//   InsertMarking, FindMarkingAt, FindMarkingPartner, DeleteMarking, ReplaceMarking   pairs
//   PlaceHairpinVertically
//   InsertDynamic, ChangeDynamic, DeleteDynamic                                     "dyns"
//   InsertTempoWord, ChangeTempoWord, DeleteTempoWord                               "temp"
//   InsertRepeatMark, ChangeRepeatMark, DeleteRepeatMark, DeleteTempoMark           "repe", "temk"
//
// A marking is a begin record of kind k (19-47) and an end record of kind k + 1 sharing a
// 16-bit id at +16 (NewSymbolId), +18 the variant the caller gives; trills, slurs and hairpins
// keep at +20 the voice of the selected stems they span (-1 when none or mixed), slurs and
// hairpins at +19 the default playback value. An end record whose tag ends in "^" keeps at +8
// its distance from the begin record's left edge and at +10 the id. Every operation updates
// the score's MIDI sequence for what it changed; every refusal returns -1 before anything is
// written.

#include <cstdint>

#include "platform/core/geometry.h"
#include "store/rect16.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

constexpr int kMarkingVariantOffset = 18;
constexpr int kMarkingPlaybackOffset = 19;
constexpr int kMarkingVoiceOffset = 20;
constexpr int kFirstPairKind = 19;
constexpr int kLastPairKind = 47;
// Hairpin variants (+18 of "dyna").
constexpr uint8_t kHairpinCrescendo = 1;
constexpr uint8_t kHairpinDecrescendo = 2;
// Single marks.
constexpr int kDynamicCodeOffset = 16;
constexpr int kDynamicVelocityOffset = 17;
constexpr int kTempoWordCodeOffset = 16;
constexpr int kTempoWordBpmOffset = 18;  // 32 bits
constexpr int kRepeatMarkCodeOffset = 16;
constexpr uint8_t kRepeatLastMeasureCode = 10;

// A marking of begin kind `kind` over the page rectangle on row 0's staff: slurs, hairpins
// and (with extent) trills span the selected chord columns instead; endings snap to the
// barlines; a marking never reaches past the final barline. With midi the sequence is
// updated. (end offset << 16) | begin offset; -1 (nothing changed) for a kind outside
// 19-47, a marking of that kind already there (slurs excepted), fewer than two selected
// columns, an end before the begin or no room.
int InsertMarking(CStoreContext& context, const Rect16& page, int kind, int variant, bool midi, bool extent,
                  bool above);
// On h's row 0: the first record of `kind` whose rectangle touches the page rectangle (or,
// with left, top and right -1, the record at offset bottom), made current, and its partner;
// (end << 16) | begin, -1.
int FindMarkingAt(ScoreHeader* h, const Rect16& page, int kind);
// The partner of h's row 0's current record; (end << 16) | begin, -1.
int FindMarkingPartner(ScoreHeader* h);
// Removes the marking of `kind` at the page rectangle, end record first; FindMarkingAt's
// result, -1.
int DeleteMarking(ScoreHeader* h, const Rect16& page, int kind, int variant);
// DeleteMarking, then InsertMarking of the same kind at the rectangle; -1 when nothing was
// deleted.
int ReplaceMarking(CStoreContext& context, const Rect16& page, int kind, int variant, bool midi);
// Gives the hairpin's two records (begin "dyna" at `begin`, "dyn-" at `end` on row 0's staff)
// a band two line spaces high above the staff or below it, through the editor that works on
// the score (nothing without one).
void PlaceHairpinVertically(CStoreContext& context, bool above, int begin, int end);

// A "dyns" of `code` at the page point's x, with the velocity configured for the code; its
// offset, -1.
int InsertDynamic(ScoreHeader* h, Point page, int code);
int ChangeDynamic(ScoreHeader* h, Point page, int code);
int DeleteDynamic(ScoreHeader* h, Point page);
// A "temp" of tempo-word `code` with the tempo configured for it; its offset, -1.
int InsertTempoWord(ScoreHeader* h, Point page, int code);
int ChangeTempoWord(ScoreHeader* h, Point page, int code);
int DeleteTempoWord(ScoreHeader* h, Point page);
// A "repe" of `code`; the staff's sequence is converted again. "Repeat last measure" is
// refused in a measure that holds a chord or already such a sign. Its offset, -1.
int InsertRepeatMark(ScoreHeader* h, Point page, int code);
int ChangeRepeatMark(ScoreHeader* h, Point page, int code);
int DeleteRepeatMark(ScoreHeader* h, Point page);
int DeleteTempoMark(ScoreHeader* h, Point page);

}  // namespace vuvoze
