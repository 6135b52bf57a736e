// Beam groups, tuplet groups and grace notes of a staff.

#include "store/stem_groups.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "scoremidi/score_midi_api.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/chord_internal.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/store_blocks.h"
#include "store/store_rows.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::MakeCurrent;
using detail::NextOffset;
using detail::StaffPlace;

namespace {

// A tag keeps its first character in the lowest byte, so the top byte is the fourth character;
// replacing it turns the tag of a head into that of its continuation.
constexpr uint32_t kContinuationMark = uint32_t('~') << 24;
constexpr uint32_t kFirstThreeChars = 0x00FFFFFF;
// The list of a new tuplet's continuation records starts with room for this many and grows by
// as many.
constexpr size_t kTupletListStep = 20;
// Grace notes are entered only in front of a chord: markings after the point are passed over.
constexpr int kZoneHeightsAbove = 2;
// Both factors count staff heights from the staff's top line, so with a height of 40 the zone runs
// from y -80 to y 120, which is two heights above the staff and two below it.
constexpr int kZoneHeightsBelow = 3;
// What InsertGraceNote writes at most: a grace column, a stem, a beam and a note.
constexpr int kGraceBytes = 24 + 36 + 24 + 18;

// For example "beam" keeps "bea" and gains the mark to become "bea~"; "tupl" becomes "tup~" in the
// same way.
uint32_t ContinuationOf(uint32_t tag) { return (tag & kFirstThreeChars) | kContinuationMark; }

// The kind indexes the table unchecked, so a kind that comes from outside has to pass IsGroupKind
// first.
int LengthOfKind(int kind) { return g_SymbolKinds[kind].m_nLength; }

bool IsGroupKind(int kind) {
  return kind == SK_BEAM || kind == SK_BEAM_CONT || kind == SK_TUPLET || kind == SK_TUPLET_CONT;
}

// Turns the group record at `off` into a zero-filled record of `kind` ("beam" <-> "bea~") in
// its place, the bytes after it moving. False (the record unchanged) when the block cannot
// grow for a longer record.
bool ReshapeGroupRecord(ScoreHeader* h, int row, int off, int kind) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return false;
  const int old = p.At(off)->m_nLength, length = LengthOfKind(kind);
  // A shorter record gives up its tail: from "beam" to "bea~", 24 to 12 bytes, the 12 bytes from
  // off + 12 are removed. A longer one gets its new bytes at the old end, so the record's own
  // offset stays the same either way.
  if (length < old) {
    p.SetCurrent(off + length);
    if (!DeleteRecordBytes(h, row, old - length)) return false;
  } else if (length > old) {
    p.SetCurrent(off + old);
    if (!InsertRecordSpace(h, row, length - old)) return false;
  }
  // The place is fetched again because the change of size may have moved the block. The clearing
  // after it wipes the fields of the old kind, so a caller reads the id, count and level it still
  // needs before the call and writes the new fields afterwards.
  GetStaffPlace(h, row, &p);
  std::memset(p.area + off, 0, size_t(length));
  WriteKindEntry(p.area + off, kind, length);
  return true;
}

// The voices of the column's stems other than `stem` whose beam code has bits under `mask`.
std::vector<int> BeamingVoices(const StaffPlace& p, int column, int stem, uint8_t mask) {
  // The mask picks a side of the beam code: 0x0F for beams to the right, 0xF0 for beams to the
  // left. A voice may be listed twice, which does no harm to a membership test.
  std::vector<int> voices;
  detail::ForEachColumnStem(p, column, [&](int s) {
    if (s != stem && (RecU8(p.At(s), kStemBeamCodeOffset) & mask)) voices.push_back(RecU8(p.At(s), kStemVoiceOffset));
    return true;
  });
  return voices;
}

// How near stem s is to the new stem S as its beam partner; -1 when it cannot be one.
int PartnerDistance(const SymbolRecord* S, const SymbolRecord* s, const std::vector<int>& excluded) {
  // A stem is ruled out by an excluded voice, by an empty beam code or by a direction other than
  // the new stem's. Two upward stems are compared by their lower ends: with the new stem's bottom
  // at 60, partners ending at 52 and 70 are 8 and 10 away, and the first is nearer.
  if (std::find(excluded.begin(), excluded.end(), RecU8(s, kStemVoiceOffset)) != excluded.end()) return -1;
  if (RecU8(s, kStemBeamCodeOffset) == 0) return -1;
  const uint8_t own = RecU8(S, kStemFlagsOffset), flags = RecU8(s, kStemFlagsOffset);
  int reference;
  if ((own & kStemUp) && (flags & kStemUp)) {
    reference = s->m_rcBounds.bottom;
  } else {
    if (!(own & kStemDown) || !(flags & kStemDown)) return -1;
    reference = flags & kStemUp ? s->m_rcBounds.bottom : s->m_rcBounds.top;
  }
  return std::abs(S->m_rcBounds.bottom - reference);
}

// The partner of S in the column at `column`; its offset, -1.
int PartnerIn(const StaffPlace& p, int column, const std::vector<int>& excluded, const SymbolRecord* S) {
  int best = -1, nearest = INT_MAX;
  detail::ForEachColumnStem(p, column, [&](int s) {
    const int distance = PartnerDistance(S, p.At(s), excluded);
    // The strict comparison keeps the stem visited first when two are equally near.
    if (distance >= 0 && distance < nearest) {
      nearest = distance;
      best = s;
    }
    return true;
  });
  return best;
}

// The head "beam" of the partner's group; -1 when it has none.
int HeadOfPartner(const StaffPlace& p, int partner) {
  // Without headOnly the finder hands back the continuation itself when its head is not on the
  // staff, so the tag is tested again to turn that case into -1.
  const int head = detail::FindGroupRecordAt(p, partner, kTagBeam, false, false);
  return head >= 0 && p.TagAt(head) == kTagBeam ? head : -1;
}

// From the row's column (the new stem's), the partner of the new stem at `stem` in the columns
// to its right (or left), up to a barline with the barline stop, else the staff's end: the
// voices that another stem of its column beams in that direction already are excluded. Its
// offset; -1. The row is left where the search ended.
int SearchBeamPartner(ScoreHeader* h, int row, int stem, bool rightward, bool barlineStop) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return -1;
  const int column = p.slot->m_nColumn;
  // A voice that already has a beam on this side in the column must not be joined a second time,
  // so its stems are left out in every column searched.
  const std::vector<int> excluded = BeamingVoices(p, column, stem, rightward ? 0x0F : 0xF0);
  // The top record walk goes on from the row's current record, so it has to start at the new
  // stem's own column.
  MakeCurrent(p, column);
  for (SymbolRecord* r = rightward ? NextTopRecord(h, row) : PreviousTopRecord(h, row); r;
       r = rightward ? NextTopRecord(h, row) : PreviousTopRecord(h, row)) {
    GetStaffPlace(h, row, &p);
    // Grace columns and chord columns without stems are stepped over, so a beam can reach across
    // them. The offset in `stem` stays valid during the search because nothing is inserted or
    // removed.
    if (r->m_dwTag == kTagChordColumn && ColumnStemCount(r) > 0) {
      const int partner = PartnerIn(p, p.slot->m_nCurrent, excluded, p.At(stem));
      if (partner >= 0) return partner;
    }
    if ((barlineStop && r->m_dwTag == kTagBarline) || r->m_dwTag == kTagStaffEnd) break;
  }
  return -1;
}

// Corrects the slot offsets of every row on the block after `length` bytes were opened at
// `at` (length > 0) or removed there (length < 0).
void FixRowsAfterChange(ScoreHeader* h, StaffBlock* block, int at, int length) {
  detail::ForEachRowOnStaff(h, block, [&](StoreCursor& c, StaffCursorSlot& slot) {
    const int current = slot.m_nCurrent;
    // With 12 bytes opened at 300, an offset of 300 becomes 312 and 299 stays. With 12 bytes
    // removed at 300, 320 becomes 308, while 300 to 311 all become 300.
    for (int16_t* off :
         {&slot.m_nPrevTop, &slot.m_nColumn, &slot.m_nStem, &slot.m_nNote, &slot.m_nPrev, &slot.m_nCurrent}) {
      if (length > 0 && *off >= at) *off = int16_t(*off + length);
      // An offset inside a removed record names the record now in its place.
      if (length < 0 && *off >= at) *off = int16_t(*off >= at - length ? *off + length : at);
    }
    // The slot also holds a pointer to its current record, which must follow the corrected offset
    // or the two would name different records.
    if (slot.m_nCurrent != current)
      slot.m_pCurrent = reinterpret_cast<SymbolRecord*>(c.m_pStaff->RecordArea() + slot.m_nCurrent);
  });
}

}  // namespace

Rect16 BeamRectAtStem(const SymbolRecord* stem, int leftReach, int rightReach) {
  Rect16 r = stem->m_rcBounds;
  r.left = int16_t(r.left + leftReach);
  r.right = int16_t(r.right + rightReach);
  // For a stem from 20 to 80 the quarter is 15: an upward stem gets a beam from 20 to 35, any
  // other one from 65 to 80.
  const int quarter = (r.bottom - r.top) >> kBeamQuarterShift;
  if (RecU8(stem, kStemFlagsOffset) & kStemUp)
    r.bottom = int16_t(r.top + quarter);
  else
    r.top = int16_t(r.bottom - quarter);
  return r;
}

// With noHead the stem's own record is returned, head or continuation. Otherwise a continuation is
// traced to its head by id, and if none is found the result is the continuation, or -1 with
// headOnly.
int detail::FindGroupRecordAt(const StaffPlace& p, int stem, uint32_t tag, bool noHead, bool headOnly) {
  const uint32_t continuation = ContinuationOf(tag);
  int found = -1;
  for (int at = NextOffset(p, stem); at >= 0; at = NextOffset(p, at)) {
    const uint32_t t = p.TagAt(at);
    if (t == tag || t == continuation) {
      found = at;
      break;
    }
    // Group records stand between their stem and the next one, so reaching another stem or the
    // staff end means this stem has none of the wanted tag.
    if (t == kTagStem || t == kTagStaffEnd) return -1;
  }
  if (found < 0 || noHead || p.TagAt(found) == tag) return found;
  const uint16_t id = RecU16(p.At(found), kContinuationIdOffset);
  // A head stands before its continuations, so the scan from the staff's beginning can stop at the
  // record found.
  for (int at = 0; at >= 0 && at < found; at = NextOffset(p, at))
    if (p.TagAt(at) == tag && RecU16(p.At(at), kGroupRecordIdOffset) == id) return at;
  return headOnly ? -1 : found;
}

// ---- group records of a stem ----------------------------------------------------------------

int InsertStemGroupRecord(ScoreHeader* h, int row, StaffBlock* block, int stem, int kind, int id, int count, int index,
                          int value) {
  if (!h || !block || !IsGroupKind(kind) || stem < 0 || stem + kRecordHeaderBytes > block->m_nUsed) return -1;
  if (RecU32(block->RecordArea(), stem) != kTagStem) return -1;
  const int length = LengthOfKind(kind);
  // Growth is tried as soon as the free space falls below the block's minimum, even when this
  // record would still fit.
  if (block->m_nFree < kStaffBlockMinFree) {
    // Only the block the row stands on can grow.
    if (!detail::CurrentSlot(detail::Row(h, row)) || h->m_aRow[row].m_pStaff != block || !GrowStaffBlock(h, row))
      return -1;
    // Growing may replace the block, so the pointer is read again from the row. A caller must
    // likewise fetch its own block and record pointers again after this call.
    block = h->m_aRow[row].m_pStaff;
  }
  if (block->m_nFree < length) return -1;

  uint8_t* area = block->RecordArea();
  // The stem's own length byte gives the place, so the new record lands in front of group records
  // the stem already has.
  const int at = stem + RecU8(area, stem + kRecordLengthOffset);
  std::memmove(area + at + length, area + at, size_t(block->m_nUsed - at));
  std::memset(area + at, 0, size_t(length));
  block->m_nUsed = int16_t(block->m_nUsed + length);
  // The last record lies behind every stem, so it always moves along with the bytes opened here.
  block->m_nLastRecord = int16_t(block->m_nLastRecord + length);
  block->m_nFree = int16_t(block->m_nFree - length);
  // The kind entry has to be written before the values, because SetStemGroupValues chooses the
  // fields by the tag it finds in the record.
  GetKindEntry(area + at, kind);
  SetStemGroupValues(block, at, kind, id, count, index, value);
  auto* s = reinterpret_cast<SymbolRecord*>(area + stem);
  if (kind == SK_BEAM || kind == SK_BEAM_CONT) SetRecU8(s, kStemFlagsOffset, RecU8(s, kStemFlagsOffset) | kStemBeamed);
  // Only the "beam" gets its rectangle here. A continuation has none, and the rectangle of a
  // "tupl" is left zero for the caller to fill.
  if (kind == SK_BEAM) reinterpret_cast<SymbolRecord*>(area + at)->m_rcBounds = BeamRectAtStem(s, 0, kNewBeamReach);
  // Rows are corrected here, but offsets a caller keeps in its own variables are not: those at or
  // behind the new record have grown by its length.
  FixRowsAfterChange(h, block, at, length);
  return at;
}

int DeleteStemGroupRecord(ScoreHeader* h, int row, StaffBlock* block, int stem, int record) {
  (void)row;
  if (!h || !block || record < 0 || record + kKindEntryBytes > block->m_nUsed) return 0;
  uint8_t* area = block->RecordArea();
  const int kind = KindOfTag(RecU32(area, record));
  if (!IsGroupKind(kind)) return 0;
  // The beamed bit is cleared only when `stem` really names a stem. The other members of the group
  // keep their counts and indexes, so removing a single member leaves any renumbering to the
  // caller.
  if ((kind == SK_BEAM || kind == SK_BEAM_CONT) && stem >= 0 && RecU32(area, stem) == kTagStem)
    SetRecU8(area + stem, kStemFlagsOffset, RecU8(area + stem, kStemFlagsOffset) & ~kStemBeamed);
  const int length = RecU8(area, record + kRecordLengthOffset);
  // A zero length or one that reaches past the start of the last record is refused, so the staff's
  // closing record is never cut into.
  if (length <= 0 || record + length > block->m_nLastRecord) return 0;
  std::memmove(area + record, area + record + length, size_t(block->m_nUsed - record - length));
  block->m_nUsed = int16_t(block->m_nUsed - length);
  block->m_nLastRecord = int16_t(block->m_nLastRecord - length);
  block->m_nFree = int16_t(block->m_nFree + length);
  // The bytes vacated at the end are zeroed, so no copy of the moved records stays behind the used
  // part.
  std::memset(area + block->m_nUsed, 0, size_t(length));
  FixRowsAfterChange(h, block, record, -length);
  return 1;
}

int SetStemGroupValues(StaffBlock* block, int record, int kind, int id, int count, int index, int value) {
  (void)kind;  // the record's own kind decides
  if (!block || record < 0 || record + kRecordHeaderBytes > block->m_nUsed) return 0;
  uint8_t* r = block->RecordArea() + record;
  switch (KindOfTag(RecU32(r, 0))) {
    case SK_BEAM:
      SetRecU16(r, kGroupRecordIdOffset, uint16_t(id));
      SetRecU8(r, kGroupRecordCountOffset, uint8_t(count));
      // The high nibble is kept and the low one takes the value code less 3: a value of 5 gives 2,
      // the level held by kEighthBeamLevel.
      SetRecU8(r, kBeamLevelOffset, uint8_t((RecU8(r, kBeamLevelOffset) & 0xF0) | ((value - 3) & 0x0F)));
      return 1;
    case SK_TUPLET:
      SetRecU16(r, kGroupRecordIdOffset, uint16_t(id));
      SetRecU8(r, kGroupRecordCountOffset, uint8_t(count));
      return 1;
    // Both continuations share one layout for id, count and index. The heads have no index field
    // and ignore that argument, and only the "beam" uses the value.
    case SK_BEAM_CONT:
    case SK_TUPLET_CONT:
      SetRecU16(r, kContinuationIdOffset, uint16_t(id));
      SetRecU8(r, kContinuationCountOffset, uint8_t(count));
      SetRecU8(r, kContinuationIndexOffset, uint8_t(index));
      return 1;
    default:
      return 0;
  }
}

int GetStemGroupId(const StaffBlock* block, int record, int kind) {
  if (!block || record < 0 || record + kRecordHeaderBytes > block->m_nUsed) return 0;
  const uint8_t* r = block->RecordArea() + record;
  // The offset follows the kind passed in, not the record's tag, so the caller has to compare the
  // tag first, as CollectGroupMembers does.
  if (kind == SK_BEAM || kind == SK_TUPLET) return RecU16(r, kGroupRecordIdOffset);
  if (kind == SK_BEAM_CONT || kind == SK_TUPLET_CONT) return RecU16(r, kContinuationIdOffset);
  return 0;
}

int FindStemGroupRecord(ScoreHeader* h, int row) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || p.TagAt(p.slot->m_nStem) != kTagStem) return -1;
  for (int at = NextOffset(p, p.slot->m_nStem); at >= 0; at = NextOffset(p, at)) {
    const uint32_t tag = p.TagAt(at);
    // A tuplet made after the beam sits between the stem and its beam record, so tuplet records
    // are stepped over. The first record of any other kind decides the result.
    if (tag == kTagTuplet || tag == kTagTupletCont) continue;
    return tag == kTagBeam || tag == kTagBeamCont ? at : -1;
  }
  return -1;
}

uint16_t NextGroupId(const ScoreHeader* h) { return NewSymbolId(h); }

int CollectGroupMembers(const StaffBlock* block, int start, int kind, int id, GroupMember* out, int capacity) {
  if (!block || !out) return 0;
  const uint8_t* area = block->RecordArea();
  int n = 0, stem = -1;
  bool matched = false;
  // The start should be at or before the head's stem; from a point behind it, the head would be
  // reported with stem -1.
  for (int at = start; at >= 0 && at <= block->m_nLastRecord && n < capacity;) {
    const uint32_t tag = RecU32(area, at);
    if (tag == kTagStem) {
      stem = at;
    } else if (KindOfTag(tag) == kind && GetStemGroupId(block, at, kind) == id) {
      out[n++] = {stem, at};
      if (!matched) {
        matched = true;
        // Each continuation kind directly follows its head kind, 2 to 3 and 13 to 14. A second
        // head with the same id no longer matches after this step.
        ++kind;  // from here on the continuations
      }
    } else if (tag == kTagBarline && matched) {
      break;
    }
    const int length = RecU8(area, at + kRecordLengthOffset);
    // A record of length 0 would keep the walk on the same spot forever.
    if (length == 0) break;
    at += length;
  }
  return n;
}

// ---- tuplets --------------------------------------------------------------------------------

int GroupStemsInRect(ScoreHeader* h, const Rect& page, int a, int b) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  // Record rectangles are relative to the staff's corner: with the staff's left at 100, a page
  // rectangle from 130 to 180 becomes 30 to 80.
  const Rect16 staff = p.staff->m_rcStaff;
  Rect16 rect(page.left - staff.left, page.top - staff.top, page.right - staff.left, page.bottom - staff.top);
  rect.Normalize();

  // The tuplets already on the staff, each marked by how its stems meet the rectangle. The
  // table grows with the staff: a staff may hold any number of tuplets.
  struct Known {
    uint16_t id;
    int lastStem;
    bool outside, inside, foreign;
  };
  std::vector<Known> known;
  std::vector<int> continuations;
  try {
    bool grace = false, previousInside = false, insideSeen = false;
    int lastStem = -1;
    for (int at = 0; at >= 0; at = NextOffset(p, at)) {
      const uint32_t tag = p.TagAt(at);
      if (tag == kTagGraceColumn) grace = true;
      if (tag == kTagChordColumn) grace = false;
      // A stem's tuplet records come after it, so whether it belongs to a tuplet is known only at
      // the next stem or the staff end. If the previous stem was touched, every tuplet whose last
      // stem is a different one is marked foreign, meaning the rectangle also takes in a stem
      // outside it.
      if (tag == kTagStem || tag == kTagStaffEnd) {
        if (previousInside) {
          insideSeen = true;
          for (Known& k : known)
            if (k.lastStem != lastStem) k.foreign = true;
        }
        if (tag == kTagStem) {
          previousInside = !grace && Rect16sTouch(p.At(at)->m_rcBounds, rect);
          lastStem = at;
        }
      }
      if (tag == kTagTuplet || tag == kTagTupletCont) {
        const uint16_t id = RecU16(p.At(at), tag == kTagTuplet ? kGroupRecordIdOffset : kContinuationIdOffset);
        auto it = std::find_if(known.begin(), known.end(), [&](const Known& k) { return k.id == id; });
        if (it == known.end()) {
          // A tuplet first met after a touched stem starts out foreign, since that earlier stem
          // cannot belong to it.
          known.push_back({id, lastStem, false, false, insideSeen});
          it = known.end() - 1;
        }
        it->lastStem = lastStem;
        (previousInside ? it->inside : it->outside) = true;
      }
      if (tag == kTagStaffEnd) break;
    }
    // Only a true crossing has all three marks. With a tuplet on stems 1 to 3, touching 3 and 4 is
    // refused; touching 2 and 3 nests inside it, and touching 1 to 4 encloses it, and both are
    // allowed.
    for (const Known& k : known)
      if (k.outside && k.inside && k.foreign) return -1;
    // Room for the list is reserved before the first record is inserted, so a failure here leaves
    // the staff unchanged.
    continuations.reserve(kTupletListStep);
  } catch (const std::bad_alloc&) {
    return -1;
  }

  bool grace = false, columnTaken = false, started = false;
  int head = -1, c = 0;
  uint16_t id = 0;
  for (int at = NextOffset(p, 0); at >= 0; at = NextOffset(p, at)) {
    const uint32_t tag = p.TagAt(at);
    // Only the first touched stem of a chord column takes a record, and stems of grace columns
    // take none.
    if (tag == kTagStem && !columnTaken && !grace && Rect16sTouch(p.At(at)->m_rcBounds, rect)) {
      columnTaken = started = true;
      if (head < 0) id = NextGroupId(h);
      // The count is passed as 0 because it is known only after the walk; `c` serves as the index,
      // 1 for the first continuation.
      const int record =
          InsertStemGroupRecord(h, kEditRow, p.staff, at, head < 0 ? SK_TUPLET : SK_TUPLET_CONT, id, 0, c, 0);
      if (record < 0) return -1;  // the records inserted so far stay
      // The insertion may have grown the block, so the place is read again before the new record
      // is addressed.
      GetStaffPlace(h, kEditRow, &p);
      SymbolRecord* r = p.At(record);
      if (head < 0) {
        head = record;
        SetRecU8(r, kTupletCountOffset, uint8_t(a));
        SetRecU8(r, kTupletInTimeOfOffset, uint8_t(b));
        r->m_rcBounds = rect;
      } else {
        SetRecU8(r, kTupletContCountOffset, uint8_t(a));
        SetRecU8(r, kTupletContInTimeOfOffset, uint8_t(b));
        try {
          if (continuations.size() == continuations.capacity())
            continuations.reserve(continuations.size() + kTupletListStep);
          continuations.push_back(record);
        } catch (const std::bad_alloc&) {
          return -1;
        }
      }
      ++c;
    }
    // A chord column opens a new choice of stem and ends a grace passage; a grace column only
    // starts the passage.
    if (tag == kTagChordColumn) grace = columnTaken = false;
    if (tag == kTagGraceColumn) grace = true;
    if (tag == kTagBarline && started) break;
  }
  if (head < 0) return -1;
  // Each insertion lay behind the earlier ones, so the stored offsets of the head and
  // continuations still hold. Three touched columns give a count of 3 in all three records.
  SymbolRecord* r = p.At(head);
  SetRecU8(r, kGroupRecordCountOffset, uint8_t(c));
  SetRecU16(r, 20, 0);
  SetRecU16(r, 22, 0);
  std::memset(r->Bytes() + 26, 0, 4);
  for (int off : continuations) {
    SetRecU8(p.At(off), kContinuationCountOffset, uint8_t(c));
    SetRecU8(p.At(off), 14, 0);
    SetRecU8(p.At(off), 15, 0);
  }
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, head);
  return head;
}

int DeleteTupletAt(ScoreHeader* h, Point page) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  const Point16 at{int16_t(page.x - p.staff->m_rcStaff.left), int16_t(page.y - p.staff->m_rcStaff.top)};
  int stem = -1, id = -1;
  for (SymbolRecord* r = FirstRecord(h, kEditRow); r; r = NextRecord(h, kEditRow)) {
    // The stem is remembered because the head follows it, and collecting from that stem lets the
    // first member be reported with its stem.
    if (r->m_dwTag == kTagStem) stem = p.slot->m_nCurrent;
    // The first matching head in record order wins. Of two tuplets beginning at the same stem,
    // that is the one made later, since it was inserted in front.
    if (r->m_dwTag == kTagTuplet && stem >= 0 && PtInRect16(r->m_rcBounds, at)) {
      id = RecU16(r, kGroupRecordIdOffset);
      break;
    }
  }
  if (id < 0) return -1;
  GroupMember members[kMaxTupletMembers];
  const int n = CollectGroupMembers(p.staff, stem, SK_TUPLET, id, members, kMaxTupletMembers);
  // Removal runs from the last member to the first, so the offsets of the members still to be
  // removed do not shift. The first stem lies before all of them, which keeps its offset valid for
  // the MIDI update and the result.
  for (int i = n - 1; i >= 0; --i) DeleteStemGroupRecord(h, kEditRow, p.staff, members[i].stem, members[i].record);
  if (n == 0) return -1;
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, members[0].stem);
  return members[0].stem;
}

// ---- joining a beamed stem ------------------------------------------------------------------

SymbolRecord* FindBeamPartnerStem(CVrteCursor& column, const std::vector<int>& excludedVoices,
                                  const SymbolRecord* newStem, int* stem) {
  SymbolRecord* best = nullptr;
  int nearest = INT_MAX;
  for (SymbolRecord* s = column.GetFirstStemRecord(); s; s = column.GetNextStemRecord()) {
    // This applies the same measure as the search along the staff, but through a column cursor;
    // `*stem` is left unwritten when no partner is found.
    const int distance = PartnerDistance(newStem, s, excludedVoices);
    if (distance < 0 || distance >= nearest) continue;
    nearest = distance;
    best = s;
    if (stem) *stem = column.GetStemOffset();
  }
  return best;
}

void JoinBeamGroupRight(ScoreHeader* h, int row, int beam, int stem, bool barlineStop) {
  StorePosition saved;
  StaffPlace p;
  if (!SavePosition(h, row, &saved) || !GetStaffPlace(h, row, &p)) return;
  const int partner = SearchBeamPartner(h, row, stem, true, barlineStop);
  GetStaffPlace(h, row, &p);
  if (partner >= 0) {
    // The new stem takes over its partner's voice even when no head is found for the partner's
    // beam.
    ChangeNoteVoice(p.staff, p.At(stem), RecU8(p.At(partner), kStemVoiceOffset));
    const int head = HeadOfPartner(p, partner);
    if (head >= 0) {
      const uint16_t id = RecU16(p.At(head), kGroupRecordIdOffset);
      if (head < beam) {
        // S was entered inside the group: its beam becomes a continuation.
        if (ReshapeGroupRecord(h, row, beam, SK_BEAM_CONT)) {
          GetStaffPlace(h, row, &p);
          SetRecU16(p.At(beam), kContinuationIdOffset, id);
          // The head lies before the reshaped record, so its offset is still right. The count must
          // be raised before the renumbering, which copies it into the continuations and uses it
          // to know where to stop.
          SetRecU8(p.At(head), kGroupRecordCountOffset, uint8_t(RecU8(p.At(head), kGroupRecordCountOffset) + 1));
          UpdateBeamGroupMembers(h, row, head);
        }
      } else {
        // The group begins at or right of S: S's beam becomes its head.
        SymbolRecord* b = p.At(beam);
        // Count, level and id are copied before the old head is reshaped, since that wipes them. A
        // group of three gives the new head a count of 4, and the old head becomes continuation 1.
        SetRecU8(b, kGroupRecordCountOffset, uint8_t(RecU8(p.At(head), kGroupRecordCountOffset) + 1));
        SetRecU8(b, kBeamLevelOffset, RecU8(p.At(head), kBeamLevelOffset));
        SetRecU16(b, kGroupRecordIdOffset, id);
        if (ReshapeGroupRecord(h, row, head, SK_BEAM_CONT)) {
          GetStaffPlace(h, row, &p);
          SetRecU16(p.At(head), kContinuationIdOffset, id);
        }
        UpdateBeamGroupMembers(h, row, beam);
      }
    }
  } else {
    SymbolRecord* b = p.At(beam);
    b->m_rcBounds = BeamRectAtStem(p.At(stem), 0, kSingleBeamReach);
    SetRecU8(b, kGroupRecordCountOffset, 1);
    SetRecU8(b, kBeamLevelOffset, kEighthBeamLevel);
    SetRecU16(b, kGroupRecordIdOffset, NewSymbolId(h));
  }
  RestorePosition(h, row, &saved);
}

void JoinBeamGroupLeft(ScoreHeader* h, int row, int continuation, int stem, bool barlineStop) {
  StorePosition saved;
  StaffPlace p;
  if (!SavePosition(h, row, &saved) || !GetStaffPlace(h, row, &p)) return;
  const int partner = SearchBeamPartner(h, row, stem, false, barlineStop);
  GetStaffPlace(h, row, &p);
  if (partner >= 0) {
    ChangeNoteVoice(p.staff, p.At(stem), RecU8(p.At(partner), kStemVoiceOffset));
    const int head = HeadOfPartner(p, partner);
    if (head >= 0) {
      SymbolRecord* H = p.At(head);
      // The new stem already has a continuation record, so joining needs only the head's raised
      // count and the head's id; its index and count come from the renumbering.
      SetRecU8(H, kGroupRecordCountOffset, uint8_t(RecU8(H, kGroupRecordCountOffset) + 1));
      SetRecU16(p.At(continuation), kContinuationIdOffset, RecU16(H, kGroupRecordIdOffset));
      UpdateBeamGroupMembers(h, row, head);
    }
  } else if (ReshapeGroupRecord(h, row, continuation, SK_BEAM)) {
    // Its beams toward the previous stem have nothing to join.
    GetStaffPlace(h, row, &p);
    // This sets the whole byte, so any break mark toward the next stem is cleared as well.
    SetRecU8(p.At(stem), kStemBreakOffset, kBreakBefore);
    SymbolRecord* b = p.At(continuation);
    b->m_rcBounds = BeamRectAtStem(p.At(stem), -kSingleBeamReach, 0);
    SetRecU8(b, kGroupRecordCountOffset, 1);
    SetRecU8(b, kBeamLevelOffset, kEighthBeamLevel);
    SetRecU16(b, kGroupRecordIdOffset, NewSymbolId(h));
  }
  RestorePosition(h, row, &saved);
}

void UpdateBeamGroupMembers(ScoreHeader* h, int row, int head) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || p.TagAt(head) != kTagBeam) return;
  SymbolRecord* H = p.At(head);
  const uint16_t id = RecU16(H, kGroupRecordIdOffset);
  const int count = RecU8(H, kGroupRecordCountOffset);
  // The head's stem: the last stem before it, unless a column or the staff begin comes later.
  int headStem = -1;
  for (int at = 0; at >= 0 && at < head; at = NextOffset(p, at)) {
    const uint32_t tag = p.TagAt(at);
    if (tag == kTagStem) headStem = at;
    if (tag == kTagChordColumn || tag == kTagStaffBegin) headStem = -1;
  }
  // The rectangle's left edge follows the head's stem; the right edge is reset at each
  // continuation, so the last one reached decides it.
  if (headStem >= 0) H->m_rcBounds.left = p.At(headStem)->m_rcBounds.left;
  // `q` is the stem of the previous member, `r` the latest stem passed, which owns the
  // continuation being read.
  int index = 1, q = headStem, r = -1;
  bool barline = false;
  for (int at = NextOffset(p, head); at >= 0; at = NextOffset(p, at)) {
    const uint32_t tag = p.TagAt(at);
    if (tag == kTagStem) r = at;
    if (tag == kTagBarline) barline = true;
    if (tag != kTagBeamCont || RecU16(p.At(at), kContinuationIdOffset) != id) continue;
    SetRecU8(p.At(at), kContinuationCountOffset, uint8_t(count));
    SetRecU8(p.At(at), kContinuationIndexOffset, uint8_t(index));
    if (q >= 0) {
      const uint8_t breaks = RecU8(p.At(q), kStemBreakOffset);
      // A barline met since the previous member marks both stems around it. In a group of three
      // with the barline before the last stem, the second gets the break after it and the third
      // the break before it, while the marks between the first two are cleared.
      SetRecU8(p.At(q), kStemBreakOffset, barline ? breaks | kBreakAfter : breaks & ~kBreakAfter);
    }
    if (r >= 0) {
      const uint8_t breaks = RecU8(p.At(r), kStemBreakOffset);
      SetRecU8(p.At(r), kStemBreakOffset, barline ? breaks | kBreakBefore : breaks & ~kBreakBefore);
      H->m_rcBounds.right = p.At(r)->m_rcBounds.right;
    }
    // With a count of 3 the continuations get 1 and 2, then the loop ends. The last stem leaves
    // here, so its beam code is not extended to the right.
    if (++index >= count) break;
    if (r >= 0) {
      // A middle stem beams toward both sides.
      uint8_t code = RecU8(p.At(r), kStemBeamCodeOffset);
      // An empty side is filled from the other one: 0x20 and 0x02 both become 0x22.
      if (!(code & 0x0F)) code = uint8_t(code | (code >> 4));
      if (!(code & 0xF0)) code = uint8_t(code | (code << 4));
      SetRecU8(p.At(r), kStemBeamCodeOffset, code);
    }
    q = r;
    barline = false;
  }
}

// ---- grace notes ----------------------------------------------------------------------------

int InsertGraceNote(ScoreHeader* h, Point page, int value, int dots, int flags, bool withNote, int beamCode) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  const Rect16 staff = p.staff->m_rcStaff;
  const int height = staff.Height();
  const Point16 at{int16_t(page.x - staff.left), int16_t(page.y - staff.top)};
  SymbolRecord* r = SeekTopRecordAtX(h, kEditRow, at.x);
  while (r && GetKindOfTag(r) >= kFirstMarkingKind) r = NextTopRecord(h, kEditRow);
  // The record at the point must be a column once markings are passed over, so a point in front of
  // a barline or the staff end enters nothing.
  if (!r || !IsColumnTag(r->m_dwTag)) return -1;
  GetStaffPlace(h, kEditRow, &p);
  auto zoneHolds = [&](const SymbolRecord* c) {
    const Rect16 zone(c->m_rcBounds.left, -kZoneHeightsAbove * height, c->m_rcBounds.right, kZoneHeightsBelow * height);
    return c->m_dwTag == kTagGraceColumn && PtInRect16(zone, at);
  };
  int column = -1;
  if (zoneHolds(r)) {
    column = p.slot->m_nCurrent;
  } else {
    // The point may also fall within the grace column just before the record found, and that
    // column is then used instead of making a new one.
    const int previous = p.slot->m_nPrevTop;
    if (GetKindOfTag(p.At(previous)) < 0) return -1;
    if (zoneHolds(p.At(previous))) column = previous;
  }

  // A grace stem can be refused only by an existing grace column; room is made before the
  // first byte is written.
  int place = -1;
  if (column >= 0) {
    // The slot is set to the column with no stem or note chosen, so that the search for the stem's
    // place begins from this column.
    p.slot->m_nColumn = int16_t(column);
    p.slot->m_nStem = p.slot->m_nNote = 0;
    MakeCurrent(p, column);
    place = SeekStemSlot(h, kEditRow, {at.x, at.y}, flags, withNote);
    if (place <= 0) return -1;
  }
  // Room for all 102 bytes is made at once, so the block need not grow between the separate
  // insertions. Growth may move it, hence the place is fetched again, while the column and stem
  // offsets still hold.
  if (!detail::EnsureStaffRoom(h, kEditRow, kGraceBytes)) return -1;
  GetStaffPlace(h, kEditRow, &p);
  if (column < 0) {
    if (!CreateRecordAtX(h, kEditRow, at.x, kColumnRecordBytes, SK_GRACE_COLUMN)) return -1;
    GetStaffPlace(h, kEditRow, &p);
    column = p.slot->m_nCurrent;
    // The new column starts without stems, and the place for its first one is sought only now that
    // the column exists.
    SetRecU8(p.At(column), kColumnStemCountOffset, 0);
    p.slot->m_nColumn = int16_t(column);
    p.slot->m_nStem = p.slot->m_nNote = 0;
    place = SeekStemSlot(h, kEditRow, {at.x, at.y}, flags, withNote);
  }
  MakeCurrent(p, place);
  const int stem = detail::InsertNewStem(h, kEditRow, column, value, dots, flags, beamCode);
  if (stem < 0) return -1;
  GetStaffPlace(h, kEditRow, &p);
  SymbolRecord* s = p.At(stem);
  if (RecU8(s, kStemFlagsOffset) & kStemBeamed) {
    // The beam record goes directly behind the stem, before the note is entered, because group
    // records stand between a stem and its notes.
    MakeCurrent(p, stem + kStemRecordBytes);
    if (InsertKindRecord(h, kEditRow, LengthOfKind(SK_BEAM), SK_BEAM)) {
      GetStaffPlace(h, kEditRow, &p);
      p.At(stem + kStemRecordBytes)->m_rcBounds = BeamRectAtStem(p.At(stem), 0, kNewBeamReach);
    }
  }
  // The heads are laid out only if a note was actually entered; if entering it fails, the stem
  // stays and the function still returns its column.
  if (withNote && detail::EnterStemNote(h, kEditRow, column, stem, at.y, false) >= 0) LayoutNoteHeads(h, kEditRow);
  GetStaffPlace(h, kEditRow, &p);
  // The insertions may have moved the row, so its slot is pointed back at the grace column and its
  // new stem.
  p.slot->m_nColumn = int16_t(column);
  p.slot->m_nStem = int16_t(stem);
  s = p.At(stem);
  s->m_bFlags = uint8_t(s->m_bFlags | kRecordEntered);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, column);
  return column;
}

}  // namespace vuvoze
