// The Unify Signatures passes: every system of a score-part gets a leading clef, key and time
// signature consistent with the signatures in force.

#include <algorithm>
#include <array>
#include <vector>

#include "scoremidi/score_midi_api.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/score_editor_bridge.h"
#include "store/signature_internal.h"
#include "store/signatures.h"
#include "store/staff_scanners.h"
#include "store/staff_signatures.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/store_units.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

constexpr int kLines = kMaxStaffListEntries;
constexpr int kClefZoneHeights = 2;       // a leading clef lies within two staff heights
constexpr int kKeyZoneHeights = 2;        // so does a leading key signature
constexpr int kTimeZoneHeights = 4;       // and a leading time signature within four
constexpr int kWarningTimeBytes = 44;     // a time signature this near the staff's end warns of the next system
constexpr int kTimeMatchUnits = 8;        // time signatures of the first staff within this are one column
constexpr int kKeyHeadQuarters = 5;       // without a clef, keys go 1.25 staff heights into the staff
constexpr uint16_t kCommonTime = 0x0400;  // 0/4, the reference without a time signature

// The systems of row 0's score-part from its current system on, page after page: f() with row
// 0 at system depth on each; row 0 is left on the last one.
template <typename F>
void ForEachSystemFromHere(ScoreHeader* h, F f) {
  for (bool more = true; more;) {
    LeaveStaff(h, kEditRow);
    f();
    const StoreCursor& c = h->m_aRow[kEditRow];
    const int system = c.m_nSystem, page = c.m_nPage;
    LeaveStaff(h, kEditRow);
    if (system + 1 < GetSystemCount(h, kEditRow)) {
      more = GoToSystem(h, kEditRow, system + 1) != 0;
    } else {
      LeaveSystem(h, kEditRow);
      more = page + 1 < GetPageCount(h, kEditRow) && GoToPage(h, kEditRow, page + 1) && GoToSystem(h, kEditRow, 0);
      if (!more) {
        LeavePage(h, kEditRow);
        GoToPage(h, kEditRow, page);
        GoToSystem(h, kEditRow, system);
      }
    }
  }
}

// Row 0 on its part's first system (fromStart) or on its own system; row 3 on row 0's place.
// False when row 0 is not deep enough.
bool StartPass(ScoreHeader* h, bool fromStart) {
  const int depth = GetCursorDepth(h, kEditRow);
  if (depth < kDepthPart) return false;
  if (fromStart) {
    LeavePage(h, kEditRow);
    if (!GoToPage(h, kEditRow, 0) || !GoToSystem(h, kEditRow, 0)) return false;
  } else if (depth < kDepthSystem) {
    return false;
  }
  LeaveToHeader(h, kWalkRow);
  CopyCursorPosition(h, kEditRow, kWalkRow);
  return true;
}

int LineOf(ScoreHeader* h) {
  const int n = GetStaffNumber(h, kEditRow);
  return n >= 0 && n < kLines ? n : -1;
}

Point StaffPoint(const Rect16& staff, int x) { return {staff.left + x, (staff.top + staff.bottom) / 2}; }

// The records of the row's staff of one kind, as (offset, left, anchor) in order.
struct Found {
  int offset;
  Rect16 box;
  int anchor;
};
std::vector<Found> RecordsOf(const StaffPlace& p, int kind) {
  std::vector<Found> out;
  detail::ForEachTopOffset(p, [&](int at) {
    const SymbolRecord* r = p.At(at);
    if (GetKindOfTag(r) == kind) out.push_back({at, r->m_rcBounds, GetAnchorX(r)});
    return GetKindOfTag(r) != SK_STAFF_END;
  });
  return out;
}

// The clef step of one system.
void UnifySystemClefs(CStoreContext& context, std::array<uint8_t, kLines>& lines, bool fromStart) {
  ScoreHeader* h = context.GetScore();
  const int staves = GetStaffCount(h, kEditRow);
  for (int i = 0; i < staves; ++i) {
    StaffPlace p;
    if (!GoToStaff(h, kEditRow, i) || !GetStaffPlace(h, kEditRow, &p)) continue;
    const int line = LineOf(h);
    const Rect16 staff = p.staff->m_rcStaff;
    const int height = staff.Height();
    // The record that ends the staff's leading zone.
    int reached = 0, before = 0;
    detail::ForEachTopOffset(p, [&](int at) {
      if (at == 0) return true;
      const SymbolRecord* r = p.At(at);
      const int kind = GetKindOfTag(r);
      const int anchor = GetAnchorX(r);
      before = reached;
      reached = at;
      return !(kind == SK_CLEF || kind == SK_GRACE_COLUMN || kind == SK_KEY_SIG || kind == SK_TIME_SIG ||
               kind == SK_CHORD_COLUMN || kind == SK_TRILL || kind == SK_STAFF_END ||
               (kind == SK_BARLINE && anchor > height / 2) || anchor >= kClefZoneHeights * height);
    });
    if (KindHasRect(GetKindOfTag(p.At(reached))) && p.At(reached)->m_rcBounds.right >= kClefZoneHeights * height)
      reached = before;
    int leading = -1;
    if (GetKindOfTag(p.At(reached)) == SK_CLEF) {
      leading = reached;
      if (line >= 0 && lines[size_t(line)] == 0)
        lines[size_t(line)] = RecU8(p.At(leading), kClefTypeOffset) & kClefTypeBits;
    } else {
      const int type = line >= 0 && lines[size_t(line)] ? lines[size_t(line)] : kClefTreble;
      leading = InsertClef(context, StaffPoint(staff, (height + 2) >> 2), type);
      if (leading < 0) continue;
      GetStaffPlace(h, kEditRow, &p);
      Rect16& box = p.At(leading)->m_rcBounds;
      box.right = int16_t(box.left + ((height + 1) >> 1));
    }
    const uint8_t type = line >= 0 && lines[size_t(line)] ? lines[size_t(line)] : kClefTreble;
    SetRecU8(p.At(leading), kClefTypeOffset, type);
    context.Editor().LayoutClef(context, leading, (height + 2) >> 2, kEditRow);
    // The clef changes after it: kept (the next system starts with the last one) or deleted.
    for (bool again = true; again;) {
      again = false;
      GetStaffPlace(h, kEditRow, &p);
      for (const Found& f : RecordsOf(p, SK_CLEF)) {
        if (f.offset <= leading) continue;
        if (fromStart) {
          if (line >= 0) lines[size_t(line)] = RecU8(p.At(f.offset), kClefTypeOffset) & kClefTypeBits;
        } else if (DeleteClef(context, StaffPoint(staff, (f.box.left + f.box.right) / 2)) >= 0) {
          again = true;
          break;
        }
      }
    }
  }
}

// The head of row 0's staff: where a key signature would go there (after the leading clef).
int KeyHeadX(const StaffPlace& p) {
  const int height = p.staff->m_rcStaff.Height();
  for (const Found& f : RecordsOf(p, SK_CLEF))
    if (!(RecU8(p.At(f.offset), kClefTypeOffset) & kClefNotLeading)) return f.box.right;
  return kKeyHeadQuarters * height / 4;
}

struct LineKeys {
  std::array<uint8_t, kLines> signs{};
  std::array<uint8_t, kLines> counts{};
  std::array<int16_t, kLines> widths{};
};

// Enters the keys in force at staff x on every staff of row 0's system.
void EnterKeysInForce(CStoreContext& context, int x, const LineKeys& keys) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GoToStaff(h, kEditRow, 0) || !GetStaffPlace(h, kEditRow, &p)) return;
  int16_t widths[kMaxStaves], offsets[kMaxStaves] = {};
  for (int i = 0; i < kMaxStaves; ++i) widths[i] = int16_t(p.staff->m_rcStaff.Height());
  InsertKeySignatures(context, StaffPoint(p.staff->m_rcStaff, x), widths, offsets, keys.signs.data(),
                      keys.counts.data());
}

// The key step of one system.
void UnifySystemKeys(CStoreContext& context, LineKeys& keys, bool adoptChanges) {
  ScoreHeader* h = context.GetScore();
  const int staves = GetStaffCount(h, kEditRow);
  StaffPlace p;
  if (staves <= 0 || !GoToStaff(h, kEditRow, 0) || !GetStaffPlace(h, kEditRow, &p)) return;
  const int height = p.staff->m_rcStaff.Height();
  // The head: when no staff leads with a key signature, the keys in force are entered there.
  bool headKey = false;
  for (int i = 0; i < staves; ++i)
    if (GoToStaff(h, kEditRow, i) && GetStaffPlace(h, kEditRow, &p))
      for (const Found& f : RecordsOf(p, SK_KEY_SIG)) headKey = headKey || f.anchor <= kKeyZoneHeights * height;
  const bool anyInForce = std::any_of(keys.counts.begin(), keys.counts.end(), [](uint8_t c) { return c != 0; });
  if (!headKey && anyInForce && GoToStaff(h, kEditRow, 0) && GetStaffPlace(h, kEditRow, &p))
    EnterKeysInForce(context, KeyHeadX(p), keys);
  // Key changes within the system, earliest first: the lines take the change (each its own
  // with adoptChanges, else the first staff's for every line) and every staff shows it.
  for (int x = kKeyZoneHeights * height;;) {
    int next = INT32_MAX;
    for (int i = 0; i < staves; ++i)
      if (GoToStaff(h, kEditRow, i) && GetStaffPlace(h, kEditRow, &p))
        for (const Found& f : RecordsOf(p, SK_KEY_SIG))
          if (f.anchor > x) next = std::min(next, f.anchor);
    if (next == INT32_MAX) break;
    LineKeys changed = keys;
    for (int i = 0; i < staves; ++i) {
      if (!GoToStaff(h, kEditRow, i) || !GetStaffPlace(h, kEditRow, &p)) continue;
      const int line = LineOf(h);
      for (const Found& f : RecordsOf(p, SK_KEY_SIG)) {
        if (f.box.right < next || f.box.left > next || line < 0) continue;
        const uint8_t sign = RecU8(p.At(f.offset), kKeySignOffset), count = RecU8(p.At(f.offset), kKeyCountOffset);
        if (adoptChanges) {
          changed.signs[size_t(line)] = sign;
          changed.counts[size_t(line)] = count;
        } else if (i == 0) {
          changed.signs.fill(sign);
          changed.counts.fill(count);
        }
      }
    }
    keys = changed;
    if (GoToStaff(h, kEditRow, 0) && GetStaffPlace(h, kEditRow, &p)) {
      DeleteKeySignaturesAt(context, StaffPoint(p.staff->m_rcStaff, next));
      EnterKeysInForce(context, next, keys);
    }
    x = next;
  }
  detail::RealignMeasures(context, kPartNoKeyRealign);
}

uint16_t TimeValue(const SymbolRecord* r) {
  return uint16_t(RecU8(r, kTimeDenominatorOffset) << 8 | RecU8(r, kTimeNumeratorOffset));
}

// The time signature in force where row 0's system begins: the last one on the first staff of
// the systems before it in its score-part. False when none stands before it. Row 3 walks.
bool TimeInForceBefore(CStoreContext& context, uint16_t* value) {
  ScoreHeader* h = context.GetScore();
  const StoreCursor& c = h->m_aRow[kEditRow];
  const int part = c.m_nPart;
  int page = c.m_nPage, system = c.m_nSystem;
  bool found = false;
  while (!found) {
    if (--system < 0) {
      if (--page < 0) break;
      LeaveToHeader(h, kWalkRow);
      if (!GoToPart(h, kWalkRow, part) || !GoToPage(h, kWalkRow, page)) break;
      system = GetSystemCount(h, kWalkRow) - 1;
      if (system < 0) continue;
    }
    LeaveToHeader(h, kWalkRow);
    if (!GoToPart(h, kWalkRow, part) || !GoToPage(h, kWalkRow, page) || !GoToSystem(h, kWalkRow, system) ||
        !GoToStaff(h, kWalkRow, 0))
      continue;
    CStaffScanner scanner(&context, kWalkRow);
    const int at = scanner.FindLastBefore(-1, kTagTimeSig);
    StaffPlace p;
    if (at >= 0 && GetStaffPlace(h, kWalkRow, &p)) {
      *value = TimeValue(p.At(at));
      found = true;
    }
  }
  LeaveToHeader(h, kWalkRow);
  CopyCursorPosition(h, kEditRow, kWalkRow);
  return found;
}

// The time step of one system.
void UnifySystemTimes(CStoreContext& context, uint16_t& reference, bool& pending) {
  ScoreHeader* h = context.GetScore();
  const int staves = GetStaffCount(h, kEditRow);
  StaffPlace p;
  // Time signatures of the leading areas go.
  for (int i = 0; i < staves; ++i) {
    if (!GoToStaff(h, kEditRow, i) || !GetStaffPlace(h, kEditRow, &p)) continue;
    const int height = p.staff->m_rcStaff.Height();
    for (bool again = true; again;) {
      again = false;
      GetStaffPlace(h, kEditRow, &p);
      for (const Found& f : RecordsOf(p, SK_TIME_SIG))
        if (f.box.left < kTimeZoneHeights * height && DeleteKindAt(h, SK_TIME_SIG, {-1, f.offset}) >= 0) {
          again = true;
          break;
        }
    }
  }
  if (!GoToStaff(h, kEditRow, 0) || !GetStaffPlace(h, kEditRow, &p)) return;
  const Rect16 staff = p.staff->m_rcStaff;
  if (pending) {
    InsertTimeSignature(context, StaffPoint(staff, staff.Height() / 2), reference & 0xFF, reference >> 8, 0);
    pending = false;
  }
  // Each time signature of the first staff sets the reference and is shown on every staff.
  GoToStaff(h, kEditRow, 0);
  GetStaffPlace(h, kEditRow, &p);
  const int head = kTimeZoneHeights * staff.Height();
  std::vector<Found> times = RecordsOf(p, SK_TIME_SIG);
  for (const Found& f : times) {
    if (f.box.left < head) continue;
    GoToStaff(h, kEditRow, 0);
    GetStaffPlace(h, kEditRow, &p);
    const SymbolRecord* r = p.At(f.offset);
    if (GetKindOfTag(r) != SK_TIME_SIG) continue;
    reference = TimeValue(r);
    if (p.staff->m_nLastRecord - f.offset <= kWarningTimeBytes) pending = true;
    const int x = GetAnchorX(r);
    if (f.box.left < x + kTimeMatchUnits * GetStoreUnits(h).m_nUnit) {
      DeleteTimeSignaturesAt(h, StaffPoint(staff, x));
      InsertTimeSignature(context, StaffPoint(staff, x), reference & 0xFF, reference >> 8, 0);
    }
  }
  detail::RealignMeasures(context, kPartNoRealign);
}

}  // namespace

int UnifyClefs(CStoreContext& context, bool fromStart) {
  ScoreHeader* h = context.GetScore();
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!c) return -1;
  // Row 0 comes back where it stood, as after the key and time passes: the passes that follow
  // in the same command start from there, not from the part's last system.
  const int16_t saved[4] = {c->m_nPart, c->m_nPage, c->m_nSystem, c->m_nStaff};
  if (!StartPass(h, fromStart)) return -1;
  std::array<uint8_t, kLines> lines{};
  CollectLeadingClefs(h, lines.data());
  ForEachSystemFromHere(h, [&] { UnifySystemClefs(context, lines, fromStart); });
  LeaveToHeader(h, kEditRow);
  detail::EnterIndices(h, kEditRow, saved);
  return 0;
}

int UnifyKeySignatures(CStoreContext& context, bool fromStart) {
  ScoreHeader* h = context.GetScore();
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!c) return -1;
  const int16_t saved[4] = {c->m_nPart, c->m_nPage, c->m_nSystem, c->m_nStaff};
  if (!StartPass(h, fromStart)) return -1;
  LineKeys keys;
  int x = 0;
  if (CollectLeadingKeySignatures(h, &x, keys.signs.data(), keys.counts.data(), keys.widths.data()) < 0) return -1;
  for (size_t i = 0; i < keys.signs.size(); ++i)
    if (keys.signs[i] == 255) keys.signs[i] = 0;  // handled, without a key
  if (!fromStart) {
    // Every line of the part takes the first staff's key.
    if (GoToStaff(h, kEditRow, 0)) {
      const int line = LineOf(h);
      if (line >= 0) {
        keys.signs.fill(keys.signs[size_t(line)]);
        keys.counts.fill(keys.counts[size_t(line)]);
      }
    }
  }
  ForEachSystemFromHere(h, [&] { UnifySystemKeys(context, keys, fromStart); });
  LeaveToHeader(h, kEditRow);
  detail::EnterIndices(h, kEditRow, saved);
  return 0;
}

int UnifyTimeSignatures(CStoreContext& context, bool fromStart) {
  ScoreHeader* h = context.GetScore();
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!c) return -1;
  const int16_t saved[4] = {c->m_nPart, c->m_nPage, c->m_nSystem, c->m_nStaff};
  if (!StartPass(h, fromStart)) return -1;
  int x = 0, numerator = 0, denominator = 0;
  uint16_t reference = kCommonTime;
  bool pending = true;
  if (FindLeadingTimeSignature(h, &x, &numerator, &denominator) == 1) {
    reference = uint16_t(denominator << 8 | numerator);
  } else if (TimeInForceBefore(context, &reference)) {
    // A pass that starts after the part's first system without a time signature of its own
    // goes on in the time in force there; that system needs none.
    pending = false;
  }
  ForEachSystemFromHere(h, [&] { UnifySystemTimes(context, reference, pending); });
  LeaveToHeader(h, kEditRow);
  detail::EnterIndices(h, kEditRow, saved);
  return 0;
}

}  // namespace vuvoze
