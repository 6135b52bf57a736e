// Staff scanners and locators.

#include "store/staff_scanners.h"

#include <algorithm>
#include <cstdlib>

#include "scoremidi/score_midi_api.h"
#include "store/chord_cursors.h"
#include "store/chord_internal.h"
#include "store/measure_numbers.h"
#include "store/note_heads.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/row_guards.h"
#include "store/staff_frame.h"
#include "store/stem_groups.h"
#include "store/store_context.h"
#include "store/store_rows.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

// Searches the record streams of staff blocks for records, signatures, measures, beam and tuplet
// groups and notes. A search resolves the row's staff to a StaffPlace and steps from record to
// record until the offset turns negative; searches over several systems move the row under a
// CRowPosition guard. The measure locators remember part, page and system between calls, so a
// negative argument means the remembered one. The beam walker and the note locator remember the
// offsets of their last hit, so a first search must succeed before the next-step methods can go
// on.
constexpr uint32_t kAllChars = 0xFFFFFFFF;
// Masks off the top byte of a tag, so tags that differ just in their fourth character compare
// equal.
constexpr uint32_t kFirstThreeChars = 0x00FFFFFF;
constexpr uint8_t kMultiRestBit = 0x80;
constexpr uint8_t kMultiRestMeasures = 0x7F;
constexpr uint8_t kFlatSign = 0x01;

// The stored number can be negative; callers that go through here ignore the sign, while
// FindMeasure reads the raw value and skips negatives.
int BarNumberOf(const SymbolRecord* barline) { return std::abs(RecI16(barline, kBarlineMeasureOffset)); }

// The value a signature record stands for in the scanners.
int SignatureValue(const SymbolRecord* r) {
  switch (GetKindOfTag(r)) {
    case SK_TIME_SIG:
      // Two bytes packed into one value: 4 at offset 18 and 3 at offset 19 give 0x0304.
      return RecU8(r, 19) << 8 | RecU8(r, 18);
    case SK_KEY_SIG: {
      // Flats count as negative, so three flats give -3 and three of the other sign give 3.
      const int count = RecU8(r, 21);
      return RecU8(r, 20) == kFlatSign ? -count : count;
    }
    case SK_CLEF:
      // The top bit is not part of the clef type and is dropped.
      return RecU8(r, kClefTypeOffset) & 0x7F;
    default:
      return 0;
  }
}

// Moves the row to system `system` of page `page` of part `part` (from header depth); false
// when one of them does not exist.
bool EnterSystem(ScoreHeader* h, int row, int part, int page, int system) {
  // Starting from the header makes the result independent of where the row stood. On failure the
  // row stays at the last level it reached, so callers guard the row or accept the move.
  LeaveToHeader(h, row);
  return GoToPart(h, row, part) && GoToPage(h, row, page) && GoToSystem(h, row, system);
}

}  // namespace

// ---- CStaffScanner --------------------------------------------------------------------------

CStaffScanner::CStaffScanner(CStoreContext* context, int row) : m_pContext(context), m_nRow(row) {}

// Moves the row's own record position, unlike the offset walks below. The column, stem, note and
// bar fields follow each record passed, including the hit, so afterwards they describe its
// surroundings. They are not reset here: a kind that was not met keeps its value from an earlier
// call.
int CStaffScanner::FindBy(int start, uint32_t tag, uint32_t mask, bool restart) {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  StaffPlace p;
  if (!GetStaffPlace(h, m_nRow, &p)) return -1;
  if (restart && start == 0) FirstRecord(h, m_nRow);
  SeekRecord(h, m_nRow, start);
  for (;;) {
    const int at = StepRecord(h, m_nRow);
    if (at < 0) return at;
    GetStaffPlace(h, m_nRow, &p);
    const uint32_t t = p.TagAt(at);
    if (IsColumnTag(t)) m_nColumn = at;
    if (t == kTagStem) m_nStem = at;
    if (t == kTagNote) m_nNote = at;
    if (t == kTagBarline) m_nBar = BarNumberOf(p.At(at));
    // A tag of 0 matches whatever record comes next.
    if (tag == 0 || (t & mask) == (tag & mask)) return at;
  }
}

int CStaffScanner::FindNext(int start, uint32_t tag) { return FindBy(start, tag, kAllChars, true); }
// Unlike FindNext, a start of 0 does not send the row back to its first record before the seek.
int CStaffScanner::FindNextPrefix(int start, uint32_t tag) { return FindBy(start, tag, kFirstThreeChars, false); }

int CStaffScanner::FindLastBefore(int end, uint32_t tag) {
  StaffPlace p;
  if (!m_pContext || !GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return -1;
  // A negative end, or one past the staff-end record, means the whole staff. Otherwise the record
  // at end itself is excluded.
  const bool whole = end < 0 || end > p.staff->m_nLastRecord;
  int found = -1;
  for (int at = 0; at >= 0 && (whole || at < end); at = detail::NextOffset(p, at))
    if (p.TagAt(at) == tag) found = at;
  return found;
}

// Gives the value in force just before end, or with first the earliest one. With keys at offsets
// 40 and 200, an end of 150 or 200 yields the key at 40, and an end of -1 the key at 200.
int CStaffScanner::ValueOf(int kind, int end, bool first, int fallback) {
  StaffPlace p;
  if (!m_pContext || !GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return fallback;
  const bool whole = end < 0 || end > p.staff->m_nLastRecord;
  int value = fallback;
  for (int at = 0; at >= 0 && (whole || at < end); at = detail::NextOffset(p, at)) {
    if (GetKindOfTag(p.At(at)) != kind) continue;
    value = SignatureValue(p.At(at));
    if (first) break;
  }
  return value;
}

int CStaffScanner::TimeSigAt(int end) { return ValueOf(SK_TIME_SIG, end, false, kDefaultTimeSignature); }
int CStaffScanner::KeySigAt(int end) { return ValueOf(SK_KEY_SIG, end, false, kDefaultKey); }
int CStaffScanner::ClefAt(int end) { return ValueOf(SK_CLEF, end, false, kDefaultClef); }
// Takes the first key signature of the staff wherever it stands, so later changes do not count.
int CStaffScanner::GetStaffKey() { return ValueOf(SK_KEY_SIG, -1, true, kDefaultKey); }
int CStaffScanner::GetStaffClef() { return ValueOf(SK_CLEF, -1, true, kDefaultClef); }

// The match is exact, without tolerance, so x must be the value stored in the barline record.
int CStaffScanner::FindBarline(int x) {
  StaffPlace p;
  if (!m_pContext || !GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return -1;
  for (int at = 0; at >= 0; at = detail::NextOffset(p, at))
    if (p.TagAt(at) == kTagBarline && RecI16(p.At(at), 18) == x) return at;
  return -1;
}

// The sign of the stored number is ignored: 5 finds a barline stored as 5 or -5, and a negative n
// finds none.
int CStaffScanner::FindBarlineNumbered(int n) {
  StaffPlace p;
  if (!m_pContext || !GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return -1;
  for (int at = 0; at >= 0; at = detail::NextOffset(p, at))
    if (p.TagAt(at) == kTagBarline && BarNumberOf(p.At(at)) == n) return at;
  return -1;
}

int CStaffScanner::FindTuplet(int start, int id) {
  StaffPlace p;
  if (!m_pContext || !GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return -1;
  // The search begins after start. A negative start counts as 0, so the first record is never
  // tested.
  for (int at = detail::NextOffset(p, std::max(start, 0)); at >= 0; at = detail::NextOffset(p, at)) {
    const uint32_t t = p.TagAt(at);
    // The head and the continuation records hold the group id at different offsets, so each tag
    // needs its own read.
    if (t == kTagTuplet && RecU16(p.At(at), kGroupRecordIdOffset) == id) return at;
    if (t == kTagTupletCont && RecU16(p.At(at), kContinuationIdOffset) == id) return at;
  }
  return -1;
}

int CStaffScanner::LastChordBefore(int offset) {
  StaffPlace p;
  if (!m_pContext || !GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return -1;
  int found = -1;
  // The record at offset itself counts, in contrast to FindLastBefore, which stops short of its
  // end.
  for (int at = 0; at >= 0 && at <= offset; at = detail::NextOffset(p, at))
    if (p.TagAt(at) == kTagChordColumn) found = at;
  return found;
}

int CStaffScanner::FindStemAt(int x, int y) {
  StaffPlace p;
  if (!m_pContext || !GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return -1;
  const Rect16 staff = p.staff->m_rcStaff;
  for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) {
    if (p.TagAt(at) != kTagStem) continue;
    const Rect16 r = p.At(at)->m_rcBounds;
    // Record bounds are relative to the staff, and all four edges count as inside: with the staff
    // at left 100 and a stem from 20 to 30, x from 120 to 130 hits.
    if (x >= staff.left + r.left && x <= staff.left + r.right && y >= staff.top + r.top && y <= staff.top + r.bottom)
      return at;
  }
  return -1;
}

// Walks one part-staff through the current part from its first page and carries the last value met
// across systems and pages. With first, the earliest signature wins and measure plays no role.
int CStaffScanner::SignatureAtMeasure(int kind, int measure, int partStaff, bool first, int fallback) {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  if (GetCursorDepth(h, m_nRow) < kDepthPart) return fallback;
  CRowPosition guard(m_pContext, m_nRow, false);
  const int part = GetPartIndex(h, m_nRow);
  measure = std::max(measure, 1);
  partStaff = std::max(partStaff, 0);
  int value = fallback;
  // The page loop ends when a page, or its first system, cannot be entered.
  for (int g = 0; EnterSystem(h, m_nRow, part, g, 0); ++g) {
    for (int s = 0; s < GetSystemCount(h, m_nRow); ++s) {
      // EnterSystem has already entered system 0, so the row must leave its system before entering
      // the next one by index.
      LeaveSystem(h, m_nRow);
      if (!GoToSystem(h, m_nRow, s)) continue;
      const int staff = FindStaffByNumber(h, m_nRow, partStaff);
      StaffPlace p;
      // A system that does not show this part-staff is skipped and the value found so far stays in
      // force.
      if (staff < 0 || !GoToStaff(h, m_nRow, staff) || !GetStaffPlace(h, m_nRow, &p)) continue;
      for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) {
        const SymbolRecord* r = p.At(at);
        if (GetKindOfTag(r) == kind) {
          value = SignatureValue(r);
          if (first) return value;
        }
        // The walk stops at the first barline numbered above measure. For measure 4 it runs up to
        // barline 5, so a change in the middle of measure 4 still counts.
        if (!first && r->m_dwTag == kTagBarline && BarNumberOf(r) > measure) return value;
      }
    }
  }
  return value;
}

int CStaffScanner::GetKeyAtMeasure(int measure, int partStaff) {
  return SignatureAtMeasure(SK_KEY_SIG, measure, partStaff, false, kDefaultKey);
}
int CStaffScanner::GetClefAtMeasure(int measure, int partStaff) {
  return SignatureAtMeasure(SK_CLEF, measure, partStaff, false, kDefaultClef);
}
int CStaffScanner::GetFirstKey(int partStaff) {
  return SignatureAtMeasure(SK_KEY_SIG, 1, partStaff, true, kDefaultKey);
}
int CStaffScanner::GetFirstClef(int partStaff) { return SignatureAtMeasure(SK_CLEF, 1, partStaff, true, kDefaultClef); }

int CStaffScanner::GetInitialTimeSignature() {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  if (GetCursorDepth(h, m_nRow) < kDepthPart) return kDefaultTimeSignature;
  CRowPosition guard(m_pContext, m_nRow, false);
  StaffPlace p;
  if (!EnterSystem(h, m_nRow, GetPartIndex(h, m_nRow), 0, 0) || !GoToStaff(h, m_nRow, 0) ||
      !GetStaffPlace(h, m_nRow, &p))
    return kDefaultTimeSignature;
  // A time signature counts as initial just when it comes before the first stem and before any
  // barline numbered other than 1; after either, the default is returned.
  for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) {
    const SymbolRecord* r = p.At(at);
    if (GetKindOfTag(r) == SK_TIME_SIG) return SignatureValue(r);
    if (r->m_dwTag == kTagStem) return kDefaultTimeSignature;
    if (r->m_dwTag == kTagBarline && BarNumberOf(r) != 1) return kDefaultTimeSignature;
  }
  return kDefaultTimeSignature;
}

// Sums the staves of each system, so a staff shown in several systems counts once per system:
// three systems of two staves give 6. A negative part means the row's own part.
int CStaffScanner::CountPartStaves(int part) {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  if (!h) return -1;
  CRowPosition guard(m_pContext, m_nRow, false);
  // The part index must be read before the row goes back to the header.
  if (part < 0) part = GetPartIndex(h, m_nRow);
  LeaveToHeader(h, m_nRow);
  if (part < 0 || !GoToPart(h, m_nRow, part)) return -1;
  int staves = 0;
  for (int g = 0; g < GetPageCount(h, m_nRow); ++g) {
    LeavePage(h, m_nRow);
    if (!GoToPage(h, m_nRow, g)) continue;
    for (int s = 0; s < GetSystemCount(h, m_nRow); ++s) {
      LeaveSystem(h, m_nRow);
      if (GoToSystem(h, m_nRow, s)) staves += std::max(GetStaffCount(h, m_nRow), 0);
    }
  }
  return staves;
}

int CStaffScanner::CountScoreStaves() {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  int staves = 0;
  // A part that cannot be entered reports -1, which is raised to 0 so that it does not lower the
  // sum.
  for (int p = 0; h && p < GetPartCount(h); ++p) staves += std::max(CountPartStaves(p), 0);
  return staves;
}

// ---- CMeasureLocator -----------------------------------------------------------------------------

CMeasureLocator::CMeasureLocator(CStoreContext* context, int row) : m_pContext(context), m_nRow(row) {
  ScoreHeader* h = context ? context->GetScore() : nullptr;
  // A row that is not inside a part, page or system starts at index 0 of that level.
  m_nPart = std::max(GetPartIndex(h, row), 0);
  m_nPage = std::max(GetPageIndex(h, row), 0);
  m_nSystem = std::max(GetSystemIndex(h, row), 0);
  FirstBar(-1, -1, -1);
}

// A negative index leaves the remembered one alone, which lets the methods pass -1 for levels they
// do not change.
void CMeasureLocator::Keep(int part, int page, int system) {
  if (part >= 0) m_nPart = part;
  if (page >= 0) m_nPage = page;
  if (system >= 0) m_nSystem = system;
}

// Moves the row to the first staff of the remembered system and leaves it there, so callers hold
// the guard. The return value is the bar number already stored, not one read from the new system.
int CMeasureLocator::GoTo() {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  m_nPart = std::max(m_nPart, 0);
  m_nPage = std::max(m_nPage, 0);
  m_nSystem = std::max(m_nSystem, 0);
  if (h && EnterSystem(h, m_nRow, m_nPart, m_nPage, m_nSystem)) GoToStaff(h, m_nRow, 0);
  return m_nBar;
}

// Reads the staff on which GoTo has put the row; -1 when it holds no barline or the row is not on
// a staff.
int CMeasureLocator::SystemBar(bool last) {
  StaffPlace p;
  if (!m_pContext || !GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return -1;
  int bar = -1;
  for (int at = 0; at >= 0; at = detail::NextOffset(p, at))
    if (p.TagAt(at) == kTagBarline) {
      bar = BarNumberOf(p.At(at));
      if (!last) break;
    }
  return bar;
}

int CMeasureLocator::FirstBar(int part, int page, int system) {
  CRowPosition guard(m_pContext, m_nRow, false);
  Keep(part, page, system);
  GoTo();
  return m_nBar = SystemBar(false);
}

int CMeasureLocator::LastBar(int part, int page, int system) {
  CRowPosition guard(m_pContext, m_nRow, false);
  Keep(part, page, system);
  GoTo();
  return m_nBar = SystemBar(true);
}

// The systems are counted in an inner block, so this guard has ended before LastBar sets up its
// own. Success leaves the last system remembered.
int CMeasureLocator::LastBarOfPage(int part, int page) {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  Keep(part, page, -1);
  int systems = 0;
  {
    CRowPosition guard(m_pContext, m_nRow, false);
    LeaveToHeader(h, m_nRow);
    if (GoToPart(h, m_nRow, m_nPart) && GoToPage(h, m_nRow, m_nPage)) systems = GetSystemCount(h, m_nRow);
  }
  return systems > 0 ? LastBar(-1, -1, systems - 1) : -1;
}

// With three pages and four systems on the last, the remembered page becomes 2 and the system 3,
// which LastMeasureOfPart relies on when it calls GoTo.
int CMeasureLocator::GoToPartEnd(int part) {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  Keep(part, -1, -1);
  int pages = 0;
  {
    CRowPosition guard(m_pContext, m_nRow, false);
    LeaveToHeader(h, m_nRow);
    if (GoToPart(h, m_nRow, m_nPart)) pages = GetPageCount(h, m_nRow);
  }
  return pages > 0 ? LastBarOfPage(-1, pages - 1) : -1;
}

int CMeasureLocator::LastMeasureOfPart(int part) {
  const int bar = GoToPartEnd(part);
  if (bar < 0) return bar;
  // The last barline numbers the measure that would follow it: when nothing but signatures
  // comes after it, there is no such measure.
  CRowPosition guard(m_pContext, m_nRow, false);
  // Returns to the system that GoToPartEnd left remembered, since the row itself was only moved
  // under a guard.
  GoTo();
  StaffPlace p;
  if (!GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return bar;
  bool closed = false;
  for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) {
    const uint32_t tag = p.TagAt(at);
    if (tag == kTagBarline)
      closed = true;
    else if (IsColumnTag(tag))
      closed = false;
  }
  // With 9 as the last barline the result is 8 if nothing follows it and 9 if a column does. A
  // lone barline 1 still gives 1. m_nBar keeps the barline's number, not the reduced result.
  return closed ? std::max(bar - 1, 1) : bar;
}

// Searches pages and systems backwards for the last system showing partStaff. The number then
// comes from that system's first staff, because LastBar reads staff 0. No such system gives 0, not
// -1.
int CMeasureLocator::LastBarOfPartStaff(int partStaff, int part) {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  Keep(part, -1, -1);
  int page = -1, system = -1;
  {
    CRowPosition guard(m_pContext, m_nRow, false);
    LeaveToHeader(h, m_nRow);
    if (!GoToPart(h, m_nRow, m_nPart)) return 0;
    for (int g = GetPageCount(h, m_nRow) - 1; g >= 0 && page < 0; --g) {
      LeavePage(h, m_nRow);
      if (!GoToPage(h, m_nRow, g)) continue;
      for (int s = GetSystemCount(h, m_nRow) - 1; s >= 0 && page < 0; --s) {
        LeaveSystem(h, m_nRow);
        if (GoToSystem(h, m_nRow, s) && FindStaffByNumber(h, m_nRow, partStaff) >= 0) page = g, system = s;
      }
    }
  }
  return page < 0 ? 0 : LastBar(-1, page, system);
}

// Searches forward from the remembered system, so measures before it are not looked for. The hit
// is the first barline at or above measure and its own number is returned: asked for 5 where
// barlines 4 and 8 follow each other, it gives 8. Without a hit the stored bar does not change.
int CMeasureLocator::FindMeasure(int measure, int part, int page, int system) {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  Keep(part, page, system);
  CRowPosition guard(m_pContext, m_nRow, false);
  // The remembered system applies to the first page alone; later pages start at system 0.
  for (int g = m_nPage, s = m_nSystem; EnterSystem(h, m_nRow, m_nPart, g, 0); ++g, s = 0) {
    for (; s < GetSystemCount(h, m_nRow); ++s) {
      StaffPlace p;
      LeaveSystem(h, m_nRow);
      if (!GoToSystem(h, m_nRow, s) || !GoToStaff(h, m_nRow, 0) || !GetStaffPlace(h, m_nRow, &p)) continue;
      for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) {
        if (p.TagAt(at) != kTagBarline) continue;
        const int n = RecI16(p.At(at), kBarlineMeasureOffset);
        if (n > 0 && n >= measure) {
          m_nPage = g;
          m_nSystem = s;
          return m_nBar = n;
        }
      }
    }
  }
  return -1;
}

// ---- CMeasureSpanLocator -----------------------------------------------------------------------

int CMeasureSpanLocator::LocateMeasure(int measure, int part, int page, int system, int partStaff) {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  CRowPosition guard(m_pContext, m_nRow, false);
  Keep(part, page, system);
  m_nBar = m_nSpanFirst = m_nSpanLength = -1;
  GoTo();
  for (int g = m_nPage, s = m_nSystem; EnterSystem(h, m_nRow, m_nPart, g, 0); ++g, s = 0) {
    for (; s < GetSystemCount(h, m_nRow); ++s) {
      LeaveSystem(h, m_nRow);
      if (!GoToSystem(h, m_nRow, s)) continue;
      const int staff = FindStaffByNumber(h, m_nRow, partStaff);
      StaffPlace p;
      if (staff < 0 || !GoToStaff(h, m_nRow, staff) || !GetStaffPlace(h, m_nRow, &p)) continue;
      m_nPage = g;
      m_nSystem = s;
      m_nStaff = staff;
      m_nClosing = -1;
      m_nOpening = 0;
      // These two restart in each system, whereas the span carries over from the system before.
      bool chord = false, barlineMet = false;
      for (int at = 0; at >= 0 && m_nClosing < 0; at = detail::NextOffset(p, at)) {
        const SymbolRecord* r = p.At(at);
        if (r->m_dwTag == kTagBarline) {
          const int bar = BarNumberOf(r);
          if (measure < bar) {
            if (!barlineMet) {
              // The measure lies before this system's first barline, so its span is counted back
              // from that barline: barline 10 after a rest of 3 measures gives a first measure of
              // 7, and without a known length it gives 9.
              if (m_nSpanLength <= 0) {
                m_nSpanFirst = bar - 1;
                m_nSpanLength = 1;
              } else {
                m_nSpanFirst = bar - m_nSpanLength;
              }
            }
            m_nClosing = at;
            break;
          }
          // Each barline not above measure opens a new span of one measure; a multi-measure rest
          // after it can lengthen the span.
          m_nSpanLength = 1;
          m_nOpening = at;
          m_nSpanFirst = bar;
          chord = false;
          barlineMet = true;
        } else if (r->m_dwTag == kTagStem) {
          // A stem without notes and with the top bit set is a multi-measure rest, whose low seven
          // bits give the length: 0x84 means 4 measures.
          if (StemNoteCount(r) == 0 && (RecU8(r, kStemValueOffset) & kMultiRestBit))
            m_nSpanLength = RecU8(r, kStemValueOffset) & kMultiRestMeasures;
          chord = true;
        } else if (r->m_dwTag == kTagStaffEnd) {
          // Without a closing barline the staff end closes the measure, provided a stem followed
          // the last barline. A barline with no stem after it leaves the search to go on in the
          // next system.
          if (chord && m_nSpanFirst >= 0 && measure < m_nSpanFirst + m_nSpanLength) m_nClosing = at;
          break;
        }
      }
      if (m_nClosing >= 0) {
        // A closing barline alone proves nothing: asked for 3 in a system whose first barline is
        // 8, the span is measure 7 and the result is -1.
        if (m_nSpanFirst >= 0 && m_nSpanFirst <= measure && measure < m_nSpanFirst + m_nSpanLength)
          return m_nBar = measure;
        return -1;
      }
    }
  }
  return -1;
}

// Counts the located measure itself: span 4 to 7 at measure 6 leaves 2. A bar outside the span, as
// after a failed search, gives 1.
int CMeasureSpanLocator::MeasuresLeft() const {
  const int left = m_nSpanFirst + m_nSpanLength - m_nBar;
  return left <= 0 || left > m_nSpanLength ? 1 : left;
}

// ---- CBeamWalker -------------------------------------------------------------------------------

CBeamWalker::CBeamWalker(CStoreContext* context, int row, int start, int tupletRecord)
    : m_pContext(context), m_nRow(row), m_bTuplet(tupletRecord >= 0) {
  StaffPlace p;
  if (!context || !GetStaffPlace(context->GetScore(), row, &p)) return;
  int record = tupletRecord;
  // Without a tuplet record the walker takes the next beam record from start. It may be a
  // continuation, so both forms are read for the group id below.
  if (!m_bTuplet) record = CStaffScanner(context, row).FindNextPrefix(start, kTagBeam);
  if (record < 0 || !GetStaffPlace(context->GetScore(), row, &p)) return;
  const uint32_t t = p.TagAt(record);
  if (t == kTagBeam || t == kTagTuplet)
    m_nGroupId = RecU16(p.At(record), kGroupRecordIdOffset);
  else if (t == kTagBeamCont || t == kTagTupletCont)
    m_nGroupId = RecU16(p.At(record), kContinuationIdOffset);
}

// The group id survives, so First can start the same group over.
void CBeamWalker::Clear() { m_nColumn = m_nStem = m_nRecord = m_nFirstPosition = m_nLastPosition = -1; }

// Tracks the latest column and stem until it meets the group's record, so the stem must come
// before that record and its notes after it. The result is the stem's offset, which can be -1 even
// though a record was found.
int CBeamWalker::Walk(int from, bool continuation) {
  StaffPlace p;
  if (!m_pContext || !GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return -1;
  const uint32_t head = m_bTuplet ? kTagTuplet : kTagBeam;
  const uint32_t cont = m_bTuplet ? kTagTupletCont : kTagBeamCont;
  for (int at = from; at >= 0; at = detail::NextOffset(p, at)) {
    const uint32_t t = p.TagAt(at);
    if (IsColumnTag(t)) {
      m_nColumn = at;
      // A new column drops the previous stem, so a group record is never paired with a stem of an
      // earlier column.
      m_nStem = m_nRecord = m_nFirstPosition = m_nLastPosition = -1;
    } else if (t == kTagStem) {
      m_nStem = at;
    } else if ((!continuation && t == head && RecU16(p.At(at), kGroupRecordIdOffset) == m_nGroupId) ||
               (continuation && t == cont && RecU16(p.At(at), kContinuationIdOffset) == m_nGroupId)) {
      m_nRecord = at;
      // The stem's note count bounds the scan, which keeps the notes of the next stem out of the
      // first and last positions. A stem without notes leaves both at -1.
      const int notes = m_nStem >= 0 ? StemNoteCount(p.At(m_nStem)) : 0;
      int seen = 0;
      for (int n = detail::NextOffset(p, at); n >= 0 && seen < notes; n = detail::NextOffset(p, n)) {
        if (p.TagAt(n) != kTagNote) continue;
        if (++seen == 1) m_nFirstPosition = RecU8(p.At(n), kNotePositionOffset);
        m_nLastPosition = RecU8(p.At(n), kNotePositionOffset);
      }
      return m_nStem;
    }
  }
  Clear();
  return -1;
}

// Looks for the head record alone, beginning at the first column of the given kind.
int CBeamWalker::First(uint32_t columnTag) {
  StaffPlace p;
  if (!m_pContext || !GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return -1;
  int first = -1;
  for (int at = 0; at >= 0 && first < 0; at = detail::NextOffset(p, at))
    if (p.TagAt(at) == columnTag) first = at;
  return first < 0 ? -1 : Walk(first, false);
}

int CBeamWalker::Next() {
  StaffPlace p;
  if (m_nRecord < 0 || !m_pContext || !GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return -1;
  const SymbolRecord* r = p.At(m_nRecord);
  const bool isHead = p.TagAt(m_nRecord) == kTagBeam || p.TagAt(m_nRecord) == kTagTuplet;
  const int count = isHead ? RecU8(r, kGroupRecordCountOffset) : RecU8(r, kContinuationCountOffset);
  const int index = isHead ? 0 : RecU8(r, kContinuationIndexOffset);
  // The head counts as member 0 and continuations carry their own index. In a group of 4 the walk
  // ends after index 3, and Clear makes further calls return -1.
  if (index + 1 >= count) {
    Clear();
    return -1;
  }
  return Walk(detail::NextOffset(p, m_nRecord), true);
}

// Gives the distance from this staff's top to that of the neighbour on which a note of the stem is
// drawn: tops of 300 and 420 give 120 for the staff below. It is 0 when no note is drawn there or
// the staff does not exist.
int CBeamWalker::OffsetToStaff(uint8_t bit, int step) {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  StaffPlace p;
  if (m_nStem < 0 || !GetStaffPlace(h, m_nRow, &p)) return 0;
  bool drawnThere = false;
  detail::ForEachStemNote(p, m_nStem, [&](int n) {
    drawnThere = RecU8(p.At(n), kNoteSideOffset) & bit;
    return !drawnThere;
  });
  if (!drawnThere) return 0;
  const int own = p.staff->m_rcStaff.top;
  // The neighbour is visited with kWalkRow, so the walker's own row stays put, but whatever
  // position kWalkRow held is lost.
  if (m_pContext->CopyRowPosition(kWalkRow, m_nRow, kDepthStaff) != kDepthStaff || !GoToStaff(h, kWalkRow, step))
    return 0;
  return GetStaffRect(h, kWalkRow)->top - own;
}

int CBeamWalker::OffsetToStaffAbove() { return OffsetToStaff(kNoteOnStaffAbove, -1); }
int CBeamWalker::OffsetToStaffBelow() { return OffsetToStaff(kNoteOnStaffBelow, kStepNext); }

bool CBeamWalker::HasOwnStaffNote() {
  StaffPlace p;
  if (m_nStem < 0 || !m_pContext || !GetStaffPlace(m_pContext->GetScore(), m_nRow, &p)) return false;
  bool own = false;
  detail::ForEachStemNote(p, m_nStem, [&](int n) {
    // One note with neither neighbour bit is enough; a stem without notes gives false.
    own = !(RecU8(p.At(n), kNoteSideOffset) & (kNoteOnStaffAbove | kNoteOnStaffBelow));
    return !own;
  });
  return own;
}

// ---- CNoteLocator ------------------------------------------------------------------------------

CNoteLocator::CNoteLocator(CStoreContext* context, int row, int offset) : m_pContext(context), m_nRow(row) {
  FindChordColumn(offset);
}

void CNoteLocator::Reset() { m_nColumn = m_nStem = m_nVoice = m_nNote = m_nPosition = m_nBar = m_nX = m_nY = -1; }

bool CNoteLocator::InitAtPoint(CStoreContext* context, int row, int x, int y) {
  m_pContext = context;
  m_nRow = row;
  Reset();
  const int stem = CStaffScanner(context, row).FindStemAt(x, y);
  // The located note is the first hit at or after that stem, which gives the column, voice and
  // position belonging to the point.
  return stem >= 0 && FindChordColumn(stem);
}

// Hits are limited to offsets at or after from, but earlier records are still read, because
// column, stem and voice come from records ahead of the note. On failure the fields are left half
// updated, so both callers reset them.
bool CNoteLocator::Locate(int from, bool fromStart) {
  ScoreHeader* h = m_pContext ? m_pContext->GetScore() : nullptr;
  StaffPlace p;
  if (!GetStaffPlace(h, m_nRow, &p)) return false;
  CStaffGeometry g;
  // Without a zoom ratio the geometry's device values equal the logical ones, so the resulting
  // points are logical too.
  FillStaffGeometry(*m_pContext, m_nRow, &g, nullptr);
  const Rect16 staff = p.staff->m_rcStaff;
  int start = 0;
  if (fromStart) {
    while (start >= 0 && p.TagAt(start) != kTagChordColumn) start = detail::NextOffset(p, start);
  } else {
    start = detail::NextOffset(p, m_nNote >= 0 ? m_nNote : m_nStem);
  }
  for (int at = start; at >= 0; at = detail::NextOffset(p, at)) {
    const SymbolRecord* r = p.At(at);
    if (r->m_dwTag == kTagChordColumn) {
      // Reset clears the bar as well, yet the measure continues across columns, so the number is
      // saved and put back.
      const int bar = m_nBar;
      Reset();
      m_nBar = bar;
      m_nColumn = at;
    } else if (r->m_dwTag == kTagBarline) {
      m_nBar = BarNumberOf(r);
    } else if (r->m_dwTag == kTagStem) {
      m_nStem = at;
      m_nVoice = RecU8(r, kStemVoiceOffset) & 0x3F;
      // A stem whose flags byte is 0 is a hit of its own, with no note and the centre of its
      // bounds as its point: bounds 10 to 16 on a staff at left 100 give x 113.
      if (RecU8(r, kStemFlagsOffset) == 0 && at >= from) {
        m_nNote = m_nPosition = -1;
        m_nX = staff.left + (r->m_rcBounds.left + r->m_rcBounds.right) / 2;
        m_nY = staff.top + (r->m_rcBounds.top + r->m_rcBounds.bottom) / 2;
        return true;
      }
    } else if (r->m_dwTag == kTagNote && at >= from && m_nStem >= 0) {
      m_nNote = at;
      m_nPosition = RecU8(r, kNotePositionOffset);
      // The head point is relative to the staff, and its place depends on the stem as well as the
      // note.
      const Point head = CalcNoteHeadPoint(r, p.At(m_nStem), g);
      m_nX = staff.left + head.x;
      m_nY = staff.top + head.y;
      return true;
    }
  }
  return false;
}

bool CNoteLocator::FindChordColumn(int offset) {
  const bool found = Locate(offset, true);
  if (!found) Reset();
  return found;
}

bool CNoteLocator::FindNextNote() {
  if (m_nStem < 0) {
    Reset();
    return false;
  }
  // One past the current hit, so the same note is not found again. When the hit was a bare stem,
  // the search goes on from the stem. Once the end is reached, Reset makes later calls fail at
  // once.
  const int from = (m_nNote >= 0 ? m_nNote : m_nStem) + 1;
  if (Locate(from, false)) return true;
  Reset();
  return false;
}

}  // namespace vuvoze
