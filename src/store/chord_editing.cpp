// Chord and note editing, tie deletion and the delete tool.

#include "store/chord_editing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/ui.h"
#include "scoremidi/score_midi_api.h"
#include "store/arpeggios.h"
#include "store/barlines.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/chord_internal.h"
#include "store/markings.h"
#include "store/measure_numbers.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/score_editor_bridge.h"
#include "store/signatures.h"
#include "store/stem_groups.h"
#include "store/stem_layout.h"
#include "store/stem_links.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/undo_history.h"
#include "store/voice_structure.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

constexpr uint8_t kVoiceSplitBit = 0x40;  // a stem's voice byte: not part of the voice number
constexpr int kVoiceCounters = 4;
constexpr int kVoiceCounterOffset = 22;   // StaffBlock: four 16-bit stem counters
constexpr uint8_t kTiesAfterHigh = 0xF0;  // a note's tie byte: its "tieb" (high nibble)
constexpr uint8_t kTiesAfterLow = 0x0F;   // and its "tie-" (low nibble)
constexpr int kStemRestore = 36;          // the bytes of a stem kept across a flip's layout
constexpr int kFlipNoteFlagsOffset = 5;   // a flipped stem's flags byte: laid out again
// Both ChangeChordAt paths set this bit in the stem's byte 5 once the heads are laid out; the flip
// path sets it in the saved copy, because that copy overwrites the stem at the end.
constexpr uint8_t kFlipLaidOut = 0x08;
constexpr int kBeamContBytes = 12;
// Must match the number of rows in the attempts table of DeleteChordSymbol.
constexpr int kDeleteAttempts = 3;

bool IsTieTag(uint32_t tag) { return tag == kTagTie || tag == kTagTieEnd; }
uint8_t BeamCodeOf(const SymbolRecord* stem) { return RecU8(stem, kStemBeamCodeOffset); }

// The group id of a stem's beam record (+16 of a "beam", +8 of a "bea~").
uint16_t BeamIdOf(const StaffPlace& p, int record) {
  // A record that is not tagged as a beam is read as a continuation without a further check, so
  // pass an offset that FindStemGroupRecord returned for a row on this same staff.
  return p.TagAt(record) == kTagBeam ? RecU16(p.At(record), kGroupRecordIdOffset)
                                     : RecU16(p.At(record), kContinuationIdOffset);
}

// The row's slot column and stem, checked: a chord or grace column and a stem.
bool ChordOfSlot(ScoreHeader* h, StaffPlace* p) {
  // The order of the tests matters: GetStaffPlace fills the place, and the slot is read through it
  // afterwards.
  return GetStaffPlace(h, kEditRow, p) && IsColumnTag(p->TagAt(p->slot->m_nColumn)) &&
         p->TagAt(p->slot->m_nStem) == kTagStem;
}

// The start every chord edit shares: the stem under the point, with its column, made row 0's
// slot; false when there is none. With `strict` (deleting and changing chords) the column must
// be a grace column exactly when `grace` is set, no whole-measure rest may be there, and the
// stem's notes must agree with withNotes (`change` asks for a note rather than any flags).
bool CommonStart(ScoreHeader* h, Point page, bool strict, bool grace, bool withNotes, bool change, StaffPlace* p) {
  if (!GetStaffPlace(h, kEditRow, p)) return false;
  // The rest test runs before FindChordAt, so a refusal here comes before the search for the
  // chord.
  if (strict && CheckRestAtX(h, page) < 0) return false;
  if (FindChordAt(h, kEditRow, page) < 0 || !ChordOfSlot(h, p)) return false;
  if (!strict) return true;
  if ((p->TagAt(p->slot->m_nColumn) == kTagGraceColumn) != grace) return false;
  const uint8_t flags = RecU8(p->At(p->slot->m_nStem), kStemFlagsOffset);
  // The high nibble of the flags counts notes, so "above 0x0F" means at least one note. Flags 0x12
  // pass for both deleting and changing; 0x02, with low bits but no note, passes for deleting and
  // is refused for changing.
  if (withNotes) return change ? flags > 0x0F : flags != 0;
  // Without notes the whole byte has to be zero, so a stem with no notes but some low bits set is
  // refused too.
  return flags == 0;
}

// Removes the tie records right after the note at row 0's slot note (at most two).
void RemoveNoteTies(ScoreHeader* h) {
  // The place is fetched afresh on each pass because DeleteTie takes bytes out of the staff. Once
  // the first tie record is gone, the second one stands right after the note, so the same lookup
  // finds it.
  for (int i = 0; i < 2; ++i) {
    StaffPlace p;
    if (!GetStaffPlace(h, kEditRow, &p)) return;
    const int note = p.slot->m_nNote;
    if (p.TagAt(note) != kTagNote || !RecU8(p.At(note), kNoteTiesOffset)) return;
    // Tie records directly follow their note. The tag is checked as well as the tie byte, so a set
    // byte with no record behind it ends the loop instead of reading an id from some other record.
    const int after = note + p.At(note)->m_nLength;
    if (!IsTieTag(p.TagAt(after)) || !DeleteTie(h, RecU16(p.At(after), kGroupIdOffset))) return;
  }
}

void RemoveStemTies(ScoreHeader* h) {
  // Stepping on from the same note works because RemoveTieRecords moves row 0's slot along with
  // the records it names, even when the removed partner stood earlier on the staff.
  for (int n = StepStemNote(h, kEditRow, 0); n >= 0; n = StepStemNote(h, kEditRow, kStepNext)) RemoveNoteTies(h);
}

void CountVoiceDown(StaffBlock* block, int voice) {
  // Counters exist for voices 0 to 3, two bytes each from byte 22: voice 2 is at 22 + 4 = 26.
  // Other voices are ignored, and a counter at zero stays there instead of going negative.
  if (voice < 0 || voice >= kVoiceCounters) return;
  const int at = kVoiceCounterOffset + 2 * voice;
  const int16_t count = RecI16(block, at);
  if (count != 0) SetRecI16(block, at, int16_t(count - 1));
}

void UpdateStaffMidi(ScoreHeader* h) {
  const StoreCursor& c = h->m_aRow[kEditRow];
  ScoreMidi().UpdateMidiForStaff(h, kEditRow, c.m_nStaff, c.m_nSystem, c.m_nPage, c.m_nPart, 0);
}

// Removes the tie records of `id` on the row's staff; *begin and *end tell which were there.
int RemoveTieRecords(ScoreHeader* h, int row, uint16_t id, bool* begin, bool* end) {
  // Works in two passes: the first lists the matching records with the note each belongs to, the
  // second removes them. Begin and end flags are set from the first pass, and DeleteTie uses them
  // to decide whether to look in a neighbouring system.
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return 0;
  struct Found {
    int at, length, note;
  };
  std::vector<Found> found;
  int note = -1;
  for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) {
    const uint32_t tag = p.TagAt(at);
    // The latest note passed is the owner of the tie records that follow it; -1 means no note has
    // come yet.
    if (tag == kTagNote) note = at;
    if (!IsTieTag(tag) || RecU16(p.At(at), kGroupIdOffset) != id) continue;
    found.push_back({at, p.At(at)->m_nLength, note});
    (tag == kTagTie ? *begin : *end) = true;
  }
  // Seeking and deleting disturb the cursors, so the slots of every row on this staff are copied
  // first, adjusted in the copies after each removal, and written back at the end.
  std::vector<std::pair<StaffCursorSlot*, StaffCursorSlot>> rows;
  detail::ForEachRowOnStaff(h, p.staff, [&](StoreCursor&, StaffCursorSlot& slot) { rows.push_back({&slot, slot}); });
  // Removal goes from the back, so the offsets still to be handled stay valid: taking out a record
  // at 200 does not move one at 100, nor the note that owns it.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    GetStaffPlace(h, row, &p);
    const bool wasBegin = p.TagAt(it->at) == kTagTie;
    SeekRecord(h, row, it->at);
    if (!DeleteRecordBytes(h, row, it->length)) continue;
    for (auto& [slot, saved] : rows) detail::FollowRemoval(saved, it->at, it->length);
    GetStaffPlace(h, row, &p);
    if (it->note >= 0 && p.TagAt(it->note) == kTagNote) {
      SymbolRecord* n = p.At(it->note);
      // Only the nibble of the removed end is cleared. A tie byte of 0x11 becomes 0x01 when the
      // beginning goes and 0x10 when the end goes.
      uint8_t ties = RecU8(n, kNoteTiesOffset) & (wasBegin ? kTiesAfterLow : kTiesAfterHigh);
      // With no tie record left behind the note, the byte is zeroed whole, so that it does not
      // announce records that are gone.
      if (!IsTieTag(p.TagAt(it->note + n->m_nLength))) ties = 0;
      SetRecU8(n, kNoteTiesOffset, ties);
    }
  }
  for (auto& [slot, saved] : rows) *slot = saved;
  GetStaffPlace(h, row, &p);
  detail::ForEachRowOnStaff(h, p.staff, [&](StoreCursor& c, StaffCursorSlot& slot) {
    // The restored copies hold pointers from before the removal, so the current pointer is worked
    // out again from the adjusted offset.
    slot.m_pCurrent = reinterpret_cast<SymbolRecord*>(c.m_pStaff->RecordArea() + slot.m_nCurrent);
  });
  return int(found.size());
}

}  // namespace

int DeleteTie(ScoreHeader* h, uint16_t id) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return 0;
  bool begin = false, end = false;
  int removed = RemoveTieRecords(h, kEditRow, id, &begin, &end);
  // Exactly one end was found here, so the tie crosses a system break. With both ends found, or
  // neither, no other system is searched.
  if (begin != end) {
    // The other end lies on the same staff line in the next (or previous) system.
    const StoreCursor& c = h->m_aRow[kEditRow];
    StorePosition saved{};
    SavePosition(h, kWalkRow, &saved);
    // The staff is carried over by its number and turned back into an index in the other system,
    // rather than assuming that the index is the same there.
    const int number = GetStaffNumber(h, kEditRow);
    LeaveToHeader(h, kWalkRow);
    if (GoToPart(h, kWalkRow, c.m_nPart) && GoToPage(h, kWalkRow, c.m_nPage) && GoToSystem(h, kWalkRow, c.m_nSystem) &&
        StepSystemInPart(h, kWalkRow, begin ? kStepNext : -1)) {
      const int staff = FindStaffByNumber(h, kWalkRow, number);
      bool b = false, e = false;
      if (staff >= 0 && GoToStaff(h, kWalkRow, staff)) removed += RemoveTieRecords(h, kWalkRow, id, &b, &e);
    }
    // The walking row is borrowed for the trip and put back, whether or not the other system was
    // reached; row 0 stays on its staff.
    RestorePosition(h, kWalkRow, &saved);
  }
  return removed > 0 ? 1 : 0;
}

int ChangeMeasureRests(ScoreHeader* h, Point page, int value, bool erase) {
  StaffPlace p;
  // Checks all staves of the system first and changes them in a second pass, so a staff without a
  // rest leaves the others untouched. The value replaces the rest's value, or with erase the whole
  // column is removed. Returns the first staff's column, or -1 if refused.
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  CopyCursorPosition(h, kEditRow, kWalkRow);
  LeaveStaff(h, kEditRow);
  const int staves = GetStaffCount(h, kEditRow);
  // Every staff must hold a whole-measure rest at the point before any is changed.
  bool refused = false;
  for (int i = 0; i < staves; ++i) {
    if (!GoToStaff(h, kEditRow, i) || !GetStaffPlace(h, kEditRow, &p)) return -1;
    if (!SeekTopRecordAtX(h, kEditRow, page.x - p.staff->m_rcStaff.left)) return -1;
    GetStaffPlace(h, kEditRow, &p);
    // The record found at the point may lie beyond the column, so the cursor goes back two records
    // and the tags are tested there. A wrong landing is refused by the checks below.
    if (p.TagAt(p.slot->m_nCurrent) != kTagChordColumn) {
      PreviousRecord(h, kEditRow);
      PreviousRecord(h, kEditRow);
    }
    const int column = p.slot->m_nCurrent;
    const int stem = column >= 0 ? column + p.At(column)->m_nLength : -1;
    if (p.TagAt(column) != kTagChordColumn || p.TagAt(stem) != kTagStem ||
        !(RecU8(p.At(stem), kStemValueOffset) & kValueRest)) {
      refused = true;
      continue;
    }
    // Each staff's own slot remembers its column and stem; the second pass reads them back after
    // returning to that staff.
    p.slot->m_nColumn = int16_t(column);
    p.slot->m_nStem = int16_t(stem);
  }
  if (refused) {
    GoToStaff(h, kEditRow, 0);
    return -1;
  }
  for (int i = 0; i < staves; ++i) {
    if (!GoToStaff(h, kEditRow, i) || !GetStaffPlace(h, kEditRow, &p)) continue;
    const int column = p.slot->m_nColumn, stem = p.slot->m_nStem;
    if (erase)
      detail::RemoveStaffBytes(h, column, ColumnSpanLength(p.At(column), p.End()));
    else
      SetRecU8(p.At(stem), kStemValueOffset, uint8_t(value));
  }
  // Back to the first staff before renumbering, so the returned column is that staff's.
  GoToStaff(h, kEditRow, 0);
  RenumberMeasures(h, GetPartIndex(h, kEditRow));
  GetStaffPlace(h, kEditRow, &p);
  return p.slot->m_nColumn;
}

int DeleteChordAt(CStoreContext& context, Point page, int value, int, int, bool withNotes, int, bool grace,
                  bool wholeStaff) {
  // Returns -1 when refused. Otherwise the result is the column that now needs layout: the same
  // column if other stems remain in it, the first column of the remaining beam group if there is
  // one, or 0 when the column went and no group is left.
  ScoreHeader* h = context.GetScore();
  if (value & kValueRest) return ChangeMeasureRests(h, page, value, true) >= 0 ? 0 : -1;
  StaffPlace p;
  if (!CommonStart(h, page, true, grace, withNotes, false, &p)) return -1;
  const int stem = p.slot->m_nStem;
  const SymbolRecord* s = p.At(stem);
  // All that is needed later about the stem is copied now, since its record will be gone when the
  // voice counter, the beam group and the sound are brought up to date.
  const int voice = RecU8(s, kStemVoiceOffset) & ~kVoiceSplitBit;
  const bool linked = RecU8(s, kStemLinkOffset) != 0;
  const bool covered = RecU8(s, kStemCoveredOffset) & kStemArpeggioMark;
  const uint8_t beamCode = BeamCodeOf(s);
  int beamId = -1;
  if (beamCode) {
    // The walking row does the search so that row 0 keeps its column and stem. Both rows are on
    // the same staff, so the record offset can be read through row 0's place.
    CopyCursorPosition(h, kEditRow, kWalkRow);
    const int record = FindStemGroupRecord(h, kWalkRow);
    if (record >= 0) beamId = BeamIdOf(p, record);
  }
  // The column's arpeggio, between the column and its first stem.
  int arpeggio = -1;
  for (int at = p.slot->m_nColumn; at >= 0 && at < stem; at = detail::NextOffset(p, at))
    if (p.TagAt(at) == kTagArpeggio && arpeggio < 0) arpeggio = at;
  // Ties go before the stem, while its notes can still be walked. A partner earlier on this staff
  // shifts the chord forward in the bytes, which is why column and stem are read again below.
  RemoveStemTies(h);
  GetStaffPlace(h, kEditRow, &p);
  int column = p.slot->m_nColumn;
  const int stemNow = p.slot->m_nStem;
  int result = 0;
  // Other stems share the column, so just this stem and its notes are removed. The stem count is
  // in the low nibble and the high nibble is kept: 0x12 becomes 0x11.
  if (ColumnStemCount(p.At(column)) > 1) {
    SymbolRecord* c = p.At(column);
    SetRecU8(c, kColumnStemCountOffset,
             uint8_t((RecU8(c, kColumnStemCountOffset) & 0xF0) | ((RecU8(c, kColumnStemCountOffset) & 0x0F) - 1)));
    // The link is undone while the stem record still exists; after the removal there would be
    // nothing to read it from.
    StoreUnlinkStem(context, kEditRow, stemNow);
    GetStaffPlace(h, kEditRow, &p);
    detail::RemoveStaffBytes(h, stemNow, StemSpanLength(p.At(stemNow), p.End()));
    SetChordPosition(h, kEditRow, column, 0, 0);
    StepChordStem(h, kEditRow, 0);
    result = column;
    // The stem carried the arpeggio mark, so the chord that stays in the column is laid out again
    // without it. The position is saved around the layout because row 0 has to stay on this
    // column.
    if (covered) {
      StorePosition saved{};
      SavePosition(h, kEditRow, &saved);
      context.Editor().LayoutChord(context, column, kLayoutModeAuto, kEditRow, 0);
      RestorePosition(h, kEditRow, &saved);
    }
  } else {
    if (arpeggio >= 0) {
      CopyCursorPosition(h, kEditRow, kWalkRow);
      SeekRecord(h, kWalkRow, arpeggio);
      UnlinkArpeggioAtCursor(context, kWalkRow);
    }
    StoreUnlinkStem(context, kEditRow, stemNow);
    GetStaffPlace(h, kEditRow, &p);
    // Read again after the unlinking, because the removal below needs the column's current offset.
    column = p.slot->m_nColumn;
    detail::RemoveStaffBytes(h, column, ColumnSpanLength(p.At(column), p.End()));
    GetStaffPlace(h, kEditRow, &p);
    p.slot->m_nStem = 0;
    // A slur over this chord alone goes with it: one that now stands right before its end.
    auto closedSlur = [&](int at) {
      return p.TagAt(at) == kTagSlur && p.TagAt(at + p.At(at)->m_nLength) == kTagSlurEnd;
    };
    // After the removal, the offset of the old column names whatever slid into the gap. The slur
    // can therefore begin in the record just before the gap or in the one now standing at it, and
    // both are tried.
    int slur = -1, before = -1;
    for (int at = 0; at >= 0 && at < column; at = detail::NextOffset(p, at)) before = at;
    if (before >= 0 && closedSlur(before))
      slur = before;
    else if (closedSlur(column))
      slur = column;
    // Named by its offset: a point could find another slur that begins at the same place.
    if (slur >= 0) DeleteMarking(h, Rect16(-1, -1, -1, slur), SK_SLUR, 0);
    // If the removed column was the last thing on the staff, its offset is now past the end, so it
    // is held to the last record.
    SeekRecord(h, kEditRow, std::min<int>(column, h->m_aRow[kEditRow].m_pStaff->m_nLastRecord));
    GetStaffPlace(h, kEditRow, &p);
    p.slot->m_nColumn = int16_t(p.slot->m_nCurrent);
  }
  GetStaffPlace(h, kEditRow, &p);
  // Uses the voice number saved at the start, with the split bit masked off so that it can serve
  // as a counter index.
  CountVoiceDown(p.staff, voice);
  if (beamId >= 0) {
    // The first column of what is left of the stem's beam group.
    for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) {
      // Walks the staff from its start, so the first match is the leftmost column of the group.
      // Comparing ids is needed because the offset of the old beam record no longer holds after
      // the removal.
      if (!IsColumnTag(p.TagAt(at))) continue;
      CopyCursorPosition(h, kEditRow, kWalkRow);
      SetChordPosition(h, kWalkRow, at, 0, 0);
      if (StepChordStem(h, kWalkRow, 0) < 0) continue;
      const int record = FindStemGroupRecord(h, kWalkRow);
      if (record >= 0 && BeamIdOf(p, record) == beamId) {
        SetChordPosition(h, kEditRow, at, 0, 0);
        result = at;
        break;
      }
    }
  }
  // A linked stem can affect sound beyond its own place, so the whole staff is refreshed.
  // Otherwise the refresh is local, and the offset is passed negated, unlike in the other edits
  // here.
  if (wholeStaff || linked)
    UpdateStaffMidi(h);
  else
    ScoreMidi().UpdateMidiAtCursor(h, kEditRow, -p.slot->m_nColumn);
  return int16_t(result);
}

int DeleteNoteAt(CStoreContext& context, Point page) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  // The start is not strict here: grace chords and normal ones are both accepted, and the grace
  // flag is worked out from the column when it is needed.
  if (!CommonStart(h, page, false, false, false, false, &p)) return -1;
  const SymbolRecord* s = p.At(p.slot->m_nStem);
  const uint8_t flags = RecU8(s, kStemFlagsOffset);
  // Fewer than two notes on the stem: taking one would leave a stem with none, so the whole chord
  // is deleted through DeleteChordAt instead.
  if (flags < 2 * kStemNoteCountUnit) {
    const bool grace = p.TagAt(p.slot->m_nColumn) == kTagGraceColumn;
    return DeleteChordAt(context, page, RecU8(s, kStemValueOffset), RecU8(s, kStemDotsOffset), flags & 0x0F,
                         flags >> 4 != 0, BeamCodeOf(s), grace, false);
  }
  if (FindNoteAtPoint(context, kEditRow, int16_t(page.x), int16_t(page.y)) < 0 || !GetStaffPlace(h, kEditRow, &p) ||
      p.TagAt(p.slot->m_nNote) != kTagNote)
    return -1;
  // The side bits are read from the note while it still exists, and the new side is given as 0
  // because the note will be on no neighbouring staff.
  AdjustVoiceLinks(h, kEditRow, RecU8(p.At(p.slot->m_nNote), kNoteSideOffset), 0);
  RemoveNoteTies(h);
  GetStaffPlace(h, kEditRow, &p);
  // Offsets are taken after the ties are gone, since removing a partner earlier on the staff moves
  // the chord.
  const int note = p.slot->m_nNote, stem = p.slot->m_nStem, column = p.slot->m_nColumn;
  if (!detail::RemoveStaffBytes(h, note, NoteSpanLength(p.At(note), p.End()))) return -1;
  GetStaffPlace(h, kEditRow, &p);
  // Column and stem lie before the note, so their offsets still hold after the note's bytes are
  // taken out; only the note count needs lowering.
  SymbolRecord* st = p.At(stem);
  SetRecU8(st, kStemFlagsOffset, uint8_t(RecU8(st, kStemFlagsOffset) - kStemNoteCountUnit));
  SetChordPosition(h, kEditRow, column, stem, 0);
  // Layout runs on the walking row, so row 0 stays on the edited column.
  CopyCursorPosition(h, kEditRow, kWalkRow);
  LayoutNoteHeads(h, kWalkRow);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, column);
  return column;
}

int MoveNoteAt(CStoreContext& context, Point from, Point to) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!CommonStart(h, from, false, false, false, false, &p)) return -1;
  if (FindNoteAtPoint(context, kEditRow, int16_t(from.x), int16_t(from.y)) < 0 || !GetStaffPlace(h, kEditRow, &p) ||
      p.TagAt(p.slot->m_nNote) != kTagNote)
    return -1;
  const int column = p.slot->m_nColumn, stem = p.slot->m_nStem;
  const SymbolRecord* found = p.At(p.slot->m_nNote);
  const uint8_t key = NoteOrderKey(found);
  const uint8_t oldSide = RecU8(found, kNoteSideOffset);
  const uint8_t cross = kNoteOnStaffAbove | kNoteOnStaffBelow;
  // The search for the new position starts from the note's present cross-staff bits and may change
  // them through the pointer.
  int bits = oldSide & cross;
  const int position = NotePositionAt(h, to, &bits);
  // The key puts notes of the neighbouring staves in one order with those of this staff: 64 is
  // added for the staff above and taken off for the one below, modulo 256. Position 10 gives 10,
  // 74 above, and 10 - 64 = -54, stored as 202, below.
  const int newKey = (position + (bits & kNoteOnStaffAbove ? 64 : 0) - (bits & kNoteOnStaffBelow ? 64 : 0)) & 0xFF;
  // The drop leads to the same place, so there is nothing to move and the staff is left unchanged.
  if (newKey == key) return -1;
  // The note of that key among the stem's notes, with the ids of its ties.
  SetChordPosition(h, kEditRow, column, stem, 0);
  int note = -1;
  for (int n = StepStemNote(h, kEditRow, 0); n >= 0; n = StepStemNote(h, kEditRow, kStepNext))
    if (NoteOrderKey(p.At(n)) == key) {
      note = n;
      break;
    }
  if (note < 0) return -1;
  // The tie ids are copied out now because the note's record may be removed below. An id of 0
  // marks an empty place and is skipped at the end.
  uint16_t ties[2] = {0, 0};
  if (RecU8(p.At(note), kNoteTiesOffset))
    for (int i = 0, at = note + p.At(note)->m_nLength; i < 2 && IsTieTag(p.TagAt(at)); ++i, at += p.At(at)->m_nLength)
      ties[i] = RecU16(p.At(at), kGroupIdOffset);
  const uint8_t newSide = uint8_t((oldSide & ~cross) | (bits & cross));
  // A lone note has no order to keep, so it is changed in place; among several notes the record
  // has to move to where its new key belongs.
  if (StemNoteCount(p.At(stem)) == 1) {
    SymbolRecord* n = p.At(note);
    SetRecU8(n, kNotePositionOffset, uint8_t(position));
    SetRecU8(n, kNoteSideOffset, newSide);
    AdjustVoiceLinks(h, kEditRow, oldSide, bits);
    if (context.Editor().CanSoundInsertedNote(context))
      SetRecU8(n, kNoteSoundOffset, uint8_t(RecU8(n, kNoteSoundOffset) | 1));
  } else {
    CopyCursorPosition(h, kEditRow, kWalkRow);
    if (SeekNotePosition(h, kWalkRow, newKey) == 0) return 0;  // another note holds it
    // Room is secured before the old note is removed, so a full staff is refused with the chord
    // still whole.
    if (!detail::EnsureStaffRoom(h, kEditRow, kNoteRecordBytes)) return -1;
    GetStaffPlace(h, kEditRow, &p);
    AdjustVoiceLinks(h, kEditRow, oldSide, bits);
    uint8_t kept[kNoteRecordBytes];
    // The record is copied out whole, so whatever is not overwritten below survives the move.
    std::memcpy(kept, p.At(note), sizeof kept);
    if (context.Editor().CanSoundInsertedNote(context)) kept[kNoteSoundOffset] |= 1;
    if (!detail::RemoveStaffBytes(h, note, NoteSpanLength(p.At(note), p.End()))) return -1;
    GetStaffPlace(h, kEditRow, &p);
    SymbolRecord* st = p.At(stem);
    // The count is lowered before the search for the new place, so that it agrees with the notes
    // actually on the stem, and raised again after the insertion. The total ends as it began.
    SetRecU8(st, kStemFlagsOffset, uint8_t(RecU8(st, kStemFlagsOffset) - kStemNoteCountUnit));
    SetChordPosition(h, kEditRow, column, stem, 0);
    SeekNotePosition(h, kEditRow, newKey);
    SymbolRecord* made = InsertKindRecord(h, kEditRow, kNoteRecordBytes, SK_NOTE);
    if (!made) return -1;
    GetStaffPlace(h, kEditRow, &p);
    const int at = p.slot->m_nCurrent;
    std::memcpy(p.At(at), kept, sizeof kept);
    SetRecU8(p.At(at), kNotePositionOffset, uint8_t(position));
    SetRecU8(p.At(at), kNoteSideOffset, newSide);
    // The new record has no tie records behind it, so its tie byte has to be zero; the copied
    // value would point at records that stayed behind.
    SetRecU8(p.At(at), kNoteTiesOffset, 0);
    st = p.At(stem);
    SetRecU8(st, kStemFlagsOffset, uint8_t(RecU8(st, kStemFlagsOffset) + kStemNoteCountUnit));
    p.slot->m_nNote = int16_t(at);
  }
  CopyCursorPosition(h, kEditRow, kWalkRow);
  LayoutNoteHeads(h, kWalkRow);
  // The moved note has another pitch place, so its ties are dissolved by id, which also reaches
  // partners on other notes and in the neighbouring system.
  for (uint16_t id : ties)
    if (id) DeleteTie(h, id);
  GetStaffPlace(h, kEditRow, &p);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, p.slot->m_nColumn);
  return p.slot->m_nColumn;
}

int InsertAfterNote(ScoreHeader* h, int note, int length, int kind) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p) || p.TagAt(note) != kTagNote) return -1;
  // The span covers what belongs to the note besides its own record, so the insertion comes after
  // all of it. A note at 120 with a span of 20 gives 140.
  const int span = NoteSpanLength(p.At(note), p.End());
  if (span < 1) return -1;
  const int place = note + span;
  // InsertKindRecord puts the new record at the current one, so that has to be set first.
  detail::MakeCurrent(p, place);
  if (!InsertKindRecord(h, kEditRow, length, kind)) return -1;
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, place);
  return place;
}

int InsertAfterNoteAt(CStoreContext& context, Point page, int length, int kind) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  const int note = FindNoteAtPoint(context, kEditRow, int16_t(page.x), int16_t(page.y));
  return note < 0 ? -1 : InsertAfterNote(h, note, length, kind);
}

namespace {

// The neighbour column to lay out with a changed stem: the first stem that has a beam record
// (and, with matchFlags, flags equal to the stem's) searching forward or backward, or that
// carries the group id; its column's offset, -1.
int NeighbourColumn(ScoreHeader* h, int stem, bool forward, int groupId, bool matchFlags) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  const uint8_t flags = RecU8(p.At(stem), kStemFlagsOffset);
  std::vector<int> stems;
  for (int at = 0; at >= 0; at = detail::NextOffset(p, at))
    if (p.TagAt(at) == kTagStem && (forward ? at > stem : at < stem)) stems.push_back(at);
  // Offsets were gathered from left to right; turning them round makes the nearest stem come first
  // in a backward search too.
  if (!forward) std::reverse(stems.begin(), stems.end());
  for (int at : stems) {
    // The walking row starts again from row 0's position for each candidate, and row 0 itself does
    // not move.
    CopyCursorPosition(h, kEditRow, kWalkRow);
    const int column = FindColumnOfStem(h, kWalkRow, SnapToRecordStart(h, kWalkRow, at));
    if (column < 0) continue;
    SetChordPosition(h, kWalkRow, column, at, 0);
    const int record = FindStemGroupRecord(h, kWalkRow);
    if (record < 0) continue;
    // With matchFlags the group id is ignored, and equal flags on any stem with a beam record are
    // enough.
    if (matchFlags ? RecU8(p.At(at), kStemFlagsOffset) == flags : BeamIdOf(p, record) == groupId) return column;
  }
  return -1;
}

}  // namespace

int ChangeChordAt(CStoreContext& context, Point page, unsigned buttons, int value, int dots, int flags, bool withNotes,
                  int beamCode, bool grace) {
  ScoreHeader* h = context.GetScore();
  if (value & kValueRest) return ChangeMeasureRests(h, page, value, false);
  StaffPlace p;
  if (!CommonStart(h, page, true, grace, withNotes, true, &p)) return -1;
  const int column = p.slot->m_nColumn, stem = p.slot->m_nStem;
  SymbolRecord* s = p.At(stem);
  const uint8_t old = RecU8(s, kStemFlagsOffset);
  // The flip mark has a use only within a beam group, so it is cleared from a stem without beams
  // before anything else.
  if (!(old & kStemBeamed)) SetRecU8(s, kStemFlipOffset, uint8_t(RecU8(s, kStemFlipOffset) & ~kStemFlipMark));
  if (buttons & kMouseRight) {
    // Flipped instead of changed: only the direction, the flip mark and the layout bit change
    // in the stem itself.
    if (old & kStemDirections) {
      SetRecU8(s, kStemFlagsOffset, uint8_t(old ^ kStemDirections));
      if (old & kStemBeamed) {
        CopyCursorPosition(h, kEditRow, kWalkRow);
        const int record = FindStemGroupRecord(h, kWalkRow);
        const int count = record < 0                    ? 0
                          : p.TagAt(record) == kTagBeam ? RecU8(p.At(record), kGroupRecordCountOffset)
                                                        : RecU8(p.At(record), kContinuationCountOffset);
        const uint8_t mark = RecU8(s, kStemFlipOffset);
        // A group of one has no other stem to differ from, so the mark is cleared. In a larger
        // group it is toggled, so flipping twice brings back the first state.
        SetRecU8(s, kStemFlipOffset, uint8_t(count == 1 ? mark & ~kStemFlipMark : mark ^ kStemFlipMark));
      }
    }
    uint8_t kept[kStemRestore];
    // Taken after the flip and before the layout: the layout may adjust the rest of the chord, but
    // these bytes are put back over the stem so that it keeps its other values.
    std::memcpy(kept, p.At(stem), sizeof kept);
    StorePosition saved{};
    SavePosition(h, kEditRow, &saved);
    LayoutNoteHeads(h, kEditRow);
    GetStaffPlace(h, kEditRow, &p);
    kept[kFlipNoteFlagsOffset] |= kFlipLaidOut;
    ScoreMidi().UpdateMidiAtCursor(h, kEditRow, column);
    if (RecU8(kept, kStemFlagsOffset) & kStemBeamed)
      context.Editor().LayoutBeamGroup(context, stem,
                                       RecU8(kept, kStemFlagsOffset) & kStemUp ? kBeamModeUp : kBeamModeDown, kEditRow);
    RestorePosition(h, kEditRow, &saved);
    GetStaffPlace(h, kEditRow, &p);
    // The voice is changed back through ChangeNoteVoice, with the staff block at hand, before the
    // copy below overwrites the byte; afterwards the two would look equal and the difference would
    // be missed.
    if (RecU8(p.At(stem), kStemVoiceOffset) != kept[kStemVoiceOffset])
      ChangeNoteVoice(p.staff, p.At(stem), kept[kStemVoiceOffset]);
    std::memcpy(p.At(stem), kept, sizeof kept);
    return column;
  }
  SetRecU8(s, kStemValueOffset, uint8_t(value));
  SetRecU8(s, kStemDotsOffset, uint8_t(dots));
  // The stem loses its beams, so it leaves its group first. That removes a record from the staff,
  // and the stem pointer has to be fetched again.
  if ((old & kStemBeamed) && !(flags & kStemBeamed)) {
    CopyCursorPosition(h, kEditRow, kWalkRow);
    const int record = FindStemGroupRecord(h, kWalkRow);
    if (record >= 0) {
      DeleteStemGroupRecord(h, kEditRow, p.staff, stem, record);
      GetStaffPlace(h, kEditRow, &p);
      s = p.At(stem);
    }
  }
  const uint8_t now = RecU8(s, kStemFlagsOffset);
  // True when just one of the old and new flags has a direction. Then the whole low nibble is
  // taken over, otherwise its two lowest bits; the note count stays either way. Old 0x21 with new
  // 0x04 gives 0x24 by the first form; old 0x25 with new 0x02 gives 0x26 by the second.
  const bool oneDirection = bool(now & kStemDirections) != bool(flags & kStemDirections);
  SetRecU8(s, kStemFlagsOffset,
           oneDirection ? uint8_t((flags & 0x0F) | (now & 0xF0)) : uint8_t((now & ~0x03) | (flags & 0x03)));
  // The neighbour to lay out with it, by the stem's beam record now.
  bool searched = false;
  int neighbour = -1;
  CopyCursorPosition(h, kEditRow, kWalkRow);
  const int record = FindStemGroupRecord(h, kWalkRow);
  GetStaffPlace(h, kEditRow, &p);
  s = p.At(stem);
  const uint8_t flagsNow = RecU8(s, kStemFlagsOffset);
  if (record >= 0) {
    StorePosition saved{};
    SavePosition(h, kEditRow, &saved);
    const bool head = p.TagAt(record) == kTagBeam;
    const int count =
        head ? RecU8(p.At(record), kGroupRecordCountOffset) : RecU8(p.At(record), kContinuationCountOffset);
    // A head record is the first of its group by definition; a continuation stores its own index.
    const int index = head ? 0 : RecU8(p.At(record), kContinuationIndexOffset);
    const bool directed = (flagsNow & kStemDirections) && (flagsNow & kStemBeamed);
    const int id = BeamIdOf(p, record);
    const bool before = beamCode & 0xF0, after = beamCode & 0x0F;
    // An end stem looks inward, the first one forward and the last one backward. An inner stem
    // with beams on one side looks toward the side it lets go. With four stems, index 1 and beam
    // code 0x10 search forward, 0x01 backward, and 0x11 not at all.
    if (index == 0 || index == count - 1) {
      searched = directed;
      if (directed) neighbour = NeighbourColumn(h, stem, index == 0, id, true);
    } else if (index < count - 1 && !(before && after) && (before || after)) {
      searched = true;
      neighbour = NeighbourColumn(h, stem, before, id, false);
    }
    RestorePosition(h, kEditRow, &saved);
    GetStaffPlace(h, kEditRow, &p);
    s = p.At(stem);
  }
  // A stem without beams must not keep a beam code, since DeleteChordAt takes a nonzero code as a
  // sign that there is a group to look for.
  SetRecU8(s, kStemBeamCodeOffset, (RecU8(s, kStemFlagsOffset) & kStemBeamed) ? uint8_t(beamCode) : 0);
  SetChordPosition(h, kEditRow, column, stem, 0);
  LayoutNoteHeads(h, kEditRow);
  GetStaffPlace(h, kEditRow, &p);
  SetRecU8(p.At(stem), kFlipNoteFlagsOffset, uint8_t(RecU8(p.At(stem), kFlipNoteFlagsOffset) | kFlipLaidOut));
  if ((buttons & kMouseLeft) && !(buttons & kMouseRight) && (beamCode & 0xF0) && !(beamCode & 0x0F)) {
    // Beams toward the previous stem only: the stem joins a group on its left.
    SetChordPosition(h, kEditRow, column, stem, 0);
    // The continuation record has to stand right after its stem, which is also where
    // JoinBeamGroupLeft is told to find it.
    detail::MakeCurrent(p, stem + p.At(stem)->m_nLength);
    if (InsertKindRecord(h, kEditRow, kBeamContBytes, SK_BEAM_CONT)) {
      GetStaffPlace(h, kEditRow, &p);
      JoinBeamGroupLeft(h, kEditRow, stem + p.At(stem)->m_nLength, stem, false);
    }
  }
  SetChordPosition(h, kEditRow, column, stem, 0);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, column);
  if (!searched) return column;
  // Two offsets in one result: the neighbour in the high 16 bits, the changed column in the low
  // ones. Neighbour 0x0120 and column 0x0090 give 0x01200090. Without a search the plain column is
  // returned above.
  return int(uint32_t(neighbour < 0 ? kNoNeighbour : uint16_t(neighbour)) << 16 | uint16_t(column));
}

// ---- the delete tool ---------------------------------------------------------------------------

namespace {

// Begins the undo entry of `scope` (32 a score file, 128 / 256 / 512 blocks); true when one
// was recorded.
bool BeginEntry(CScoreStore* store, int scope) {
  // A score-wide entry records the file as it is here and again in EndEntry. For blocks, recording
  // is switched on just around the copying.
  if (scope == kScopeScore) return RecordScoreFile(store) != 0;
  SetUndoRecording(store, 1);
  const bool begun = BeginBlockUndo(store, scope) != 0;
  SetUndoRecording(store, 0);
  return begun;
}

void EndEntry(CScoreStore* store, int scope) {
  if (scope == kScopeScore) {
    // If the state after the edit cannot be recorded, the entry is dropped, since it would hold
    // one side alone.
    if (!RecordScoreFile(store)) CancelUndoEntry(store);
    return;
  }
  SetUndoRecording(store, 1);
  if (scope == kScopeStaff)
    RecordStaffAfter(store);
  else
    RecordScopeCopies(store, scope);
  SetUndoRecording(store, 0);
}

// The undo scope and the deletion of a symbol that is no chord, by its kind; scope 0 for a
// kind the tool does not delete.
int ScopeOfKind(int kind) {
  switch (kind) {
    case SK_BARLINE:
    case SK_KEY_SIG:
    case SK_TIME_SIG:
      return kScopeSystem;
    case SK_CLEF:
    case SK_TUPLET:
    case SK_DYNAMIC:
    case SK_TEMPO_WORD:
    case SK_REPEAT_MARK:
    case SK_TRILL:
    case SK_TRILL_END:
    case SK_SLUR:
    case SK_SLUR_END:
    case SK_DYNAMIC_LINE:
    case SK_DYNAMIC_LINE_END:
    case SK_REPT:
    case SK_REPT_END:
    case SK_TEMPO_MARK:
      return kScopeStaff;
    default:
      // Zero makes DeleteSymbolAt give up before an undo entry is opened, so a new kind has to be
      // added here as well as in DeleteOfKind.
      return 0;
  }
}

int DeleteOfKind(CStoreContext& context, int kind, Point page) {
  ScoreHeader* h = context.GetScore();
  const Rect16 pixel(page.x, page.y, page.x + 1, page.y + 1);
  switch (kind) {
    case SK_BARLINE:
      return DeleteBarline(h, page);
    case SK_CLEF:
      return DeleteClef(context, page);
    case SK_KEY_SIG:
      return DeleteKeySignaturesAt(context, page);
    case SK_TIME_SIG:
      return DeleteTimeSignaturesAt(h, page);
    case SK_TUPLET:
      return DeleteTupletAt(h, page);
    case SK_DYNAMIC:
      return DeleteDynamic(h, page);
    case SK_TEMPO_WORD:
      return DeleteTempoWord(h, page);
    case SK_REPEAT_MARK:
      return DeleteRepeatMark(h, page);
    case SK_TEMPO_MARK:
      return DeleteTempoMark(h, page);
    default:
      // Takes the kinds that are stored as markings, such as slurs, trills and dynamic lines, with
      // the point widened to a rectangle of one pixel.
      return DeleteMarking(h, pixel, kind, 0);
  }
}

// Deletes the chord stem under the point inside its undo entry (see DeleteSymbolAt).
int DeleteChordSymbol(CStoreContext& context, Point page) {
  ScoreHeader* h = context.GetScore();
  CScoreStore* store = StoreOf(h);
  StaffPlace p;
  GetStaffPlace(h, kEditRow, &p);
  // Links and arpeggio are looked up before the deletion, because they decide how wide the undo
  // entry must be and whether links need repair afterwards. Row 0 must already stand on the chord,
  // which DeleteSymbolAt sees to.
  const int links = StoreFindStemLinks(context, kEditRow);
  const bool linkedArpeggio = HasLinkedArpeggio(h, kEditRow, p.slot->m_nColumn);
  const int first = StepChordStem(h, kEditRow, 0);
  GetStaffPlace(h, kEditRow, &p);
  if (first < 0) return -1;
  const uint8_t value = RecU8(p.At(first), kStemValueOffset);
  if (value & kValueRest) {
    // A whole-measure rest goes from every staff of the system at once, so the entry has to cover
    // the system.
    const bool begun = BeginEntry(store, kScopeSystem);
    if (DeleteChordAt(context, page, value, 0, 0, false, 0, false, false) < 0) {
      // A refused deletion leaves no empty undo step behind.
      if (begun) CancelUndoEntry(store);
      return -1;
    }
    if (begun) EndEntry(store, kScopeSystem);
    return 0;
  }
  int scope = GetChordUndoScope(p.At(first));
  StorePosition home{};
  SavePosition(h, kEditRow, &home);
  bool previous = false;
  if (scope == kScopeSystemAndPrevious) {
    // The pair is recorded starting at the earlier system, so row 0 steps back for the recording
    // and returns to the chord before the deletion.
    previous = StepSystemAcrossPages(h, kEditRow, -1) != 0;
    scope = kScopeSystemPair;
  }
  if (scope == kScopeStaff && linkedArpeggio) scope = kScopeSystem;
  // The widest scope is chosen last, so it overrides the ones above; the link repair at the end
  // also works on the whole score.
  if (links > 0 && links < kLinkSameSystem) scope = kScopeScore;
  const bool begun = BeginEntry(store, scope);
  RestorePosition(h, kEditRow, &home);
  int result = -1;
  // The kind of chord is not known here, so three are tried in turn: normal with notes, normal
  // without, grace with notes. A mismatch is refused in CommonStart before anything is changed, so
  // the next try starts from the same staff.
  const struct { bool withNotes, grace; } attempts[kDeleteAttempts] = {{true, false}, {false, false}, {true, true}};
  for (const auto& a : attempts) {
    result = DeleteChordAt(context, page, 4, 0, 0, a.withNotes, 0, a.grace, false);
    if (result >= 0) break;
  }
  if (result < 0) {
    if (begun) CancelUndoEntry(store);
    return -1;
  }
  if (begun) {
    StorePosition after{};
    SavePosition(h, kEditRow, &after);
    // EndEntry has to see the same pair of systems as BeginEntry did, so the step back is repeated
    // and then undone.
    if (previous) StepSystemAcrossPages(h, kEditRow, -1);
    EndEntry(store, scope);
    RestorePosition(h, kEditRow, &after);
  }
  // A nonzero result means that row 0 stands on a column that lost a stem or on the start of a
  // shortened beam group, and either needs new layout.
  if (result != 0) context.Editor().LayoutChord(context, GetColumnOffset(h, kEditRow), kLayoutModeAuto, kEditRow, 0);
  if (links != 0) StoreRepairStemLinks(context, kScopeScore);
  return 0;
}

}  // namespace

int DeleteSymbolAt(CStoreContext& context, Point page) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  // Chords are tried first; other symbols are looked for when no chord column is found at the
  // point.
  if (FindChordAt(h, kEditRow, page) >= 0 && GetStaffPlace(h, kEditRow, &p) && IsColumnTag(p.TagAt(p.slot->m_nColumn)))
    return DeleteChordSymbol(context, page);
  GetStaffPlace(h, kEditRow, &p);
  const Rect16 staff = p.staff->m_rcStaff;
  // Records are placed relative to their staff, so the page point is shifted by the staff's top
  // left corner.
  const SymbolRecord* r = FindRecordAtPoint(h, kEditRow, {int16_t(page.x - staff.left), int16_t(page.y - staff.top)});
  if (!r) return -1;
  const int kind = GetKindOfTag(r);
  const int scope = ScopeOfKind(kind);
  if (!scope) return -1;
  CScoreStore* store = StoreOf(h);
  const bool begun = BeginEntry(store, scope);
  const int result = DeleteOfKind(context, kind, page);
  if (result < 0) {
    // The deletion was refused, so the opened entry is cancelled and no empty undo step remains.
    if (begun) CancelUndoEntry(store);
    return -1;
  }
  if (begun) EndEntry(store, scope);
  return result;
}

namespace detail {

// Removes `length` bytes at `at` of row 0's staff; every row on the staff keeps naming the
// same records.
bool RemoveStaffBytes(ScoreHeader* h, int at, int length) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return false;
  // The slots are copied because seeking to the removal point and deleting there disturb them.
  // Callers still have to refresh their own record pointers and any offsets beyond the removed
  // bytes.
  std::vector<std::pair<StaffCursorSlot*, StaffCursorSlot>> rows;
  ForEachRowOnStaff(h, p.staff, [&](StoreCursor&, StaffCursorSlot& slot) { rows.push_back({&slot, slot}); });
  SeekRecord(h, kEditRow, at);
  if (!DeleteRecordBytes(h, kEditRow, length)) {
    // Nothing was removed, so the cursors go back exactly as they were, undoing the seek.
    for (auto& [slot, saved] : rows) *slot = saved;
    return false;
  }
  for (auto& [slot, saved] : rows) {
    *slot = saved;
    FollowRemoval(*slot, at, length);
  }
  GetStaffPlace(h, kEditRow, &p);
  ForEachRowOnStaff(h, p.staff, [&](StoreCursor& c, StaffCursorSlot& slot) {
    // FollowRemoval works on the saved slots, so each current pointer is rebuilt from its adjusted
    // offset and the staff's record area.
    slot.m_pCurrent = reinterpret_cast<SymbolRecord*>(c.m_pStaff->RecordArea() + slot.m_nCurrent);
  });
  return true;
}

}  // namespace detail

}  // namespace vuvoze
