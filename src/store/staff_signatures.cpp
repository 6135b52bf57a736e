// The signatures at the head of a system's staves and the normalisation of one staff's
// clefs and key signatures.

#include "store/staff_signatures.h"

#include <algorithm>
#include <climits>

#include "scoremidi/score_midi_api.h"
#include "store/chord_internal.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/score_editor_bridge.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_internal.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

constexpr int kLineCount = kMaxStaffListEntries;
constexpr uint8_t kLineHandled = 255;
constexpr int kClefZoneHeights = 4;   // a leading clef lies within four staff heights
constexpr int kKeyZoneHeights = 2;    // a leading key signature within two staff-begin heights
constexpr int kTimeZoneHeights = 4;   // a leading time signature within four staff-begin heights
constexpr int kClefTakenHeights = 2;  // a stop record reaching this far is not the clef's
constexpr uint8_t kTrebleClef = 1;    // the clef in force before any clef
constexpr int kPlaceSpaceShift = 2;   // a signature goes a quarter staff-begin height after its neighbour

enum class Scan { Pass, Stop, Find };

int StaffBeginHeight(const StaffPlace& p) { return p.At(0)->m_rcBounds.Height(); }

// Right edge of a record with a rectangle; the smallest int for a continuation record.
int RightEdge(const StaffPlace& p, int at) {
  return KindHasRect(GetKindOfTag(p.At(at))) ? p.At(at)->m_rcBounds.right : INT32_MIN;
}

// Scans the row's staff record by record after its staff-begin record; `decide` sees each
// record's kind, anchor x and offset. Returns the record that ended the scan (the staff-end
// record at the latest) and, in *before, the record before it.
template <typename F>
int ScanLeadingZone(ScoreHeader* h, int row, F decide, int* before, bool* found) {
  StaffPlace p;
  *found = false;
  *before = 0;
  if (!GetStaffPlace(h, row, &p)) return -1;
  int previous = 0;
  for (int at = detail::NextOffset(p, 0); at >= 0; previous = at, at = detail::NextOffset(p, at)) {
    const int kind = GetKindOfTag(p.At(at));
    const Scan s = kind == SK_STAFF_END ? Scan::Stop : decide(kind, GetRecordAnchorX(h, row, at), at);
    if (s == Scan::Pass) continue;
    *found = s == Scan::Find;
    *before = previous;
    return at;
  }
  *before = previous;
  return p.staff->m_nLastRecord;
}

// Where a signature would go: after the record before the one that ended the scan.
int PlaceAfter(ScoreHeader* h, int row, int before) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return 0;
  const int right = KindHasRect(GetKindOfTag(p.At(before))) ? p.At(before)->m_rcBounds.right : 0;
  return right + ((StaffBeginHeight(p) + 2) >> kPlaceSpaceShift);
}

// The row's staff line, as an index into the per-line arrays; -1 outside them.
int LineOf(ScoreHeader* h, int row) {
  const int n = GetStaffNumber(h, row);
  return n >= 0 && n < kLineCount ? n : -1;
}

}  // namespace

int CollectLeadingClefs(ScoreHeader* h, uint8_t* types) {
  const int depth = GetCursorDepth(h, kEditRow);
  if (depth < kDepthSystem || !types) return -1;
  if (depth < kDepthStaff && !GoToStaff(h, kEditRow, 0)) return -1;
  const int staves = GetStaffCount(h, kEditRow);
  for (int i = 0; i < staves; ++i) {
    StaffPlace p;
    if (!GoToStaff(h, kEditRow, i) || !GetStaffPlace(h, kEditRow, &p)) continue;
    const int height = p.staff->m_rcStaff.Height();
    const int begin = StaffBeginHeight(p);
    int before = 0;
    bool found = false;
    int taken = ScanLeadingZone(
        h, kEditRow,
        [&](int kind, int anchor, int) {
          if (kind == SK_CLEF || kind == SK_KEY_SIG || kind == SK_CHORD_COLUMN || kind == SK_GRACE_COLUMN ||
              kind == SK_TRILL)
            return Scan::Stop;
          if ((kind == SK_BARLINE && anchor > height >> 1) || anchor > kClefZoneHeights * height) return Scan::Stop;
          return Scan::Pass;
        },
        &before, &found);
    if (RightEdge(p, taken) >= kClefTakenHeights * begin) taken = before;
    const int line = LineOf(h, kEditRow);
    if (line >= 0 && GetKindOfTag(p.At(taken)) == SK_CLEF) types[line] = RecU8(p.At(taken), kClefTypeOffset);
  }
  return -1;
}

int CollectLeadingKeySignatures(ScoreHeader* h, int* x, uint8_t* signs, uint8_t* counts, int16_t* widths) {
  if (!GoToStaff(h, kEditRow, 0)) return -1;
  bool any = false;
  int lastX = kLineHandledX;
  const int staves = GetStaffCount(h, kEditRow);
  for (int i = 0; i < staves; ++i) {
    StaffPlace p;
    if (!GoToStaff(h, kEditRow, i) || !GetStaffPlace(h, kEditRow, &p)) continue;
    const int line = LineOf(h, kEditRow);
    if (line < 0) continue;
    if (signs[line] != 0) {
      lastX = kLineHandledX;
      continue;
    }
    signs[line] = kLineHandled;
    const int begin = StaffBeginHeight(p);
    int before = 0;
    bool found = false;
    const int stop = ScanLeadingZone(
        h, kEditRow,
        [&](int kind, int anchor, int) {
          if (kind == SK_KEY_SIG) return Scan::Find;
          if ((kind == SK_CLEF || kind == SK_BARLINE) && anchor > begin >> 1) return Scan::Stop;
          if (kind == SK_TIME_SIG || kind == SK_CHORD_COLUMN || kind == SK_GRACE_COLUMN || kind == SK_TRILL)
            return Scan::Stop;
          return anchor < kKeyZoneHeights * begin ? Scan::Pass : Scan::Stop;
        },
        &before, &found);
    if (found) {
      const SymbolRecord* key = p.At(stop);
      lastX = GetAnchorX(key);
      signs[line] = RecU8(key, kKeySignOffset);
      counts[line] = RecU8(key, kKeyCountOffset);
      widths[line] = int16_t(key->m_rcBounds.Width());
      any = true;
    } else {
      lastX = PlaceAfter(h, kEditRow, before);
    }
  }
  if (x) *x = lastX;
  return any ? 0 : 1;
}

int FindLeadingTimeSignature(ScoreHeader* h, int* x, int* numerator, int* denominator) {
  StaffPlace p;
  if (!GoToStaff(h, kEditRow, 0) || !GetStaffPlace(h, kEditRow, &p)) return -1;
  const int begin = StaffBeginHeight(p);
  int before = 0;
  bool found = false;
  const int stop = ScanLeadingZone(
      h, kEditRow,
      [&](int kind, int anchor, int) {
        if (kind == SK_TIME_SIG) return Scan::Find;
        if (kind == SK_CHORD_COLUMN || kind == SK_GRACE_COLUMN || kind == SK_TRILL) return Scan::Stop;
        if ((kind == SK_BARLINE && anchor > begin >> 1) || anchor > kTimeZoneHeights * begin) return Scan::Stop;
        return Scan::Pass;
      },
      &before, &found);
  if (!found) {
    if (x) *x = PlaceAfter(h, kEditRow, before);
    return 0;
  }
  const SymbolRecord* time = p.At(stop);
  if (x) *x = GetAnchorX(time);
  if (numerator) *numerator = RecU8(time, kTimeNumeratorOffset);
  if (denominator) *denominator = RecU8(time, kTimeDenominatorOffset);
  return 1;
}

int NormalizeStaffSignatures(CStoreContext& context, int row) {
  ScoreHeader* h = context.GetScore();
  StoreCursor* given = GetStoreCursor(h, row);
  if (!given) return -1;
  if (row != kWalkRow) {
    LeaveToHeader(h, kWalkRow);
    if (GoToPart(h, kWalkRow, given->m_nPart) < 1 || GoToPage(h, kWalkRow, given->m_nPage) < 1 ||
        GoToSystem(h, kWalkRow, given->m_nSystem) < 1 || GoToStaff(h, kWalkRow, given->m_nStaff) < 1)
      return -1;
  }
  StaffPlace p;
  if (!GetStaffPlace(h, kWalkRow, &p)) return -1;
  const int q = (p.staff->m_rcStaff.Height() + 2) >> 2;  // one staff space
  const int begin = StaffBeginHeight(p);
  StaffCursorSlot* own = row != kWalkRow ? detail::CurrentSlot(given) : nullptr;

  // Clefs: every clef but the leading one is a clef change.
  bool leading = true;
  for (SymbolRecord* r = FirstRecord(h, kWalkRow); r && r->m_dwTag != kTagStaffEnd; r = NextTopRecord(h, kWalkRow)) {
    if (GetKindOfTag(r) != SK_CLEF) continue;
    if (leading && GetAnchorX(r) <= kClefZoneHeights * begin) {
      leading = false;
      continue;
    }
    leading = false;
    SetRecU8(r, kClefTypeOffset, uint8_t(RecU8(r, kClefTypeOffset) | kClefNotLeading));
  }

  // Keys: each records the key before it; a key that changes nothing goes.
  if (!(p.row->m_pPart->m_bSwitches & kPartKeepKeys)) {
    uint8_t sign = 0, count = 0, clef = kTrebleClef;
    FirstRecord(h, kWalkRow);
    for (SymbolRecord* r = NextTopRecord(h, kWalkRow); r && r->m_dwTag != kTagStaffEnd;
         r = NextTopRecord(h, kWalkRow)) {
      const int kind = GetKindOfTag(r);
      if (kind == SK_CLEF) clef = RecU8(r, kClefTypeOffset) & kClefTypeBits;
      if (kind != SK_KEY_SIG) continue;
      const uint8_t keySign = RecU8(r, kKeySignOffset), keyCount = RecU8(r, kKeyCountOffset);
      const uint8_t naturals = keySign == sign ? uint8_t(std::max(0, count - keyCount)) : count;
      SetRecU8(r, kKeyPreviousSignOffset, sign);
      SetRecU8(r, kKeyNaturalsOffset, naturals);
      SetRecU8(r, kKeyClefOffset, clef);
      if ((naturals == 0 && keyCount == 0) || (keySign == sign && keyCount == count)) {
        GetStaffPlace(h, kWalkRow, &p);
        const int at = p.slot->m_nCurrent, length = r->m_nLength;
        if (!DeleteRecordBytes(h, kWalkRow, length)) break;
        if (own && given->m_pStaff == p.staff) detail::FollowRemoval(*own, at, length);
        // Back to the record before, so that the walk goes on with the one that followed.
        if (!PreviousTopRecord(h, kWalkRow)) break;
        continue;
      }
      sign = keySign;
      count = keyCount;
    }
  }

  // Placement: key and time signatures behind the clefs and barlines before them.
  int16_t x = 0;
  FirstRecord(h, kWalkRow);
  for (SymbolRecord* r = NextTopRecord(h, kWalkRow); r && r->m_dwTag != kTagStaffEnd; r = NextTopRecord(h, kWalkRow)) {
    GetStaffPlace(h, kWalkRow, &p);
    const int at = p.slot->m_nCurrent;
    switch (GetKindOfTag(r)) {
      case SK_BARLINE:
        x = int16_t(r->m_rcBounds.right + ((q + 1) >> 1));
        break;
      case SK_CLEF:
        x = int16_t(r->m_rcBounds.right - ((q + 2) >> 2) + q);
        break;
      case SK_KEY_SIG:
        context.Editor().LayoutKeySignature(context, at, x, kWalkRow);
        x = int16_t(p.At(at)->m_rcBounds.right - ((q + 2) >> 2) + q);
        break;
      case SK_TIME_SIG:
        context.Editor().LayoutTimeSignature(context, at, x, kWalkRow);
        x = int16_t(p.At(at)->m_rcBounds.right + ((q + 1) >> 1));
        break;
      default:
        break;
    }
  }
  if (row != kWalkRow) LeavePart(h, kWalkRow);
  StaffPlace mine;
  if (!GetStaffPlace(h, row, &mine)) return -1;
  if (own) mine.SetCurrent(mine.slot->m_nCurrent);  // its address follows a removal
  return mine.TagAt(mine.slot->m_nCurrent) == kTagKeySig ? 1 : -1;
}

}  // namespace vuvoze
