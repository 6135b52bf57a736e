// Key signatures: entering them across a system where a measure's preamble may hold them,
// changing, and deleting them.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "scoremidi/score_midi_api.h"
#include "store/chord_internal.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/signature_internal.h"
#include "store/signatures.h"
#include "store/staff_signatures.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::KeyValue;
using detail::StaffPlace;

namespace {

constexpr int kProbeEighthShift = 3;  // the probes reach an eighth of the staff height around
constexpr int kProbeQuarterShift = 2;

// A negative offset gives -1 instead of a read, so callers can pass a previous-record offset
// without testing it first.
int KindAt(const StaffPlace& p, int at) { return at >= 0 ? GetKindOfTag(p.At(at)) : -1; }
bool IsMarking(int kind) { return kind >= kFirstMarkingKind; }
// A clef counts as leading when its kClefNotLeading bit is clear; KeyPlace refuses to put a key in
// front of such a clef.
bool IsLeadingClef(const StaffPlace& p, int at) {
  return KindAt(p, at) == SK_CLEF && !(RecU8(p.At(at), kClefTypeOffset) & kClefNotLeading);
}

// The top-level offsets of the staff, the staff-end record last.
std::vector<int> TopOffsets(const StaffPlace& p) {
  std::vector<int> tops;
  detail::ForEachTopOffset(p, [&](int at) {
    // The offset is stored before the kind is tested, so the staff-end record is in the list when
    // the walk stops at it. KeyPlace relies on this to have a record to insert before, even at the
    // end of the staff.
    tops.push_back(at);
    return KindAt(p, at) != SK_STAFF_END;
  });
  return tops;
}

// Where a key signature entered at staff point (x, y) goes on the staff: the offset of the
// record it is entered before, -1 when the place refuses one. `height` is the height of the
// staff the point was given on.
int KeyPlace(const StaffPlace& p, int x, int y, int height) {
  const std::vector<int> tops = TopOffsets(p);
  // Offsets of the latest barline, clef and time signature met since the last reset, -1 for none.
  // The walk gathers them up to the point; the tests after it decide whether they form a place for
  // a key.
  int barline = -1, clef = -1, time = -1;
  int barlineLeft = 0, clefLeft = 0;
  bool repeated = false;
  size_t stop = tops.size() - 1;
  for (size_t i = 1; i < tops.size(); ++i) {
    const SymbolRecord* r = p.At(tops[i]);
    const int kind = GetKindOfTag(r);
    const int anchor = GetAnchorX(r);
    if (kind == SK_STAFF_END) {
      stop = i;
      break;
    }
    // Markings left of the point neither end the walk nor count as part of the preamble.
    if (IsMarking(kind) && anchor < x) continue;
    if (anchor > x) {
      if (kind == SK_KEY_SIG) return -1;  // a key signature is there already
      stop = i;
      break;
    }
    switch (kind) {
      case SK_BARLINE:
        // Set by a second barline or a second clef with no reset between them; the test after the
        // walk decides whether the repetition matters.
        repeated = repeated || barline >= 0;
        barline = tops[i];
        barlineLeft = r->m_rcBounds.left;
        break;
      case SK_CLEF:
        repeated = repeated || clef >= 0;
        clef = tops[i];
        clefLeft = r->m_rcBounds.left;
        break;
      case SK_TIME_SIG:
        time = tops[i];
        break;
      case SK_KEY_SIG:
        break;
      default:
        // Music further than one staff height from the staff's left edge ends the preamble, so the
        // signs before it no longer count. With height 40, a chord whose left edge is at 60 clears
        // them, while one at 30 leaves them standing.
        if (!IsMarking(kind) && r->m_rcBounds.left > height) {
          barline = clef = time = -1;
          repeated = false;
        }
        break;
    }
    // The anchor test alone would let the walk run past the record the point lies on, so a hit
    // ends it here.
    if (KindHasRect(kind) && PtInRect16(r->m_rcBounds, {int16_t(x), int16_t(y)})) {
      // The walk stops at the record under the point, after a time signature that follows it.
      stop = i + 1;
      // A time signature right behind the record that was hit is stepped over, so the key would
      // land after it; a key signature following that one refuses the place.
      if (stop < tops.size() && KindAt(p, tops[stop]) == SK_TIME_SIG) {
        time = tops[stop];
        stop = std::min(stop + 1, tops.size() - 1);
        if (KindAt(p, tops[stop]) == SK_KEY_SIG) return -1;
      }
      break;
    }
  }
  if (barline < 0 && clef < 0 && time < 0) return -1;
  // Repeated signs are accepted only when the latest barline stands right of the latest clef, or
  // there is no clef. A clef at 5 with barlines at 100 and 300 passes; clefs at 5 and 310 around a
  // barline at 300 do not.
  if (repeated && !(barline >= 0 && (clef < 0 || clefLeft < barlineLeft))) return -1;
  const int stopAt = tops[stop];
  if (KindAt(p, stopAt) == SK_TIME_SIG && stop + 1 < tops.size() && KindAt(p, tops[stop + 1]) == SK_KEY_SIG) return -1;
  // By default the key goes directly before the record that stopped the walk. The record just
  // before that one can refuse the place or pull it back.
  int place = stopAt;
  if (stop > 1) {
    const int before = tops[stop - 1];
    const int kind = KindAt(p, before);
    if (kind == SK_TIME_SIG) {
      // The key may follow a time signature only if that one comes straight after a barline or a
      // clef. With a key signature before the time signature the place is refused.
      const int earlier = stop > 2 ? KindAt(p, tops[stop - 2]) : -1;
      if (earlier != SK_BARLINE && earlier != SK_CLEF) return -1;
    } else if (kind != SK_CLEF && kind != SK_BARLINE && !IsMarking(kind)) {
      if (KindHasRect(kind) && p.At(before)->m_rcBounds.left > height) return -1;  // a chord mid-measure
      // A record close to the left edge gets the key in front of it. With height 40, one starting
      // at 30 is moved behind the key, while one starting at 60 was refused above.
      place = before;
    }
  }
  // This also catches a point just past an existing key signature: that key became the place in
  // the step above, and a second one is not entered before it.
  if (KindAt(p, place) == SK_KEY_SIG || IsLeadingClef(p, place)) return -1;
  return place;
}

// Staff i of row 0's system; false when it cannot be entered.
bool EnterStaffOf(ScoreHeader* h, int row, int i, StaffPlace* p) {
  // The place is read only after the cursor has moved, since it describes the staff the row stands
  // on. The cursor stays on staff i, so callers have to return to their own staff.
  return GoToStaff(h, row, i) && GetStaffPlace(h, row, p);
}

}  // namespace

int InsertKeySignatureRecord(CStoreContext& context, int x, int sign, int count) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  // The seek comes before the offset is taken, because KeySurvives judges the key at exactly that
  // position.
  if (!GetStaffPlace(h, kEditRow, &p) || !SeekInsertPosition(h, kEditRow, x)) return -1;
  const int place = GetRecordOffset(h, kEditRow);
  // A key the normalisation would remove at once is refused before it is written.
  if (!detail::KeySurvives(p, place, {uint8_t(sign), uint8_t(count)})) return -1;
  SymbolRecord* r = CreateRecordAtX(h, kEditRow, x, kKeySigRecordBytes, SK_KEY_SIG);
  if (!r) return -1;
  SetRecU8(r, kKeySignOffset, uint8_t(sign));
  SetRecU8(r, kKeyCountOffset, uint8_t(count));
  if (NormalizeStaffSignatures(context, kEditRow) < 0) return -1;
  // Taken after the normalisation, so the caller gets the offset that holds then. The cursor is
  // put back on it once the measures are realigned.
  const int offset = GetRecordOffset(h, kEditRow);
  detail::RealignMeasures(context, kPartNoRealign);
  SeekRecord(h, kEditRow, offset);
  return offset;
}

// Enters a key on all staves of the system or refuses before writing. Widths and offsets are
// indexed by the staff's place in the system, signs and counts by its staff number. The result is
// the cursor's offset on the starting staff, or -1.
int InsertKeySignatures(CStoreContext& context, Point page, const int16_t* widths, const int16_t* offsets,
                        const uint8_t* signs, const uint8_t* counts) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p) || !widths || !offsets || !signs || !counts) return -1;
  StoreCursor& c = h->m_aRow[kEditRow];
  const int home = c.m_nStaff;
  const Rect16 own = p.staff->m_rcStaff;
  // The point is made relative to the starting staff, and the same x, y and height are then tried
  // on each staff, as if it had been given there.
  const int x = page.x - own.left, y = page.y - own.top, height = own.Height();
  const int staves = GetStaffCount(h, kEditRow);
  const KeyValue first{signs[0], counts[0]};
  // A staff number outside the lists gets a default KeyValue instead of a read past the arrays.
  auto lineKey = [&](int line) {
    return line >= 0 && line < kMaxStaffListEntries ? KeyValue{signs[line], counts[line]} : KeyValue{};
  };

  // Decide everything before writing: a change, a place on every staff, a key that stays.
  bool change = false, anyCount = false;
  std::vector<int> places(size_t(staves), -1);
  std::vector<bool> writes(size_t(staves), false);
  for (int i = 0; i < staves; ++i) {
    if (!EnterStaffOf(h, kEditRow, i, &p)) return -1;
    const KeyValue want = lineKey(GetStaffNumber(h, kEditRow));
    const KeyValue inForce = detail::KeyAtX(p, x);
    // It is a change if a staff's key in force differs from its wanted key or from the first list
    // entry. With counts 2 and 3 wanted and already in force, the second staff still differs from
    // the first, so the entry goes ahead.
    change = change || !(inForce == want && inForce == first);
    anyCount = anyCount || want.count != 0 || inForce.count != 0;
    places[size_t(i)] = KeyPlace(p, x, y, height);
    // One staff without a place refuses the key for the whole system; nothing has been written
    // yet.
    if (places[size_t(i)] < 0) {
      GoToStaff(h, kEditRow, home);
      return -1;
    }
    // A staff whose key has neither sign nor count, or would not outlast the normalisation, is
    // left out without stopping the others.
    writes[size_t(i)] = (want.sign || want.count) && detail::KeySurvives(p, places[size_t(i)], want);
  }
  GoToStaff(h, kEditRow, home);
  if (!change || !anyCount || std::find(writes.begin(), writes.end(), true) == writes.end()) return -1;
  // Room is reserved on each staff to be written before the first record goes in, so a lack of it
  // cannot leave the system half entered.
  for (int i = 0; i < staves; ++i)
    if (writes[size_t(i)] &&
        (!GoToStaff(h, kEditRow, i) || !detail::EnsureStaffRoom(h, kEditRow, kKeySigRecordBytes))) {
      GoToStaff(h, kEditRow, home);
      return -1;
    }

  int result = -1, kept = 0;
  for (int i = 0; i < staves; ++i) {
    if (!writes[size_t(i)] || !EnterStaffOf(h, kEditRow, i, &p) || SeekRecord(h, kEditRow, places[size_t(i)]) < 0)
      continue;
    const KeyValue want = lineKey(GetStaffNumber(h, kEditRow));
    SymbolRecord* r = InsertKindRecord(h, kEditRow, kKeySigRecordBytes, SK_KEY_SIG);
    if (!r) continue;
    SetRecI16(r, kSignatureEntryXOffset, int16_t(x));
    SetRecU8(r, kKeySignOffset, want.sign);
    SetRecU8(r, kKeyCountOffset, want.count);
    // The drawn box may be shifted from the entry x: x 50, offset 4 and width 20 give a box from
    // 54 to 74, over the full staff height.
    const int left = x + offsets[i];
    r->m_rcBounds = Rect16(left, 0, left + widths[i], height);
    r->m_nAnchorOffset = 0;
    // A staff whose normalisation fails is not counted; the loop goes on with the next one.
    if (NormalizeStaffSignatures(context, kEditRow) < 0) continue;
    const int offset = GetRecordOffset(h, kEditRow);
    ++kept;
    if (i == home) result = offset;
    detail::UpdateSymbolStretch(h, SK_KEY_SIG, offset, false);
  }
  GoToStaff(h, kEditRow, home);
  if (kept == 0) return -1;
  detail::RealignMeasures(context, kPartNoKeyRealign);
  GoToStaff(h, kEditRow, home);
  if (result >= 0) SeekRecord(h, kEditRow, result);
  // If the starting staff took no key itself, this is merely where its cursor stands, so a result
  // of 0 or more does not prove a key there.
  return GetRecordOffset(h, kEditRow);
}

int InsertKeySignature(CStoreContext& context, Point page, int sign, int count) {
  ScoreHeader* h = context.GetScore();
  int16_t widths[kMaxStaves], offsets[kMaxStaves] = {};
  uint8_t signs[kMaxStaffListEntries], counts[kMaxStaffListEntries];
  const Rect16* staff = GetStaffRect(h, kEditRow);
  // Each box is made as wide as the current staff is high, with no shift. The sign and count lists
  // are filled completely, so the lookup by staff number finds the same key everywhere.
  for (int i = 0; i < kMaxStaves; ++i) widths[i] = int16_t(staff ? staff->Height() : 0);
  std::fill(std::begin(signs), std::end(signs), uint8_t(sign));
  std::fill(std::begin(counts), std::end(counts), uint8_t(count));
  return InsertKeySignatures(context, page, widths, offsets, signs, counts);
}

// Rewrites or removes the key under the point, or enters one on this staff alone if there is none.
// Returns the key's offset, 0 after a removal, or -1.
int ChangeKeySignature(CStoreContext& context, Point page, int sign, int count) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  int offset = -1;
  if (SymbolRecord* key = FindKindAt(h, SK_KEY_SIG, page)) {
    offset = GetRecordOffset(h, kEditRow);
    // A count of 0 removes the record only if no previous sign is stored in it; otherwise the
    // record stays with the new values.
    if (count != 0 || RecU8(key, kKeyPreviousSignOffset) != 0) {
      SetRecU8(key, kKeySignOffset, uint8_t(sign));
      SetRecU8(key, kKeyCountOffset, uint8_t(count));
    } else {
      DeleteRecordBytes(h, kEditRow, key->m_nLength);
      detail::UpdateSymbolStretch(h, SK_KEY_SIG, offset, true);
      CopyCursorPosition(h, kEditRow, kWalkRow);
      NormalizeStaffSignatures(context, kWalkRow);
      detail::RealignMeasures(context, kPartNoRealign);
      return 0;
    }
  } else {
    // A key on this staff alone, after a clef, a barline or the staff's start.
    const Rect16 staff = p.staff->m_rcStaff;
    int x = page.x - staff.left;
    // The seek moves the cursor, so the place is read again below to get the current and previous
    // top-level records.
    if (x <= 0 || !SeekTopRecordAtX(h, kEditRow, x)) return -1;
    GetStaffPlace(h, kEditRow, &p);
    const int at = p.slot->m_nCurrent;
    const int kind = KindAt(p, at);
    const int before = KindAt(p, p.slot->m_nPrevTop);
    if (kind == SK_KEY_SIG || (before != SK_CLEF && before != SK_BARLINE && before != SK_STAFF_BEGIN)) return -1;
    // Together these tests keep the order barline, clef, key: at the staff's start a key may not
    // precede a barline or clef, and after a barline it may not precede the clef.
    if (before == SK_STAFF_BEGIN && (kind == SK_BARLINE || kind == SK_CLEF)) return -1;
    if (before == SK_BARLINE && kind == SK_CLEF) return -1;
    // Aligned with a key signature of the other staves near x.
    const int height = staff.Height();
    const StoreCursor& c = h->m_aRow[kEditRow];
    // The search runs on the walk row, so the edit row stays at the place just checked.
    LeaveToHeader(h, kWalkRow);
    if (GoToPart(h, kWalkRow, c.m_nPart) && GoToPage(h, kWalkRow, c.m_nPage) && GoToSystem(h, kWalkRow, c.m_nSystem)) {
      // Distances are measured from the point as given, not from an x already adjusted. With
      // height 40 and a point at 100, a key whose left edge is at 130 matches. The first match
      // ends its staff, and a match on a later staff replaces it.
      const int wanted = x;
      for (int i = 0; i < GetStaffCount(h, kWalkRow); ++i) {
        StaffPlace q;
        if (!EnterStaffOf(h, kWalkRow, i, &q)) continue;
        detail::ForEachTopOffset(q, [&](int off) {
          const SymbolRecord* r = q.At(off);
          if (GetKindOfTag(r) != SK_KEY_SIG) return GetKindOfTag(r) != SK_STAFF_END;
          if (std::abs(r->m_rcBounds.left - wanted) <= height || std::abs(r->m_rcBounds.right - wanted) <= height) {
            x = GetAnchorX(r);
            return false;
          }
          return true;
        });
      }
    }
    // The record's position is sought again from x, so an x aligned with another staff also
    // decides where the key goes in.
    offset = InsertKeySignatureRecord(context, x, sign, count);
    if (offset < 0) return -1;
    SetRecI16(GetCurrentRecord(h, kEditRow), kSignatureEntryXOffset, int16_t(x));
  }
  detail::UpdateSymbolStretch(h, SK_KEY_SIG, offset, false);
  CopyCursorPosition(h, kEditRow, kWalkRow);
  NormalizeStaffSignatures(context, kWalkRow);
  detail::RealignMeasures(context, kPartNoRealign);
  SeekRecord(h, kEditRow, offset);
  return offset;
}

// Deletes at most one key signature per staff of the system. Only the x of the point counts, as
// the heights come from each staff. Returns the offset deleted last, or -1 if none was found.
int DeleteKeySignaturesAt(CStoreContext& context, Point page) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  StorePosition saved{};
  SavePosition(h, kEditRow, &saved);
  const int staves = GetStaffCount(h, kEditRow);
  int result = -1;
  for (int i = 0; i < staves; ++i) {
    if (!EnterStaffOf(h, kEditRow, i, &p)) continue;
    const Rect16 staff = p.staff->m_rcStaff;
    const int hh = staff.Height();
    const int eighth = (hh + 4) >> kProbeEighthShift;
    // Nine probes at most, the given x at mid-staff first. With a height of 40 the eighth is 5 and
    // the quarter 10, so x, x - 5 and x + 10 are tried at mid-staff, 5 below the top and 5 above
    // the bottom.
    const int xs[] = {page.x, page.x - eighth, page.x + ((hh + 2) >> kProbeQuarterShift)};
    const int ys[] = {(staff.top + staff.bottom) / 2, staff.top + eighth, staff.bottom - eighth};
    int deleted = -1;
    for (int px : xs) {
      for (int py : ys) {
        // MIDI sync is off only during the deletion, and its earlier state is put back after each
        // probe, hit or not.
        const int was = EnableMidiSync(StoreOf(h), false);
        deleted = DeleteKindAt(h, SK_KEY_SIG, {px, py});
        EnableMidiSync(StoreOf(h), was);
        if (deleted >= 0) break;
      }
      if (deleted >= 0) break;
    }
    if (deleted < 0) continue;
    result = deleted;
    detail::UpdateSymbolStretch(h, SK_KEY_SIG, deleted, true);
    NormalizeStaffSignatures(context, kEditRow);
  }
  RestorePosition(h, kEditRow, &saved);
  // The measures are realigned once, after all staves are done and the cursor is back, and only if
  // something was deleted.
  if (result >= 0) detail::RealignMeasures(context, kPartNoKeyRealign);
  return result;
}

}  // namespace vuvoze
