/*
 * Deletes records from a staff's byte stream in place: whole stems with their chords, single
 * notes, ties, arpeggios and other selected symbols. The area and level functions choose the
 * staves and hand each one to a single walk, which passes stems on to a helper that also tidies
 * the column, stem links and voice counter. All of it shares row 0's cursor. Each removal shifts
 * the bytes behind it, so the staff place is fetched again after every change, and offsets that
 * must survive a tie deletion are read back from row 0's slot.
 */
#include "store/selection_delete.h"

#include <vector>

#include "scoremidi/score_midi_api.h"
#include "store/arpeggios.h"
#include "store/chord_cursors.h"
#include "store/chord_editing.h"
#include "store/chord_internal.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/score_editor_bridge.h"
#include "store/signatures.h"
#include "store/stem_links.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"

namespace vuvoze {
namespace {

// Two flag bytes, three layout words, an 8-byte rectangle and three more words come first: 2 + 6 +
// 8 + 6 = 22. Voice 3's counter is therefore at 28.
constexpr int kVoiceCounterOffset = 22;  // StaffBlock: four 16-bit stem counters
constexpr uint8_t kNoteCrossBits = 0x30; // note drawn on the staff above or below

// A stem with notes is never a rest, whatever its value byte holds. Without notes, a low nibble of
// 1 is enough even when the kValueRest bit is clear.
bool IsRestStem(const SymbolRecord* stem) {
  const uint8_t value = RecU8(stem, kStemValueOffset);
  return StemNoteCount(stem) == 0 && ((value & 0x0F) == 1 || (value & kValueRest));
}

void CountVoiceDown(StaffBlock* block, int voice) {
  if (voice < 0 || voice > 3) return;
  const int at = kVoiceCounterOffset + 2 * voice;
  const int16_t count = RecI16(block, at);
  // Stops at zero, so a counter that is already empty does not turn negative.
  if (count > 0) SetRecI16(block, at, int16_t(count - 1));
}

// The ids of the tie records inside [from, from + length).
std::vector<uint16_t> TieIdsIn(const detail::StaffPlace& p, int from, int length) {
  std::vector<uint16_t> ids;
  // The range is in bytes but is walked record by record. If both halves of a tie lie inside it,
  // its id is listed twice.
  for (int at = from; at >= 0 && at < from + length; at = detail::NextOffset(p, at))
    if (p.TagAt(at) == kTagTie || p.TagAt(at) == kTagTieEnd) ids.push_back(RecU16(p.At(at), kGroupIdOffset));
  return ids;
}

// Removes the ties of [from, from + length) with their other halves; row 0's slot keeps
// naming its records. The start of the range again.
void RemoveTiesIn(ScoreHeader* h, int from, int length) {
  detail::StaffPlace p;
  if (!detail::GetStaffPlace(h, kEditRow, &p)) return;
  // The ids are collected in full before the first deletion, because each DeleteTie moves bytes
  // and would upset a running walk. Afterwards `from` may be stale too, so callers reread their
  // offsets from row 0's slot.
  for (uint16_t id : TieIdsIn(p, from, length)) DeleteTie(h, id);
}

// Deletes the stem at `stem` (and its column when it is the last stem). The offset to walk
// on from: the column's.
int DeleteStem(CStoreContext& context, int column, int stem, bool* rest) {
  ScoreHeader* h = context.GetScore();
  detail::StaffPlace p;
  if (!detail::GetStaffPlace(h, kEditRow, &p)) return -1;
  const SymbolRecord* s = p.At(stem);
  // Voice and rest state are read now, since the record is gone by the time the counter is
  // lowered.
  const int voice = RecU8(s, kStemVoiceOffset) & 3;
  if (rest && IsRestStem(s)) *rest = true;
  // Ties of the stem's notes go with their other halves.
  SetChordPosition(h, kEditRow, column, stem, 0);
  RemoveTiesIn(h, stem, detail::StemSpanAt(p, stem));
  detail::GetStaffPlace(h, kEditRow, &p);
  // A tie half standing earlier in the stream may have gone, which moves this chord towards the
  // start; the slot holds the new offsets.
  column = p.slot->m_nColumn;
  stem = p.slot->m_nStem;
  // A stem follows its column, so offset 0 cannot be one. If the slot no longer names a stem,
  // nothing more is removed here, and a negative column makes the caller end its walk.
  if (column < 0 || stem <= 0 || p.TagAt(stem) != kTagStem) return column;
  // Must come before the bytes are removed, while the stem's record can still be found at this
  // offset.
  StoreUnlinkStem(context, kEditRow, stem);
  detail::GetStaffPlace(h, kEditRow, &p);
  if (ColumnStemCount(p.At(column)) < 2) {
    // The column's arpeggio across two staves leaves a one-staff arpeggio on the other staff.
    const bool covered = RecU8(p.At(stem), kStemCoveredOffset) & kStemArpeggioMark;
    // The stem only carries a mark; the arpeggio's own record stands between the column and the
    // stem, so it is searched for there.
    if (covered)
      for (int at = detail::NextOffset(p, column); at >= 0 && at < stem; at = detail::NextOffset(p, at))
        if (p.TagAt(at) == kTagArpeggio) {
          // The unlinking works through the walk row, which leaves row 0's slot on the chord.
          CopyCursorPosition(h, kEditRow, kWalkRow);
          SeekRecord(h, kWalkRow, at);
          UnlinkArpeggioAtCursor(context, kWalkRow);
          break;
        }
    detail::GetStaffPlace(h, kEditRow, &p);
    // Removes the whole column span, so the records belonging to the last stem go with it.
    detail::RemoveStaffBytes(h, column, ColumnSpanLength(p.At(column), p.End()));
  } else {
    detail::RemoveStaffBytes(h, stem, detail::StemSpanAt(p, stem));
    detail::GetStaffPlace(h, kEditRow, &p);
    SymbolRecord* c = p.At(column);
    const uint8_t count = RecU8(c, kColumnStemCountOffset);
    // Only the low nibble is the stem count; the high nibble is kept. For example 0x23 becomes
    // 0x22.
    SetRecU8(c, kColumnStemCountOffset, uint8_t((count & 0xF0) | ((count & 0x0F) - 1)));
    StorePosition saved{};
    SavePosition(h, kEditRow, &saved);
    context.Editor().LayoutChord(context, column, kLayoutModeAuto, kEditRow, 0);
    RestorePosition(h, kEditRow, &saved);
  }
  detail::GetStaffPlace(h, kEditRow, &p);
  CountVoiceDown(p.staff, voice);
  // At this offset there is now either the same column with its remaining stems or whatever
  // followed the removed column. The caller's walk must therefore look at it afresh.
  return column;
}

// Records that may follow a stem without ending its chord; OwnerStem treats any tag outside this
// set, other than a column or a stem, as the end of the chord.
bool IsChordPartTag(uint32_t tag) {
  return tag == kTagNote || tag == kTagBeam || tag == kTagBeamCont || tag == kTagTuplet || tag == kTagTupletCont ||
         tag == kTagTie || tag == kTagTieEnd || tag == kTagArpeggio;
}

// The last stem at or before `off` and its column.
bool OwnerStem(const detail::StaffPlace& p, int off, int* column, int* stem) {
  *column = -1;
  *stem = -1;
  // Walks forward from the start of the stream, remembering the latest column and stem. A new
  // column forgets the previous stem, so a record standing between a column and its first stem has
  // no owner.
  for (int at = 0; at >= 0 && at <= off; at = detail::NextOffset(p, at)) {
    if (IsColumnTag(p.TagAt(at))) *column = at, *stem = -1;
    else if (p.TagAt(at) == kTagStem) *stem = at;
    else if (!IsChordPartTag(p.TagAt(at))) *column = -1, *stem = -1;
  }
  return *column >= 0 && *stem >= 0;
}

}  // namespace

int DeleteSelectedRecords(CStoreContext& context, int mode, const int* voices, bool* rest) {
  ScoreHeader* h = context.GetScore();
  detail::StaffPlace p;
  if (!detail::GetStaffPlace(h, kEditRow, &p)) return 0;
  const int usedBefore = p.staff->m_nUsed;
  int off = 0, column = -1;
  // The walk can step back to a column or restart at 0, so the number of rounds is capped as well
  // as the offset.
  for (int guard = 0; guard < 100000; ++guard) {
    // Fetched anew each round because the round before may have moved or removed records. Stopping
    // at m_nLastRecord keeps the staff-end record out of reach.
    if (!detail::GetStaffPlace(h, kEditRow, &p) || off < 0 || off >= p.staff->m_nLastRecord) break;
    SymbolRecord* r = p.At(off);
    const uint32_t tag = r->m_dwTag;
    const int length = r->m_nLength;
    if (length <= 0) break;
    // In voice mode only stems and columns are candidates, so the note, tie and arpeggio branches
    // below run only for a selection.
    const bool candidate =
        mode == kDeleteSelected ? (r->m_bFlags & kRecordSelected) != 0 : (tag == kTagStem || tag == kTagChordColumn);
    if (IsColumnTag(tag)) column = off;
    // These stay even when selected. A clef goes only if its change bit is set, which leaves the
    // staff's own clef in place.
    if (!candidate || tag == kTagBarline || tag == kTagBeam || tag == kTagBeamCont || tag == kTagKeySig ||
        tag == kTagTimeSig || tag == kTagStaffBegin || tag == kTagStaffEnd ||
        (tag == kTagClef && !(RecU8(r, kClefTypeOffset) & kClefChangeBit))) {
      off += length;
      continue;
    }
    if (IsColumnTag(tag)) {
      // A column goes with its last stem.
      r->m_bFlags &= uint8_t(~kRecordSelected);
      // Steps over the column record alone, so its stems are the next records examined.
      off += length;
      continue;
    }
    if (tag == kTagStem) {
      const int voice = RecU8(r, kStemVoiceOffset) & 3;
      // A null `voices` in voice mode removes nothing.
      if (mode == kDeleteVoices && !(voices && voices[voice])) {
        off += length;
        continue;
      }
      const int own = column >= 0 ? column : FindColumnOfStem(h, kEditRow, off);
      if (own < 0) break;
      off = DeleteStem(context, own, off, rest);
      // The remembered offset may no longer be a column. The walk resumes at the returned offset
      // and sets it again if the column survived.
      column = -1;
      if (off < 0) break;
      continue;
    }
    if (tag == kTagNote) {
      // A note chosen without its stem: the stem keeps a right note count; its only note takes
      // the stem (and the column when it is the last) with it.
      int own = -1, stem = -1;
      if (!OwnerStem(p, off, &own, &stem)) break;
      if (StemNoteCount(p.At(stem)) <= 1) {
        off = DeleteStem(context, own, stem, rest);
        column = -1;
        if (off < 0) break;
        continue;
      }
      // Puts the note's offset in the slot as well, so that note and stem can be found again after
      // the ties have gone.
      SetChordPosition(h, kEditRow, own, stem, off);
      RemoveTiesIn(h, off, NoteSpanLength(r, p.End()));
      detail::GetStaffPlace(h, kEditRow, &p);
      const int note = p.slot->m_nNote;
      stem = p.slot->m_nStem;
      if (note <= 0 || stem <= 0) break;
      detail::RemoveStaffBytes(h, note, NoteSpanLength(p.At(note), p.End()));
      detail::GetStaffPlace(h, kEditRow, &p);
      SymbolRecord* s = p.At(stem);
      // The count is in the byte's high nibble, so one note fewer means one count unit less, not
      // 1.
      SetRecU8(s, kStemNotesOffset, uint8_t(RecU8(s, kStemNotesOffset) - kStemNoteCountUnit));
      StorePosition saved{};
      SavePosition(h, kEditRow, &saved);
      context.Editor().LayoutChord(context, p.slot->m_nColumn, kLayoutModeAuto, kEditRow, 0);
      RestorePosition(h, kEditRow, &saved);
      // Back to the stem, so that other selected notes of the chord are met too. With three notes
      // all selected, two go one by one here, and the third finds a count of 1 and takes the stem
      // with it.
      off = stem;
      continue;
    }
    if (tag == kTagTie || tag == kTagTieEnd) {
      // Both halves go, and the notes they followed lose their tie marks.
      SeekRecord(h, kEditRow, off);
      // If DeleteTie returns false, control falls through to the plain removal below and this
      // record goes alone.
      if (DeleteTie(h, RecU16(r, kGroupIdOffset))) {
        off = 0;  // the other half may have stood before: walk again from the start
        column = -1;
        continue;
      }
    }
    if (tag == kTagArpeggio) {
      // The stems it covered lose their marks.
      for (int at = off + length; at >= 0; at = detail::NextOffset(p, at)) {
        const uint32_t t = p.TagAt(at);
        if (IsColumnTag(t) || t == kTagBarline) break;
        if (t == kTagStem) SetRecU8(p.At(at), kStemCoveredOffset, uint8_t(RecU8(p.At(at), kStemCoveredOffset) & ~kStemArpeggioMark));
      }
    }
    // `off` is not advanced: the following record slides into this place and is examined next.
    if (!detail::RemoveStaffBytes(h, off, length)) break;
  }
  detail::GetStaffPlace(h, kEditRow, &p);
  return usedBefore - p.staff->m_nUsed;
}

int DeleteVoicesAtLevel(CStoreContext& context, int level, const int (*flags)[4]) {
  ScoreHeader* h = context.GetScore();
  StoreCursor& c = h->m_aRow[kEditRow];
  // Levels 4 and 32 both need part depth, but 4 starts at row 0's page and system. Any value not
  // listed counts as the staff level.
  const int depth = level == kDepthHeader || level == 16 ? kDepthHeader
                    : level == 32 || level == 4     ? kDepthPart
                    : level == 64                   ? kDepthPage
                    : level == 128                  ? kDepthSystem
                                                    : kDepthStaff;
  if (c.m_nDepth < depth) return 0;
  StorePosition saved{};
  SavePosition(h, kEditRow, &saved);
  // Copied before the row leaves its place, because these indexes are the target of the descent
  // below and of the MIDI update at the end.
  const int part = c.m_nPart, page = c.m_nPage, system = c.m_nSystem, staff = c.m_nStaff;
  int removed = 0;
  EnableMidiSync(StoreOf(h), false);
  auto onStaff = [&]() {
    // The number indexes `flags`, so staves numbered outside the table are skipped.
    const int number = GetStaffNumber(h, kEditRow);
    if (number >= 0 && number < kMaxStaffListEntries)
      removed += DeleteSelectedRecords(context, kDeleteVoices, flags[number], nullptr);
  };
  auto onSystem = [&](int firstStaff, int lastStaff) {
    for (int t = firstStaff; t <= lastStaff && t < GetStaffCount(h, kEditRow); ++t)
      if (GoToStaff(h, kEditRow, t)) {
        onStaff();
        LeaveStaff(h, kEditRow);
      }
  };
  auto onPage = [&](int firstSystem) {
    for (int s = firstSystem; s < GetSystemCount(h, kEditRow); ++s)
      if (GoToSystem(h, kEditRow, s)) {
        onSystem(0, kMaxStaves);
        LeaveSystem(h, kEditRow);
      }
  };
  auto onPart = [&](int firstPage, int firstSystem) {
    for (int g = firstPage; g < GetPageCount(h, kEditRow); ++g)
      if (GoToPage(h, kEditRow, g)) {
        // Only the first page starts part-way. From page 2, system 3, the walk takes page 2 from
        // system 3 and page 3 from system 0.
        onPage(g == firstPage ? firstSystem : 0);
        LeavePage(h, kEditRow);
      }
  };
  LeaveToHeader(h, kEditRow);
  if (depth == kDepthHeader) {
    for (int q = 0; q < GetPartCount(h); ++q)
      if (GoToPart(h, kEditRow, q)) {
        onPart(0, 0);
        LeavePart(h, kEditRow);
      }
  } else if (GoToPart(h, kEditRow, part)) {
    if (depth == kDepthPart)
      onPart(level == 4 ? page : 0, level == 4 ? system : 0);
    else if (GoToPage(h, kEditRow, page)) {
      if (depth == kDepthPage)
        onPage(0);
      else if (GoToSystem(h, kEditRow, system))
        onSystem(depth == kDepthStaff ? staff : 0, depth == kDepthStaff ? staff : kMaxStaves);
    }
  }
  EnableMidiSync(StoreOf(h), true);
  // The single-part branches leave the row inside a part, page or system, so it climbs out before
  // the saved position is restored.
  LeaveToHeader(h, kEditRow);
  RestorePosition(h, kEditRow, &saved);
  // Sync was off during the walk, so the MIDI data is brought up to date once, for the smallest
  // unit handled here. A staff deletion updates its whole system.
  if (depth == kDepthHeader)
    ScoreMidi().RebuildScoreMidi(h, kEditRow, 256);
  else if (depth == kDepthPart)
    ScoreMidi().UpdateMidiForScorePart(h, kEditRow, part);
  else if (depth == kDepthPage)
    ScoreMidi().UpdateMidiForPage(h, kEditRow, page, part);
  else
    ScoreMidi().UpdateMidiForSystem(h, kEditRow, system, page, part);
  return removed;
}

bool DeleteInArea(CStoreContext& context, int staves, int x, int width, bool* rest) {
  ScoreHeader* h = context.GetScore();
  StoreCursor& c = h->m_aRow[kEditRow];
  if (c.m_nDepth != kDepthStaff) return false;
  const int own = c.m_nStaff;
  bool any = false;
  for (int t = own; t < own + staves && t < GetStaffCount(h, kEditRow); ++t) {
    if (!GoToStaff(h, kEditRow, t)) break;
    detail::StaffPlace p;
    if (!detail::GetStaffPlace(h, kEditRow, &p)) break;
    // Record rectangles are in staff coordinates. With x 500 and a staff left of 120, x0 is 380; a
    // width of 40 then covers 380 to 420, both ends included.
    const int x0 = x - p.staff->m_rcStaff.left;
    bool selected = false;
    for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) {
      const uint32_t tag = p.TagAt(at);
      // Notes and continuations are not marked themselves; they go when their stem is hit. Kinds
      // without a rectangle have no bounds to test.
      if (tag == kTagBeamCont || tag == kTagNote || tag == kTagTupletCont || !KindHasRect(KindOfTag(tag))) continue;
      const SymbolRecord* r = p.At(at);
      if (r->m_rcBounds.right >= x0 && r->m_rcBounds.left <= x0 + width) {
        p.At(at)->m_bFlags |= kRecordSelected;
        selected = true;
      }
    }
    if (!selected) continue;
    EnableMidiSync(StoreOf(h), false);
    if (DeleteSelectedRecords(context, kDeleteSelected, nullptr, rest) > 0) any = true;
    EnableMidiSync(StoreOf(h), true);
    // What the walk keeps (barlines, signatures, columns) loses the mark it was given.
    if (detail::GetStaffPlace(h, kEditRow, &p))
      for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) p.At(at)->m_bFlags &= uint8_t(~kRecordSelected);
  }
  // The loop moved row 0 from staff to staff, so it is put back on the one it started from.
  GoToStaff(h, kEditRow, own);
  return any;
}

}  // namespace vuvoze
