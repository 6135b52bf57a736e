#pragma once
// Beam groups, tuplet groups and grace notes of a staff.
//
// Index
//   InsertStemGroupRecord, DeleteStemGroupRecord, SetStemGroupValues, GetStemGroupId
//   FindStemGroupRecord, NextGroupId, CollectGroupMembers         group records of a stem
//   GroupStemsInRect, DeleteTupletAt                                tuplets
//   JoinBeamGroupRight, JoinBeamGroupLeft, FindBeamPartnerStem      joining a new beamed stem
//   UpdateBeamGroupMembers                                          renumbering a beam group
//   InsertGraceNote                                                 grace notes
//
// The first stem of a group carries the head record ("beam" or "tupl") with the group id,
// the member count and the group's rectangle; every further stem a continuation ("bea~" or
// "tup~") with the id, the count and its index. Group records follow their stem directly,
// before its notes; each new one goes right after the stem, in front of those already there.
// A stem belongs to at most one beam group and to any number of (nested) tuplets.
//
// Record fields (offsets from the record's start):
//   "beam" (24)  +8 Rect16, +16 id, +18 count (8 bits), +19 low nibble the level (value
//                code - 3), +20 and +22 layout values of the editor
//   "bea~" (12)  +8 id, +10 count, +11 index
//   "tupl" (30)  +8 Rect16 (the rectangle it was made from), +16 id, +18 count, +24 and +25
//                the ratio (3, 2 for a triplet), +20 and +22 layout values, +26..+29 0
//   "tup~" (16)  +8 id, +10 count, +11 index, +12 and +13 the ratio
//   "stem"       +31 beam breaks: high nibble 0xF when its beams toward the previous stem
//                cross a barline (or have no partner), low nibble 0xF toward the next
//
// Group ids come from the score's counter of NewSymbolId; tuplets take theirs through
// NextGroupId, which draws from the same counter.

#include <cstdint>
#include <vector>

#include "platform/core/geometry.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CVrteCursor;

constexpr int kStemBreakOffset = 31;
constexpr uint8_t kBreakBefore = 0xF0;
constexpr uint8_t kBreakAfter = 0x0F;
constexpr int kGroupRecordIdOffset = 16;      // "beam", "tupl"
constexpr int kGroupRecordCountOffset = 18;   // "beam", "tupl": 8 bits
constexpr int kBeamLevelOffset = 19;          // "beam": low nibble
constexpr int kContinuationIdOffset = 8;      // "bea~", "tup~"
constexpr int kContinuationCountOffset = 10;  // "bea~", "tup~"
constexpr int kContinuationIndexOffset = 11;  // "bea~", "tup~"
constexpr int kTupletCountOffset = 24;        // "tupl": notes of the group
constexpr int kTupletInTimeOfOffset = 25;     // "tupl": in the time of
constexpr int kTupletContCountOffset = 12;    // "tup~": the ratio
constexpr int kTupletContInTimeOfOffset = 13;
constexpr uint8_t kTupletDrawnUpward = 0x80;  // "tupl" +29, set by the editor
// The beam's rectangle at its stem's far end: a quarter of the stem's height.
constexpr int kBeamQuarterShift = 2;
// A new beam reaches this far right of its stem.
constexpr int kNewBeamReach = 50;
// A beam group of one reaches this far beyond its stem.
constexpr int kSingleBeamReach = 10;
// The beam level of a group of one eighth note.
constexpr uint8_t kEighthBeamLevel = 2;
// At most this many members of a tuplet are removed together.
constexpr int kMaxTupletMembers = 128;

// A stem's group record and its stem, as CollectGroupMembers writes them.
struct GroupMember {
  int stem;
  int record;
};

// The rectangle of a beam record at a stem: the stem's, its left edge moved by leftReach and
// its right edge by rightReach, keeping a quarter of the stem's height (the height's
// arithmetic quarter) at the end away from the note heads.
Rect16 BeamRectAtStem(const SymbolRecord* stem, int leftReach, int rightReach);

// Inserts a group record of kind 2 ("beam"), 3 ("bea~"), 13 ("tupl") or 14 ("tup~") right
// after the stem at `stem` (a "beam" or "bea~" marks the stem beamed) and sets its fields;
// every row on the staff block keeps naming the same records. Its offset; -1 (nothing
// changed) when no stem stands there, for another kind, or when the block cannot grow.
int InsertStemGroupRecord(ScoreHeader* h, int row, StaffBlock* block, int stem, int kind, int id, int count, int index,
                          int value);
// Removes the group record at `record` (a "beam" or "bea~" clears the beamed bit of the stem
// at `stem`); every row on the block keeps naming the same records. 1; 0 for another record.
int DeleteStemGroupRecord(ScoreHeader* h, int row, StaffBlock* block, int stem, int record);
// Writes the group fields by the record's own kind; 1, 0 for a record of another kind.
int SetStemGroupValues(StaffBlock* block, int record, int kind, int id, int count, int index, int value);
// The group id of the record (a kind of 2 or 13 reads +16, 3 or 14 +8); 0 otherwise.
int GetStemGroupId(const StaffBlock* block, int record, int kind);
// The "beam" or "bea~" of the row's slot stem; -1 when it has none.
int FindStemGroupRecord(ScoreHeader* h, int row);
// A new group id of h's score, from NewSymbolId's counter.
uint16_t NextGroupId(const ScoreHeader* h);
// From `start`, the (stem, record) pairs of the group of kind `kind` (2 or 13) and `id`,
// the head first; the walk ends at a barline after the first match, at the staff end or
// when `capacity` pairs are written. The number written.
int CollectGroupMembers(const StaffBlock* block, int start, int kind, int id, GroupMember* out, int capacity);

// A tuplet of ratio a in the time of b over the first stem of each chord column that the
// page rectangle touches, up to the first barline after its first stem. The "tupl" offset;
// -1 (nothing changed) when the rectangle cuts across an existing tuplet or touches no stem.
int GroupStemsInRect(ScoreHeader* h, const Rect& page, int a, int b);
// Removes the tuplet whose rectangle holds the page point (its stems and notes stay). The
// offset of its first stem; -1.
int DeleteTupletAt(ScoreHeader* h, Point page);

// The stem of the column at `column` that a new stem S beams to: the same direction, a beam
// code, a voice not excluded, the nearest note-head end (the upper one of two as near); its
// record and *stem its offset; null when none.
SymbolRecord* FindBeamPartnerStem(CVrteCursor& column, const std::vector<int>& excludedVoices,
                                  const SymbolRecord* newStem, int* stem);
// Joins the new stem S (its "beam" at `beam`) to the group of a partner on its right, or
// makes it a group of one. The row's position is restored.
void JoinBeamGroupRight(ScoreHeader* h, int row, int beam, int stem, bool barlineStop);
// Joins the new continuation stem S (its "bea~" at `continuation`) to the group of a partner
// on its left, or makes it a group of one. The row's position is restored.
void JoinBeamGroupLeft(ScoreHeader* h, int row, int continuation, int stem, bool barlineStop);
// Renumbers the beam group of the head at `head`: indexes and counts in record order, the
// head's left and right edges from its first and last stems, the barline break marks and
// the beam codes of its middle stems. The row's position is restored.
void UpdateBeamGroupMembers(ScoreHeader* h, int row, int head);

// Enters a grace stem (and note) in front of the chord after the page point, in the grace
// column there or a new one. The grace column's offset; -1.
int InsertGraceNote(ScoreHeader* h, Point page, int value, int dots, int flags, bool withNote, int beamCode);

}  // namespace vuvoze
