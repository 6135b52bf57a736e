// Barlines across the staves of a system, the barline pass, times in the MIDI sequence and
// two staff lookups.

#include "store/barlines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scoremidi/score_midi_api.h"
#include "store/chord_internal.h"
#include "store/measure_numbers.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/staff_line.h"
#include "store/store_blocks.h"
#include "store/store_internal.h"
#include "store/store_rows.h"
#include "store/store_units.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

constexpr uint16_t kBreakAbove = 0x02;  // StaffListEntry::m_wGroups: no barline up to the staff above
constexpr uint16_t kBreakBelow = 0x04;  // no barline down to the staff below
// Measured in store units, so the distance follows the score's scale.
constexpr int kMergeUnits = 2;          // first-staff barlines closer than this many units are one
constexpr int kColumnTimeOffset = 18;   // "vrte"/"grcn": 32-bit time in the sequence

// Repeat dots by type, from 129: bit 0 after the line, bit 1 before it.
constexpr uint8_t kDots[kLastBarlineType - kFirstBarlineType + 1] = {
    0, 0, 0, 0, 0, 1, 2, 1, 2, 3, 3, 3, 0, 0, 1, 2, 3, 0,
};

// Types outside the barline range have no dots. Type 134 is entry 5 with value 1, dots after the
// line; 135 has 2, dots before it; 138 has 3, both.
uint8_t DotsOf(int type) {
  return type >= kFirstBarlineType && type <= kLastBarlineType ? kDots[type - kFirstBarlineType] : 0;
}

// The first staff's barlines: a page point in the system, relative to the staff of the row.
Point16 StaffPoint(ScoreHeader* h, int row, Point page) {
  // Subtracting the row's own staff gives a point that can be tried on every staff of the system
  // in turn, as FindBarlinesAtPoint does.
  const Rect16 r = h->m_aRow[row].m_pStaff->m_rcStaff;
  return {int16_t(page.x - r.left), int16_t(page.y - r.top)};
}

// Row 3 on row 0's part, page and system, at system depth; false when it cannot get there.
bool WalkRowOnSystemOf(ScoreHeader* h) {
  const StoreCursor& c = h->m_aRow[kEditRow];
  // The row goes up to the header first and then down level by level; each step needs the one
  // before it, so the first failure ends the descent.
  LeaveToHeader(h, kWalkRow);
  return GoToPart(h, kWalkRow, c.m_nPart) && GoToPage(h, kWalkRow, c.m_nPage) && GoToSystem(h, kWalkRow, c.m_nSystem);
}

// The barline of every staff at the staff point (relative to each staff); offsets[i], or
// false when some staff has none. Row 3 walks.
bool FindBarlinesAtPoint(ScoreHeader* h, Point16 point, std::vector<int>* offsets) {
  if (!WalkRowOnSystemOf(h)) return false;
  const int staves = GetStaffCount(h, kWalkRow);
  offsets->assign(size_t(std::max(staves, 0)), -1);
  for (int i = 0; i < staves; ++i) {
    if (!GoToStaff(h, kWalkRow, i)) return false;
    SymbolRecord* r = FindKindAtPoint(h, kWalkRow, point, SK_BARLINE);
    // All or nothing: one staff without a barline there makes the whole search fail, so that
    // changing and deleting don't leave the system with barlines on some staves only.
    if (!r || r->m_dwTag != kTagBarline) return false;
    (*offsets)[size_t(i)] = GetRecordOffset(h, kWalkRow);
  }
  // A true result promises at least one staff and one offset for each, so callers may index the
  // list with row 0's staff.
  return staves > 0;
}

// The vertical edges that join the barline of staff i to its connected neighbours. The
// insertion rule reaches from 0 .. height; the pass rule starts the first staff half a staff
// above its top. A system-start barline joins every staff whatever the flags.
void JoinEdges(const StaffList* list, int i, int staves, int height, bool systemStart, bool passRule, Rect16* r) {
  // Without a staff list, or with one that is too short, the entries are null and the line just
  // covers its own staff, apart from the pass rule for the first one.
  const StaffListEntry* e = list && i < list->Count() ? &list->m_aEntry[i] : nullptr;
  const StaffListEntry* above = list && i > 0 && i - 1 < list->Count() ? &list->m_aEntry[i - 1] : nullptr;
  const bool last = i + 1 >= staves;
  int top = passRule && i == 0 ? -height / 2 : 0;
  int bottom = height;
  // Under the insertion rule the lower staves start at their own top here, since the line of the
  // staff above already reaches down through the gap. The pass rule draws the gap from both sides.
  if (systemStart) {
    if (i == 0 && !passRule && list) top -= list->m_nRightIndent;
    if (i > 0 && above && passRule) top = -above->m_nSpacing;
    if (!last && e) bottom += e->m_nSpacing;
  } else {
    // Each side has its own flag: a gap stays open only when the upper staff breaks below and the
    // lower one breaks above. With height 32 and spacing 40 on both sides, a middle staff without
    // breaks reaches from -40 to 72.
    if (above && e && !(e->m_wGroups & kBreakAbove)) top -= above->m_nSpacing;
    if (!last && e && !(e->m_wGroups & kBreakBelow)) bottom += e->m_nSpacing;
  }
  r->top = int16_t(top);
  r->bottom = int16_t(bottom);
}

// The system start is recognised by place, not by type: it is the barline directly behind the
// staff's opening record.
bool IsSystemStartBarline(const StaffPlace& p, int offset) { return offset == p.At(0)->m_nLength; }

// The rounds of MergeSystemBarlines: on each staff the first barline whose anchor lies beyond
// x; -1 on staves that have none.
struct Round {
  std::vector<int> offsets;
  int first = -1;  // the first staff that has one
};

Round NextRound(ScoreHeader* h, int staves, int pageX) {
  Round round;
  round.offsets.assign(size_t(staves), -1);
  for (int i = 0; i < staves; ++i) {
    // A staff that can't be entered keeps -1 and is passed over like one without a further
    // barline.
    if (!GoToStaff(h, kEditRow, i)) continue;
    const int left = h->m_aRow[kEditRow].m_pStaff->m_rcStaff.left;
    for (SymbolRecord* r = FirstRecord(h, kEditRow); r; r = NextTopRecord(h, kEditRow)) {
      if (r->m_dwTag == kTagStaffEnd) break;
      // Compared in page coordinates, since staves may start at different left edges. The
      // comparison is strict, so passing the x of the last round moves on to the next barline.
      if (r->m_dwTag == kTagBarline && left + GetAnchorX(r) > pageX) {
        round.offsets[size_t(i)] = GetRecordOffset(h, kEditRow);
        if (round.first < 0) round.first = i;
        break;
      }
    }
  }
  return round;
}

// Merging: while two successive barlines of the first staff stand closer than two units, the
// later one goes on every staff.
void MergeCloseBarlines(ScoreHeader* h) {
  // Deleting changes the records under the walk, so it starts again from the first one after each
  // deletion. Every restart has removed a barline, which brings the loop to its end.
  for (bool restart = true; restart;) {
    restart = false;
    if (!GoToStaff(h, kEditRow, 0)) return;
    int previous = -1;
    for (SymbolRecord* r = FirstRecord(h, kEditRow); r; r = NextTopRecord(h, kEditRow)) {
      if (r->m_dwTag == kTagStaffEnd) break;
      if (r->m_dwTag != kTagBarline) continue;
      const int anchor = GetAnchorX(r);
      // With a unit of 6, barlines 11 apart are merged and those 12 apart both stay. The distance
      // is taken from the last barline kept.
      if (previous >= 0 && anchor - previous < kMergeUnits * GetStoreUnits(h).m_nUnit) {
        const Rect16 staff = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
        // The point lies on the barline's anchor at half the staff height, and row 0 is on the
        // first staff, as DeleteBarline needs to turn it into staff coordinates. A failure has to
        // end the merging, or the same pair would be found again without end.
        if (DeleteBarline(h, {staff.left + anchor, (staff.top + staff.bottom) / 2}) < 0) return;
        restart = true;
        break;
      }
      previous = anchor;
    }
  }
}

// One round without the heights rule: the barlines found go, and one of the round's type is
// entered on every staff at the round's page x with the round's repeat values.
void ReenterRound(ScoreHeader* h, int staves, const Round& round, int pageX) {
  GoToStaff(h, kEditRow, round.first);
  const SymbolRecord* model = reinterpret_cast<const SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() +
                                                                    round.offsets[size_t(round.first)]);
  // The values are copied out now because the model record is itself deleted in the loop below.
  const uint8_t type = RecU8(model, kBarlineTypeOffset);
  const uint8_t nibbles = RecU8(model, kBarlineRepeatNibblesOffset);
  const uint8_t value = RecU8(model, kBarlineRepeatValueOffset);
  for (int i = 0; i < staves; ++i) {
    const int at = round.offsets[size_t(i)];
    if (at < 0 || !GoToStaff(h, kEditRow, i) || SeekRecord(h, kEditRow, at) < 0) continue;
    const SymbolRecord* r = GetCurrentRecord(h, kEditRow);
    // Read before the deletion: afterwards `r` no longer points at this barline, and the link is
    // what finds its events in the sequence.
    const uint16_t link = RecU16(r, kLinkWordOffset);
    if (!DeleteRecordBytes(h, kEditRow, r->m_nLength)) continue;
    ScoreMidi().RemoveScoreNoteEvents(StoreOf(h), h, GetPartIndex(h, kEditRow), GetStaffNumber(h, kEditRow),
                                      link, i);
  }
  GoToStaff(h, kEditRow, 0);
  const Rect16 staff = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
  // InsertBarline refuses a point on the right edge, so a barline at the very end of the staff is
  // entered one unit further left.
  pageX = std::min(pageX, int(staff.right) - 1);
  if (InsertBarline(h, {pageX, (staff.top + staff.bottom) / 2}, type) < 0) return;
  for (int i = 0; i < staves; ++i) {
    if (!GoToStaff(h, kEditRow, i) ||
        !SeekInsertPosition(h, kEditRow, pageX - h->m_aRow[kEditRow].m_pStaff->m_rcStaff.left))
      continue;
    // InsertBarline takes a type but no repeat values, so they are written on each staff
    // afterwards. The tag is checked because the seek may stop at some other record.
    SymbolRecord* r = GetCurrentRecord(h, kEditRow);
    if (r->m_dwTag != kTagBarline) continue;
    SetRecU8(r, kBarlineRepeatNibblesOffset, nibbles);
    SetRecU8(r, kBarlineRepeatValueOffset, value);
  }
}

}  // namespace

// The row must stand on `barline`: offset, staff, system and page come from the row, the repeat
// values and the old link from the record. A repeat byte of 0x31 gives low nibble 1 and high
// nibble 3. The time isn't set here; InsertBarline adds it.
BarlineMidiEvent BarlineEventOf(ScoreHeader* h, int row, const SymbolRecord* barline, int type) {
  BarlineMidiEvent e;
  e.store = StoreOf(h);
  e.header = h;
  e.dotsAfter = BarlineDotsAfter(type);
  e.dotsBefore = BarlineDotsBefore(type);
  e.byte25 = RecU8(barline, kBarlineRepeatValueOffset);
  e.lowNibble24 = RecU8(barline, kBarlineRepeatNibblesOffset) & 0x0F;
  e.highNibble24 = RecU8(barline, kBarlineRepeatNibblesOffset) >> 4;
  e.part = GetPartIndex(h, row);
  e.page = GetPageIndex(h, row);
  e.system = GetSystemIndex(h, row);
  e.offset = GetRecordOffset(h, row);
  e.staffNumber = GetStaffNumber(h, row);
  e.oldLink = RecU16(barline, kLinkWordOffset);
  e.staffIndex = GetStaffIndex(h, row);
  return e;
}

bool BarlineDotsAfter(int type) { return DotsOf(type) & 1; }
bool BarlineDotsBefore(int type) { return DotsOf(type) & 2; }

int InsertBarline(ScoreHeader* h, Point page, int type) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  StoreCursor& c = h->m_aRow[kEditRow];
  const Rect16 system = c.m_pSystem->m_rcSystem;
  // Left and top edges belong to the system, right and bottom edges don't.
  if (page.x < system.left || page.x >= system.right || page.y < system.top || page.y >= system.bottom) return -1;
  // Every staff must have a place at x, and room for the record, before any is changed.
  if (!WalkRowOnSystemOf(h)) return -1;
  // The check runs on row 3, so row 0 keeps its place, and a staff without room makes the call
  // fail before any barline has been entered.
  const int staves = GetStaffCount(h, kWalkRow);
  for (int i = 0; i < staves; ++i) {
    if (!GoToStaff(h, kWalkRow, i)) return -1;
    const int x = page.x - h->m_aRow[kWalkRow].m_pStaff->m_rcStaff.left;
    if (!SeekInsertPosition(h, kWalkRow, x) || !detail::EnsureStaffRoom(h, kWalkRow, kBarlineBytes)) return -1;
  }
  // The loops below take row 0 through all staves; this is the staff it returns to.
  const int home = c.m_nStaff;
  const StaffList* list = GetStaffList(h, kEditRow);
  std::vector<int> measureStarts(size_t(staves), -1), barlines(size_t(staves), -1);
  for (int i = 0; i < staves; ++i) {
    if (!GoToStaff(h, kEditRow, i)) continue;
    StaffBlock* sb = c.m_pStaff;
    const int x = page.x - sb->m_rcStaff.left;
    SymbolRecord* r = CreateRecordAtX(h, kEditRow, x, kBarlineBytes, SK_BARLINE);
    if (!r) continue;  // room and place were made sure of above
    // The place is taken again because the new record has changed the staff's stream, and the test
    // for the system start needs the current state.
    GetStaffPlace(h, kEditRow, &p);
    const int offset = GetRecordOffset(h, kEditRow);
    SetRecI16(r, kBarlineEntryXOffset, int16_t(x));
    SetRecU8(r, kBarlineTypeOffset, uint8_t(type));
    JoinEdges(list, i, staves, sb->m_rcStaff.Height(), IsSystemStartBarline(p, offset), false, &r->m_rcBounds);
    // This order matters: GetMeasureTimeAt also writes a link word into the new record, and
    // BarlineEventOf passes that on as the old link. Only then does the link of the barline's own
    // events replace it.
    const int32_t time = GetMeasureTimeAt(h, kEditRow, r);
    BarlineMidiEvent e = BarlineEventOf(h, kEditRow, r, type);
    e.time = time;
    SetRecU16(r, kLinkWordOffset, ScoreMidi().InsertNoteMidiEvents(e));
    // Both offsets are kept for the update below: the barline ends the measure that starts at
    // `start` and begins the next one.
    int start = offset;
    FindMeasureStart(sb, &start);
    measureStarts[size_t(i)] = start;
    barlines[size_t(i)] = offset;
  }
  GoToStaff(h, kEditRow, home);
  // Done once all staves have their barline, so that the numbering sees the system complete.
  RenumberMeasures(h, GetPartIndex(h, kEditRow));
  for (int i = 0; i < staves; ++i) {
    if (!GoToStaff(h, kEditRow, i)) continue;
    // The split measure is brought up to date in both halves, first from its old start and then
    // from the new barline.
    if (measureStarts[size_t(i)] >= 0) ScoreMidi().UpdateMidiAtCursor(h, kEditRow, measureStarts[size_t(i)]);
    if (barlines[size_t(i)] >= 0) ScoreMidi().UpdateMidiAtCursor(h, kEditRow, barlines[size_t(i)]);
  }
  GoToStaff(h, kEditRow, home);
  // Leaves row 0 at the place of the entry, whose offset is the result.
  SeekInsertPosition(h, kEditRow, page.x - c.m_pStaff->m_rcStaff.left);
  ScoreMidi().UpdateScoreMidiRepeats(StoreOf(h), h);
  return GetRecordOffset(h, kEditRow);
}

int ChangeBarlineType(ScoreHeader* h, Point page, int type) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  std::vector<int> offsets;
  // Nothing has been written at this point, so a staff without a barline there leaves the whole
  // system as it was.
  if (!FindBarlinesAtPoint(h, StaffPoint(h, kEditRow, page), &offsets)) return -1;
  for (size_t i = 0; i < offsets.size(); ++i) {
    GoToStaff(h, kWalkRow, int(i));
    SeekRecord(h, kWalkRow, offsets[i]);
    SymbolRecord* r = GetCurrentRecord(h, kWalkRow);
    // Type and event flags change together. The record keeps its length, its link and its
    // rectangle, so the offsets found stay good throughout.
    SetRecU8(r, kBarlineTypeOffset, uint8_t(type));
    ScoreMidi().SetNoteMidiFlags(BarlineEventOf(h, kWalkRow, r, type));
  }
  RenumberMeasures(h, GetPartIndex(h, kEditRow));
  ScoreMidi().UpdateScoreMidiRepeats(StoreOf(h), h);
  // The search gave one offset per staff, so row 0 can be set on the barline of its own staff.
  const int own = offsets[size_t(h->m_aRow[kEditRow].m_nStaff)];
  SeekRecord(h, kEditRow, own);
  return own;
}

int DeleteBarline(ScoreHeader* h, Point page) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  std::vector<int> offsets;
  if (!FindBarlinesAtPoint(h, StaffPoint(h, kEditRow, page), &offsets)) return -1;
  for (size_t i = 0; i < offsets.size(); ++i) {
    GoToStaff(h, kWalkRow, int(i));
    StaffBlock* sb = h->m_aRow[kWalkRow].m_pStaff;
    // The measure's start is looked up while the barline still exists. It lies before the barline,
    // so its offset still holds after the deletion, when the two measures have become one.
    int start = offsets[i];
    FindMeasureStart(sb, &start);
    SeekRecord(h, kWalkRow, offsets[i]);
    const SymbolRecord* r = GetCurrentRecord(h, kWalkRow);
    const uint16_t link = RecU16(r, kLinkWordOffset);
    // When the bytes can't be removed, the events stay too, so record and sequence still agree on
    // this staff.
    if (!DeleteRecordBytes(h, kWalkRow, r->m_nLength)) continue;
    ScoreMidi().RemoveScoreNoteEvents(StoreOf(h), h, GetPartIndex(h, kWalkRow), GetStaffNumber(h, kWalkRow),
                                      link, int(i));
    // One update from the old start covers the joined measure.
    if (start >= 0) ScoreMidi().UpdateMidiAtCursor(h, kWalkRow, start);
  }
  RenumberMeasures(h, GetPartIndex(h, kEditRow));
  StoreCursor& c = h->m_aRow[kEditRow];
  // The barline is gone, so the row is set by x, and the result is the offset of whatever stands
  // there now.
  SeekInsertPosition(h, kEditRow, page.x - c.m_pStaff->m_rcStaff.left);
  ScoreMidi().UpdateScoreMidiRepeats(StoreOf(h), h);
  return GetRecordOffset(h, kEditRow);
}

int MergeSystemBarlines(ScoreHeader* h, bool heights) {
  if (GetCursorDepth(h, kEditRow) < kDepthSystem) return -1;
  // A row that stands on the system only is put on its first staff, since the steps below read the
  // row's staff.
  if (GetCursorDepth(h, kEditRow) < kDepthStaff && !GoToStaff(h, kEditRow, 0)) return -1;
  const int staves = GetStaffCount(h, kEditRow);
  MergeCloseBarlines(h);
  const StaffList* list = GetStaffList(h, kEditRow);
  // Each round handles one barline position across the system, from left to right. The starting
  // value lies left of any position, so the first round finds the first barline of every staff.
  for (int x = INT16_MIN;;) {
    Round round = NextRound(h, staves, x);
    if (round.first < 0) break;
    GoToStaff(h, kEditRow, round.first);
    // The topmost staff that has a barline sets the x for all. It is read before the round is
    // changed, because the offsets don't hold once records have been deleted and entered again.
    x = h->m_aRow[kEditRow].m_pStaff->m_rcStaff.left +
        GetRecordAnchorX(h, kEditRow, round.offsets[size_t(round.first)]);
    if (heights) {
      for (int i = 0; i < staves; ++i) {
        StaffPlace p;
        // Staves without a barline in this round are passed over: this branch changes heights and
        // adds nothing.
        if (round.offsets[size_t(i)] < 0 || !GoToStaff(h, kEditRow, i) || !GetStaffPlace(h, kEditRow, &p)) continue;
        const int at = round.offsets[size_t(i)];
        JoinEdges(list, i, staves, p.staff->m_rcStaff.Height(), IsSystemStartBarline(p, at), true,
                  &p.At(at)->m_rcBounds);
      }
    } else {
      ReenterRound(h, staves, round, x);
    }
  }
  GoToStaff(h, kEditRow, 0);
  return 0;
}

int UpdateBarlines(ScoreHeader* h, int level, bool heights) {
  const int depth = GetCursorDepth(h, kEditRow);
  if (level != kDepthHeader && level != kDepthPart && level != kDepthPage && level != kDepthSystem) return -1;
  // The row must be at least as deep as the level asked for, since its own part, page and system
  // say where to work.
  if (depth < level) return -1;
  StoreCursor& c = h->m_aRow[kEditRow];
  // Kept as indices, not as a pointer or offset: the pass may rewrite the records, and indices can
  // be followed down again afterwards.
  const int16_t saved[4] = {c.m_nPart, c.m_nPage, c.m_nSystem, c.m_nStaff};
  // All bits are set at the start, so the first system's result passes through. One system that
  // gives 0 makes the total 0 for good; -1 is left when none succeeded.
  int result = -1;  // the AND of the systems' results
  // Goes down from the header each time, because the system before it has left row 0 on another
  // staff.
  auto pass = [&](int part, int page, int system) {
    LeaveToHeader(h, kEditRow);
    if (GoToPart(h, kEditRow, part) && GoToPage(h, kEditRow, page) && GoToSystem(h, kEditRow, system))
      result &= MergeSystemBarlines(h, heights);
  };
  const int firstPart = level == kDepthHeader ? 0 : saved[0];
  const int lastPart = level == kDepthHeader ? GetPartCount(h) - 1 : saved[0];
  for (int part = firstPart; part <= lastPart; ++part) {
    if (level == kDepthSystem) {
      // At system level just the row's own system is done.
      pass(part, saved[1], saved[2]);
    } else {
      LeaveToHeader(h, kEditRow);
      GoToPart(h, kEditRow, part);
      const int pages = GetPageCount(h, kEditRow);
      for (int g = 0; g < pages; ++g) {
        // The passes of the page before have moved the row, so it is led to this page again before
        // its systems are counted.
        LeaveToHeader(h, kEditRow);
        GoToPart(h, kEditRow, part);
        GoToPage(h, kEditRow, g);
        const int systems = GetSystemCount(h, kEditRow);
        for (int s = 0; s < systems; ++s) pass(part, g, s);
      }
    }
    // Every part whose barlines were tidied is numbered again.
    RenumberMeasures(h, part);
  }
  LeaveToHeader(h, kEditRow);
  detail::EnterIndices(h, kEditRow, saved);
  return result;
}

int32_t GetMeasureTime(ScoreHeader* h, const SymbolRecord* record, int part, int staffNumber, int32_t base) {
  switch (GetKindOfTag(record)) {
    case SK_BARLINE:
    case SK_STAFF_BEGIN:
    case SK_STAFF_END:
      // Barlines and the ends of a staff hold no time themselves; it is looked up in the sequence
      // through their link.
      return ScoreMidi().GetScoreNoteEndTime(StoreOf(h), h, part, staffNumber, RecU16(record, kLinkWordOffset));
    case SK_CHORD_COLUMN:
    case SK_GRACE_COLUMN:
      // A column's stored time counts from the start of its measure, so the caller has to supply
      // that start as `base`: 960 and a stored 240 give 1200. For boundaries the base plays no
      // part.
      return base + int32_t(RecU32(record, kColumnTimeOffset));
    default:
      return -1;
  }
}

int32_t GetMeasureTimeAt(ScoreHeader* h, int row, SymbolRecord* barline) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || !barline) return -1;
  const int part = GetPartIndex(h, row);
  const int number = GetStaffNumber(h, row);
  int start = p.slot->m_nCurrent;
  const SymbolRecord* first = FindMeasureStart(p.staff, &start);
  // The measure's start is itself a boundary, so its base isn't used and 0 will do. Its time then
  // becomes the base for the columns that follow.
  const int32_t t0 = first ? GetMeasureTime(h, first, part, number, 0) : 0;
  int at = p.slot->m_nCurrent;
  int32_t t = -1;
  SymbolRecord* timed = nullptr;
  // Looks behind the current record for the first one that has a time; records of other kinds give
  // -1 and are passed over. This is how a new barline takes the time of what comes after it.
  for (SymbolRecord* r = StepRecordInBlock(p.staff, &at); r; r = StepRecordInBlock(p.staff, &at)) {
    if ((t = GetMeasureTime(h, r, part, number, t0)) != -1) {
      timed = r;
      break;
    }
  }
  uint16_t link = 0;
  if (timed) {
    // The link word of the first measure boundary from the timed record on.
    for (int b = at; b >= 0;) {
      const int kind = GetKindOfTag(p.At(b));
      if (kind == SK_ARPEGGIO || kind == SK_BARLINE || kind == SK_STAFF_BEGIN || kind == SK_STAFF_END) {
        link = RecU16(p.At(b), kLinkWordOffset);
        break;
      }
      // Starts at the timed record itself, so a barline that supplied the time supplies the link
      // as well; from a column the search goes on to the right.
      if (!StepRecordInBlock(p.staff, &b)) break;
    }
  }
  // Written in every case, so a barline with nothing timed behind it gets link 0 and the result
  // -1. InsertBarline relies on this before it builds the event.
  SetRecU16(barline, kLinkWordOffset, link);
  return timed ? t : -1;
}

int GetStaffEntryBytes(ScoreHeader* h, int row, uint8_t* buffer, int length) {
  constexpr int kEntryBytesOffset = 4;
  constexpr int kEntryBytes = 4;
  const int staff = GetStaffIndex(h, row);
  const StaffList* list = GetStaffList(h, row);
  if (GetCursorDepth(h, row) < kDepthStaff || !list || !buffer || staff < 0 || staff >= list->Count()) return 0;
  // Between 0 and 4 bytes are copied, whatever the caller asks for: length 10 gives 4, a negative
  // one gives 0. The result tells how many were written.
  const int n = std::clamp(length, 0, kEntryBytes);
  std::memcpy(buffer, reinterpret_cast<const uint8_t*>(&list->m_aEntry[staff]) + kEntryBytesOffset, size_t(n));
  return n;
}

uint32_t BarlinesAroundX(ScoreHeader* h, int row, int x) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return 0;
  // Where no barline is found on a side, the staff's first or last record stands in, so both
  // halves of the result are valid offsets.
  int left = 0;
  int right = p.staff->m_nLastRecord;
  for (int at = 0; at >= 0 && at < p.staff->m_nLastRecord; at = detail::NextOffset(p, at)) {
    if (p.TagAt(at) != kTagBarline) continue;
    // A barline exactly at x counts as the left one. The walk stops at the first one beyond x,
    // which relies on the records standing in order of x.
    if (GetAnchorX(p.At(at)) <= x) {
      left = at;
    } else {
      right = at;
      break;
    }
  }
  // Right offset in the high half, left in the low: 40 and 120 give 0x00780028. A result of 0
  // means that the row isn't on a staff.
  return uint32_t(uint16_t(right)) << 16 | uint16_t(left);
}

}  // namespace vuvoze
