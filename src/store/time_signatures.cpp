// Time signatures: entering them across a system where a measure's preamble may hold them,
// replacing and deleting them.

#include <algorithm>
#include <cmath>
#include <vector>

#include "scoremidi/score_midi_api.h"
#include "store/chord_internal.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/score_editor_bridge.h"
#include "store/signature_internal.h"
#include "store/signatures.h"
#include "store/staff_signatures.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

constexpr int kHeadZoneHeights = 4;   // records beyond four staff heights end a staff's head
constexpr int kTimeAnchorShift = 2;   // a new time signature's anchor: a quarter staff height
constexpr int kTimeLeftShift = 3;     // its column starts an eighth of a staff height left
constexpr int kTempoZoneOffset = 92;  // entered this near the start of the first staff,
constexpr int kTempoQuarterNote = 4;  // it sets the tempo note: log2(denominator) + 2
constexpr int kTimeGapShift = 3;      // the time signatures stand an eighth of a staff after

int KindAt(const StaffPlace& p, int at) { return at >= 0 ? GetKindOfTag(p.At(at)) : -1; }
bool IsLeadingClef(const StaffPlace& p, int at) {
  return KindAt(p, at) == SK_CLEF && !(RecU8(p.At(at), kClefTypeOffset) & kClefNotLeading);
}

// The record before the one at `at` among the top-level records that are not markings; -1.
int PreviousNonMarking(const StaffPlace& p, int at) {
  int previous = -1;
  detail::ForEachTopOffset(p, [&](int off) {
    if (off >= at) return false;
    if (KindAt(p, off) < kFirstMarkingKind) previous = off;
    return true;
  });
  return previous;
}

// Where a time signature entered at staff x goes on the staff: the offset of the record it is
// entered before; -1 when the place refuses one.
int TimePlace(const StaffPlace& p, int x) {
  const int height = p.At(0)->m_rcBounds.Height();
  int barline = -1, clef = -1, key = -1, barlineLeft = 0, clefLeft = 0;
  bool repeated = false;
  int place = p.staff->m_nLastRecord;
  int preamble = 0;  // where the signatures kept so far begin
  detail::ForEachTopOffset(p, [&](int at) {
    if (at == 0) return true;
    const SymbolRecord* r = p.At(at);
    const int kind = GetKindOfTag(r);
    if (kind == SK_STAFF_END) return false;
    if (kind >= kFirstMarkingKind) return true;
    const int anchor = GetAnchorX(r);
    if (anchor > x && 2 * anchor > 3 * height && kind != SK_KEY_SIG && !IsLeadingClef(p, at)) {
      place = at;
      return false;
    }
    // Music, or a record far beyond where the kept signatures began, starts the search for a
    // preamble afresh.
    if (kind == SK_GRACE_COLUMN || kind == SK_CHORD_COLUMN || kind == SK_TRILL ||
        anchor > preamble + kHeadZoneHeights * height) {
      barline = clef = key = -1;
      repeated = false;
      preamble = anchor;
      if (kind == SK_GRACE_COLUMN || kind == SK_CHORD_COLUMN || kind == SK_TRILL) return true;
    }
    if (kind == SK_BARLINE) {
      repeated = repeated || barline >= 0;
      barline = at;
      barlineLeft = r->m_rcBounds.left;
    } else if (kind == SK_CLEF) {
      repeated = repeated || clef >= 0;
      clef = at;
      clefLeft = r->m_rcBounds.left;
    } else if (kind == SK_KEY_SIG) {
      key = at;
    }
    return true;
  });
  if (barline < 0 && clef < 0 && key < 0) return -1;
  if (repeated && !(barline >= 0 && (clef < 0 || clefLeft < barlineLeft))) return -1;
  if (KindAt(p, PreviousNonMarking(p, place)) == SK_TIME_SIG || KindAt(p, place) == SK_TIME_SIG) return -1;
  const int kind = KindAt(p, place);
  if ((kind == SK_KEY_SIG || IsLeadingClef(p, place)) &&
      KindAt(p, place + GetTopRecordLength(p.At(place), p.End())) == SK_TIME_SIG)
    return -1;
  return place;
}

int TempoNoteOf(int denominator) {
  return denominator > 0 ? int(std::floor(std::log2(double(denominator)))) + 2 : kTempoQuarterNote;
}

}  // namespace

int InsertTimeSignatures(CStoreContext& context, Point page, const int16_t* offsets, int numerator, int denominator,
                         int flags) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p) || !offsets) return -1;
  StoreCursor& c = h->m_aRow[kEditRow];
  const int home = c.m_nStaff;
  const int h0 = p.staff->m_rcStaff.Height();
  const int x = page.x - p.staff->m_rcStaff.left;
  const int staves = GetStaffCount(h, kEditRow);
  std::vector<int> places(size_t(staves), -1);
  for (int i = 0; i < staves; ++i) {
    const bool entered = GoToStaff(h, kEditRow, i) && GetStaffPlace(h, kEditRow, &p);
    places[size_t(i)] = entered ? TimePlace(p, x) : -1;
    if (places[size_t(i)] < 0 || !detail::EnsureStaffRoom(h, kEditRow, kTimeSigRecordBytes)) {
      GoToStaff(h, kEditRow, home);
      return -1;
    }
  }
  int widest = INT32_MIN;
  for (int i = 0; i < staves; ++i) widest = std::max(widest, x + offsets[i]);
  const int column = widest - (h0 >> kTimeLeftShift);
  std::vector<int> made(size_t(staves), -1);
  int firstHeight = h0;
  for (int i = 0; i < staves; ++i) {
    if (!GoToStaff(h, kEditRow, i) || !GetStaffPlace(h, kEditRow, &p) || SeekRecord(h, kEditRow, places[size_t(i)]) < 0)
      continue;
    if (i == 0) firstHeight = p.staff->m_rcStaff.Height();
    SymbolRecord* r = InsertKindRecord(h, kEditRow, kTimeSigRecordBytes, SK_TIME_SIG);
    if (!r) continue;
    SetRecI16(r, kSignatureEntryXOffset, int16_t(x));
    SetRecU8(r, kTimeNumeratorOffset, uint8_t(numerator));
    SetRecU8(r, kTimeDenominatorOffset, uint8_t(denominator));
    r->m_bFlags |= uint8_t(flags);
    r->m_nAnchorOffset = int16_t(h0 >> kTimeAnchorShift);
    r->m_rcBounds = Rect16(column - (h0 >> kTimeAnchorShift), 0, column + (h0 >> kTimeAnchorShift), h0);
    const int at = GetRecordOffset(h, kEditRow);
    context.Editor().LayoutTimeSignature(context, at, r->m_rcBounds.left, kEditRow);
    NormalizeStaffSignatures(context, kEditRow);
    made[size_t(i)] = GetRecordOffset(h, kEditRow);
    detail::UpdateSymbolStretch(h, SK_TIME_SIG, made[size_t(i)], false);
  }
  // The new time signatures stand in one column after the widest record before them.
  int after = INT32_MIN;
  for (int i = 0; i < staves; ++i) {
    if (made[size_t(i)] < 0 || !GoToStaff(h, kEditRow, i) || !GetStaffPlace(h, kEditRow, &p)) continue;
    const int before = PreviousNonMarking(p, made[size_t(i)]);
    if (before >= 0 && KindHasRect(KindAt(p, before))) after = std::max<int>(after, p.At(before)->m_rcBounds.right);
  }
  const int left = after + (firstHeight >> kTimeGapShift);
  for (int i = 0; i < staves; ++i) {
    if (made[size_t(i)] < 0 || after == INT32_MIN || !GoToStaff(h, kEditRow, i) || !GetStaffPlace(h, kEditRow, &p))
      continue;
    Rect16& box = p.At(made[size_t(i)])->m_rcBounds;
    box.Offset(left - box.left, 0);
  }
  GoToStaff(h, kEditRow, home);
  const int own = made[size_t(home)];
  detail::RealignMeasures(context, kPartNoRealign);
  GoToStaff(h, kEditRow, home);
  if (own < 0) return -1;
  SeekRecord(h, kEditRow, own);
  GetStaffPlace(h, kEditRow, &p);
  const bool firstMeasure = c.m_nPart == 0 && c.m_nPage == 0 && c.m_nSystem == 0 && own >= 1 &&
                            own <= kTempoZoneOffset && p.At(own)->m_rcBounds.left < kHeadZoneHeights * h0;
  if (firstMeasure) h->m_nTempoNote = int16_t(TempoNoteOf(denominator));
  return own;
}

int InsertTimeSignature(CStoreContext& context, Point page, int numerator, int denominator, int flags) {
  const int16_t offsets[kMaxStaves] = {};
  return InsertTimeSignatures(context, page, offsets, numerator, denominator, flags);
}

namespace {

// Deletes the time signature at the point's x on every staff of row 0's system (sync off
// around each deletion); the last deletion's result. `update` also updates the sequence for
// each one.
int DeleteTimeColumn(ScoreHeader* h, Point page, bool update) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  const int home = h->m_aRow[kEditRow].m_nStaff;
  int result = -1;
  for (int i = 0; i < GetStaffCount(h, kEditRow); ++i) {
    if (!GoToStaff(h, kEditRow, i) || !GetStaffPlace(h, kEditRow, &p)) continue;
    const Rect16 staff = p.staff->m_rcStaff;
    const int was = EnableMidiSync(StoreOf(h), false);
    result = DeleteKindAt(h, SK_TIME_SIG, {page.x, (staff.top + staff.bottom) / 2});
    EnableMidiSync(StoreOf(h), was);
    if (result >= 0 && update) detail::UpdateSymbolStretch(h, SK_TIME_SIG, result, true);
  }
  GoToStaff(h, kEditRow, home);
  return result;
}

}  // namespace

int ChangeTimeSignature(CStoreContext& context, Point page, int numerator, int denominator, int flags) {
  ScoreHeader* h = context.GetScore();
  if (!FindKindAt(h, SK_TIME_SIG, page)) return -1;
  StoreCursor& c = h->m_aRow[kEditRow];
  const int home = c.m_nStaff;
  // The staves as they were, given back when the new time signature cannot be entered.
  std::vector<detail::StreamSnapshot> before(size_t(GetStaffCount(h, kEditRow)));
  for (size_t i = 0; i < before.size(); ++i)
    if (!GoToStaff(h, kEditRow, int(i)) || !before[i].Take(h, kEditRow)) {
      GoToStaff(h, kEditRow, home);
      return -1;
    }
  GoToStaff(h, kEditRow, home);
  CopyCursorPosition(h, kEditRow, kWalkRow);
  DeleteTimeColumn(h, page, false);
  CopyCursorPosition(h, kWalkRow, kEditRow);
  const int result = InsertTimeSignature(context, page, numerator, denominator, flags);
  if (result >= 0) return result;
  for (size_t i = 0; i < before.size(); ++i)
    if (GoToStaff(h, kEditRow, int(i))) before[i].Restore(h, kEditRow);
  GoToStaff(h, kEditRow, home);
  return -1;
}

int DeleteTimeSignaturesAt(ScoreHeader* h, Point page) {
  StorePosition saved{};
  SavePosition(h, kEditRow, &saved);
  const int result = DeleteTimeColumn(h, page, true);
  RestorePosition(h, kEditRow, &saved);
  return result;
}

}  // namespace vuvoze
