// Measure numbering of a score-part.
//
// Only the first staff of each system decides the numbers; the other staves walk in step
// with it and receive them. In each sweep every staff of the system, from the first, looks
// at its current record and then steps on to its next barline (or its staff-end record);
// sweeps repeat until every staff stands on its staff-end record.
//
// What the rules give: the first measure of a part is measure 1; every system begins a new
// measure at its staff-begin record (at its first barline when it begins with one); each
// barline of the first staff begins a new measure, except a repeat-start barline directly
// after a clef, key or time signature, which carries the number of the measure in progress
// as a negative value; a multi-measure rest of k measures makes the numbering jump by k; a
// barline near the end of a system followed only by signatures carries its number as a
// negative value; when the record directly before a system's staff-end record is a barline,
// a key signature or a time signature, the count steps back by one there, so that the next
// system's first measure takes the number of the measure that was open at the staff end.

#include "store/measure_numbers.h"

#include <algorithm>
#include <cstdlib>

#include "store/record_stream.h"
#include "store/score_controller_bridge.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze {
namespace {

constexpr int kStaffEndHeights = 2;      // a barline this many staff heights from the end is at the end
constexpr int kColumnStemsOffset = 16;   // "vrte": number of stems in the low nibble
constexpr int kStemValueOffset = 16;     // "stem": value code
constexpr uint8_t kMultiRestBit = 0x80;  // on a stem without notes: a multi-measure rest
constexpr uint8_t kMultiRestMeasures = 0x7F;

bool IsSignature(uint32_t tag) { return tag == kTagClef || tag == kTagKeySig || tag == kTagTimeSig; }

// The record stream of the staff row 3 stands on, read by offsets.
struct Stream {
  StaffBlock* staff;
  uint8_t* area;

  uint32_t TagAt(int off) const { return off >= 0 && off + 4 <= staff->m_nUsed ? RecU32(area, off) : 0; }
  int LengthAt(int off) const { return RecU8(area, off + kRecordLengthOffset); }
  // The record directly before the one at `off` (walking record by record); -1 at the first.
  int Before(int off) const {
    int previous = -1;
    for (int at = 0; at < off && at < staff->m_nUsed; at += std::max(LengthAt(at), 1)) previous = at;
    return previous;
  }
  int After(int off) const { return off + std::max(LengthAt(off), 1); }
};

Stream StreamOf(ScoreHeader* h) {
  StaffBlock* sb = h->m_aRow[kWalkRow].m_pStaff;
  return {sb, sb->RecordArea()};
}

// True when the barline at `off` stands at the staff's end: less than two staff heights
// from its right edge and followed only by signatures up to the staff-end record.
bool AtStaffEnd(const Stream& s, int off) {
  const Rect16 rect = s.staff->m_rcStaff;
  const auto* barline = reinterpret_cast<const SymbolRecord*>(s.area + off);
  if (rect.Width() - barline->m_rcBounds.left >= kStaffEndHeights * rect.Height()) return false;
  for (int at = s.After(off); at <= s.staff->m_nLastRecord; at = s.After(at)) {
    const uint32_t tag = s.TagAt(at);
    if (tag == kTagStaffEnd) return true;
    if (!IsSignature(tag)) return false;
  }
  return false;
}

// The measures a multi-measure rest directly before the barline at `off` adds beyond one.
int MultiRestExtra(const Stream& s, int off) {
  const int stem = s.Before(off);
  const int column = stem >= 0 ? s.Before(stem) : -1;
  if (column < 0 || s.TagAt(stem) != kTagStem || s.TagAt(column) != kTagChordColumn) return 0;
  if ((RecU8(s.area + column, kColumnStemsOffset) & 0x0F) != 1) return 0;
  const uint8_t code = RecU8(s.area + stem, kStemValueOffset);
  return code & kMultiRestBit ? (code & kMultiRestMeasures) - 1 : 0;
}

void WriteNumber(uint8_t* barline, int16_t n) {
  SetRecI16(barline, kBarlineMeasureOffset, n);
  SetRecI16(barline, kBarlineEdgeOffset, reinterpret_cast<const SymbolRecord*>(barline)->m_rcBounds.left);
}

// The first staff stands on barline B: the count moves on and, when `write`, B's number goes
// to every staff of the system whose current record is a barline.
void NumberBarline(ScoreHeader* h, int staves, int16_t& m, bool write) {
  const Stream s = StreamOf(h);
  const int off = GetRecordOffset(h, kWalkRow);
  const int previous = s.Before(off);
  const bool opensNone =
      previous >= 0 && RepeatStartAfterSignature(s.TagAt(previous), RecU8(s.area + off, kBarlineTypeOffset));
  if (!opensNone) ++m;
  m = int16_t(m + MultiRestExtra(s, off));
  const bool negative = opensNone || AtStaffEnd(s, off);
  const int16_t n = negative ? int16_t(-m) : m;
  for (int i = 0; i < staves && write; ++i) {
    GoToStaff(h, kWalkRow, i);
    SymbolRecord* r = GetCurrentRecord(h, kWalkRow);
    if (r && r->m_dwTag == kTagBarline) WriteNumber(r->Bytes(), n);
  }
  GoToStaff(h, kWalkRow, 0);
  m = int16_t(std::abs(m));
}

// One staff steps to its next barline (which takes m when `write`) or its staff-end record;
// true when it stands on the staff-end record afterwards.
bool StepToBarline(ScoreHeader* h, int16_t m, bool write) {
  for (SymbolRecord* r = NextTopRecord(h, kWalkRow); r; r = NextTopRecord(h, kWalkRow)) {
    if (r->m_dwTag == kTagBarline) {
      if (write) SetRecI16(r, kBarlineMeasureOffset, m);
      return false;
    }
    if (r->m_dwTag == kTagStaffEnd) return true;
  }
  return true;  // no record follows: a damaged stream ends here as well
}

// Counts the measures of row 3's system on from m; with `write` its barlines take their numbers.
void NumberSystem(ScoreHeader* h, int staves, int16_t& m, bool write) {
  for (int i = 0; i < staves; ++i)
    if (GoToStaff(h, kWalkRow, i)) FirstRecord(h, kWalkRow);
  for (bool allAtEnd = false; !allAtEnd;) {
    allAtEnd = true;
    for (int i = 0; i < staves; ++i) {
      if (!GoToStaff(h, kWalkRow, i)) continue;
      if (i == 0) {
        const Stream s = StreamOf(h);
        const int off = GetRecordOffset(h, kWalkRow);
        const uint32_t tag = s.TagAt(off);
        if (tag == kTagStaffBegin && s.TagAt(s.After(off)) != kTagBarline) ++m;
        if (tag == kTagBarline) NumberBarline(h, staves, m, write);
      }
      const bool atEnd = StepToBarline(h, m, write);
      if (!atEnd) allAtEnd = false;
      if (i == 0 && atEnd) {
        const Stream s = StreamOf(h);
        const uint32_t before = s.TagAt(s.Before(s.staff->m_nLastRecord));
        if (before == kTagKeySig || before == kTagTimeSig || before == kTagBarline) --m;
      }
    }
  }
}

}  // namespace

bool RepeatStartAfterSignature(uint32_t previousTag, uint8_t type) {
  return IsSignature(previousTag) && (type == kBarlineRepeatStartA || type == kBarlineRepeatStartB);
}

namespace {

// Walks the systems of the part from its first, counting their measures: the systems up to
// system `system` of page `page` are counted as they stand. With `numberLater` every system
// after it is numbered (all of them for page -1); without, the walk ends after it, and the count
// there is returned. Numbering returns the count after the part's last system. -1 when row 3
// cannot enter the part or, counting only, the named system is not found.
int WalkPartMeasures(ScoreHeader* h, int part, int page, int system, bool numberLater) {
  if (!h) return -1;
  LeaveToHeader(h, kWalkRow);
  if (!GoToPart(h, kWalkRow, part) || !GoToPage(h, kWalkRow, 0) || !GoToSystem(h, kWalkRow, 0)) return -1;
  int16_t m = 0;
  bool write = page < 0;
  for (bool pages = true; pages;) {
    for (bool systems = true; systems;) {
      const int staves = GetStaffCount(h, kWalkRow);
      if (staves <= 0) break;
      NumberSystem(h, staves, m, write);
      if (!write && GetPageIndex(h, kWalkRow) == page && GetSystemIndex(h, kWalkRow) == system) {
        if (!numberLater) return m;
        write = true;
      }
      LeaveStaff(h, kWalkRow);
      systems = GoToSystem(h, kWalkRow, kStepNext) != 0;
      if (!systems) GoToStaff(h, kWalkRow, GetStaffCount(h, kWalkRow) - 1);
    }
    pages = GoToPage(h, kWalkRow, kStepNext) && GoToSystem(h, kWalkRow, 0);
  }
  return numberLater ? m : -1;
}

}  // namespace

int RenumberMeasures(ScoreHeader* h, int part) { return RenumberMeasuresAfter(h, part, -1, -1); }

int RenumberMeasuresAfter(ScoreHeader* h, int part, int page, int system) {
  if (!h) return -1;
  ScoreControllerBridge().RenumberScoreTempoEvents(h, part, 1);
  const int walked = WalkPartMeasures(h, part, page, system, true);
  ScoreControllerBridge().RenumberScoreTempoEvents(h, part, 0);
  return walked < 0 ? -1 : 1;
}

int CountMeasuresThrough(ScoreHeader* h, int part, int page, int system) {
  return WalkPartMeasures(h, part, page, system, false);
}

}  // namespace vuvoze
