/*
 * Moves one row of the score header down to each staff, cuts the staff's records into measures and
 * compares each voice's total with the time signature in force. CErrorCheckRun::Run does the
 * moving, CheckStaff takes measures from NextMeasure, and CheckMeasure sums StemDuration per
 * voice. The ErrorCheckMark is advanced during the walk, so it is both the place to resume from
 * and the record of the failing measure. After a stop it still points at that measure, and a new
 * run checks it again unless SkipErrorMeasure is called first. CountMeasureFaults makes the same
 * walk with its own mark.
 */
#include "view/error_check.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "convert/fraction.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "store/record_tags.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr int kTimeNumeratorOffset = 18, kTimeDenominatorOffset = 19;
constexpr int kBarNumberOffset = 20;
constexpr int kStemValueByte = 16, kStemDotsByte = 17, kStemVoiceByte = 19;
// Flag in the stem's value byte: when set, the low seven bits hold a count of measures instead of
// a value code.
constexpr uint8_t kMultiMeasureRest = 0x80;
constexpr int kVoices = 4;
constexpr int kWholeValue = 2;  // the value code of a whole note; a whole rest fills its measure

struct TimeSig {
  int numerator = 4;
  int denominator = 4;
};

TimeSig TimeSigOf(const uint8_t* r) {
  TimeSig t{RecU8(r, kTimeNumeratorOffset), RecU8(r, kTimeDenominatorOffset)};
  // The denominator is settled first because the numerator's default depends on it: 0/0 becomes
  // 4/4, 0/2 becomes 2/2.
  if (t.denominator == 0) t.denominator = 4;
  // A symbol time signature (common or cut time) stores no numerator.
  if (t.numerator == 0) t.numerator = t.denominator == 2 ? 2 : 4;
  return t;
}

// The records of a block as offsets, up to and with its staff-end record.
std::vector<int> Offsets(const StaffBlock* block) {
  std::vector<int> out;
  const uint8_t* area = block->RecordArea();
  for (int at = 0; at <= block->m_nLastRecord;) {
    out.push_back(at);
    const int length = area[at + kRecordLengthOffset];
    // A zero length would keep the loop on the same record for good, so it ends the list like a
    // staff end does. The offset is stored before this test, which is why the closing record is in
    // the list.
    if (length == 0 || RecU32(area, at) == kTagStaffEnd) break;
    at += length;
  }
  return out;
}

uint32_t TagAt(const StaffBlock* block, int at) { return RecU32(block->RecordArea(), at); }

// The last time signature on the row's staff, if any.
bool LastTimeSig(const StaffBlock* block, TimeSig* ts) {
  // Later signatures overwrite earlier ones. Without any, *ts is left alone, so the caller's
  // default survives.
  bool found = false;
  for (int at : Offsets(block))
    if (TagAt(block, at) == kTagTimeSig) {
      *ts = TimeSigOf(block->RecordArea() + at);
      found = true;
    }
  return found;
}

// A measure: the records from `start` to `end` (the barline or staff end that closes it).
struct Measure {
  size_t start = 0, end = 0;  // indexes into the offsets
};

// The measure that begins at offsets[from]; false at the staff end. A barline that comes
// before anything else of the staff opens the first measure instead of closing one.
bool NextMeasure(const StaffBlock* block, const std::vector<int>& offsets, size_t from, TimeSig* ts, Measure* m) {
  if (from >= offsets.size() || TagAt(block, offsets[from]) == kTagStaffEnd) return false;
  m->start = from;
  // False only for a walk from offset 0. A later measure starts at the barline that closed the one
  // before, so the next barline has to close it.
  bool passed = offsets[from] != 0;
  for (size_t i = from + 1; i < offsets.size(); ++i) {
    const uint32_t tag = TagAt(block, offsets[i]);
    if (tag == kTagStaffEnd) {
      m->end = i;
      return true;
    }
    // Written to the caller's ts at once, so a change inside a measure counts for that whole
    // measure and is carried on to the following ones.
    if (tag == kTagTimeSig) {
      *ts = TimeSigOf(block->RecordArea() + offsets[i]);
    } else if (tag == kTagBarline) {
      if (!passed) {
        m->start = i;
        passed = true;
        continue;
      }
      // The closing barline is not part of this measure, but the next one starts on it: CheckStaff
      // passes end back as from.
      m->end = i;
      return true;
    } else if (tag == kTagClef || tag == kTagStem) {
      passed = true;
    }
  }
  m->end = offsets.size() - 1;
  return true;
}

// Zero stands for "no number", which Report relies on; the sign of a stored number is dropped.
int BarNumberAt(const StaffBlock* block, int at) {
  return TagAt(block, at) == kTagBarline ? std::abs(RecI16(block->RecordArea() + at, kBarNumberOffset)) : 0;
}

// Voices are counted from 0 inside and from 1 in the text: {0, 2} gives "1, 3".
std::string VoiceList(const std::vector<int>& voices) {
  std::string out;
  for (int v : voices) out += (out.empty() ? "" : ", ") + std::to_string(v + 1);
  return out;
}

// One pass over the score. m_mark is a reference, so progress goes straight into the context's
// mark or the caller's, which must outlive the run. With m_counts set, a failing measure is
// counted and the walk goes on.
class CErrorCheckRun {
 public:
  CErrorCheckRun(CScoreContext& context, ErrorCheckReport* report)
      : m_context(context), m_h(context.GetScore()), m_mark(context.m_ErrorMark), m_report(report) {}
  // A run that counts every failing measure instead of stopping at the first, from a position
  // of its own.
  CErrorCheckRun(CScoreContext& context, ErrorCheckMark& from, MeasureFaultCounts* counts)
      : m_context(context), m_h(context.GetScore()), m_mark(from), m_report(nullptr), m_counts(counts) {}

  ErrorCheckResult Run() {
    const int parts = GetPartCount(m_h);
    if (m_mark.m_nPart >= parts) return ErrorCheckResult::kFinished;
    TimeSig ts = StartTimeSig();
    // Each loop starts at the mark's index, and its step resets the index one level down, also
    // after a continue. So only the first pass resumes midway: from page 2, system 1, the walk
    // goes on to page 3, system 0.
    for (int p = m_mark.m_nPart; p < parts; ++p, m_mark.m_nPage = 0) {
      m_mark.m_nPart = p;
      if (!Enter(p, -1, -1, -1)) continue;
      const int pages = GetPageCount(m_h, kWalkRow);
      for (int g = m_mark.m_nPage; g < pages; ++g, m_mark.m_nSystem = 0) {
        m_mark.m_nPage = g;
        if (!Enter(p, g, -1, -1)) continue;
        const int systems = GetSystemCount(m_h, kWalkRow);
        for (int y = m_mark.m_nSystem; y < systems; ++y, m_mark.m_nStaff = 0) {
          m_mark.m_nSystem = y;
          if (!Enter(p, g, y, -1)) continue;
          const int staves = GetStaffCount(m_h, kWalkRow);
          // The staves of a system sound together, so each starts from the same signature. If
          // staff 0 changes from 3/4 to 4/4, staff 1 still begins in 3/4, and the last staff
          // checked hands its signature to the next system.
          const TimeSig atSystemStart = ts;
          for (int t = m_mark.m_nStaff; t < staves; ++t, m_mark.m_nMeasure = 1) {
            m_mark.m_nStaff = t;
            if (!Enter(p, g, y, t)) continue;
            TimeSig staffTs = atSystemStart;
            if (!CheckStaff(&staffTs)) return ErrorCheckResult::kStopped;
            ts = staffTs;
          }
        }
      }
    }
    LeaveToHeader(m_h, kWalkRow);
    return ErrorCheckResult::kFinished;
  }

 private:
  // Goes down from the header each time, so it does not depend on where the row stood. An index of
  // -1 ends the descent above that level.
  bool Enter(int part, int page, int system, int staff) {
    if (!LeaveToHeader(m_h, kWalkRow) || !GoToPart(m_h, kWalkRow, part)) return false;
    if (page >= 0 && !GoToPage(m_h, kWalkRow, page)) return false;
    if (system >= 0 && !GoToSystem(m_h, kWalkRow, system)) return false;
    return staff < 0 || GoToStaff(m_h, kWalkRow, staff);
  }

  // The time signature in force where the check starts: the last one on the first staff of
  // the nearest earlier system of the part that has one; 4/4 without.
  TimeSig StartTimeSig() {
    TimeSig ts;
    for (int g = m_mark.m_nPage; g >= 0; --g) {
      if (!Enter(m_mark.m_nPart, g, -1, -1)) continue;
      const int systems = GetSystemCount(m_h, kWalkRow);
      // On the mark's own page only systems before the mark are searched, on earlier pages all of
      // them from the last up. With the mark at system 2 the order is 1, 0, then the previous
      // page's last system.
      for (int y = g == m_mark.m_nPage ? std::min(m_mark.m_nSystem, systems) - 1 : systems - 1; y >= 0; --y)
        if (Enter(m_mark.m_nPart, g, y, 0) && LastTimeSig(m_h->m_aRow[kWalkRow].m_pStaff, &ts)) return ts;
    }
    return ts;
  }

  // False when a measure of the row's staff fails (the report and the mark are filled).
  bool CheckStaff(TimeSig* ts) {
    const StaffBlock* block = m_h->m_aRow[kWalkRow].m_pStaff;
    if (!block) return true;
    const std::vector<int> offsets = Offsets(block);
    Measure m;
    for (int index = 1; NextMeasure(block, offsets, index == 1 ? 0 : m.end, ts, &m); ++index) {
      // Skipped measures still go through NextMeasure, so signature changes in them reach ts
      // before the first measure that is checked.
      if (index < m_mark.m_nMeasure) continue;
      m_mark.m_nMeasure = index;
      if (!CheckMeasure(block, offsets, m, *ts)) return false;
    }
    return true;
  }

  bool CheckMeasure(const StaffBlock* block, const std::vector<int>& offsets, const Measure& m, const TimeSig& ts) {
    Fraction sums[kVoices];
    bool grace = false;
    for (size_t i = m.start; i < m.end; ++i) {
      const int at = offsets[i];
      const uint32_t tag = TagAt(block, at);
      // Stems after a grace column take no time from the measure until a chord column comes.
      if (tag == kTagChordColumn) grace = false;
      if (tag == kTagGraceColumn) grace = true;
      if (tag != kTagStem) continue;
      const uint8_t* stem = block->RecordArea() + at;
      // A multiple-measure rest passes the measure at once, whatever the other voices hold.
      if (RecU8(stem, kStemValueByte) & kMultiMeasureRest) return true;
      if (grace) continue;
      const int voice = RecU8(stem, kStemVoiceByte) & 0x3F;
      if (voice >= kVoices) continue;
      const Fraction d = StemDuration(block, at, ts.numerator, ts.denominator);
      sums[voice].Add(d.m_nNumerator, d.m_nDenominator);
    }
    std::vector<int> exceeding, incomplete;
    for (int v = 0; v < kVoices; ++v) {
      // A voice that adds up to nothing is taken as unused, not as incomplete.
      if (sums[v].m_nNumerator == 0) continue;
      if (sums[v].IsGreaterThan(ts.numerator, uint32_t(ts.denominator))) exceeding.push_back(v);
      if (sums[v].IsLessThan(ts.numerator, uint32_t(ts.denominator))) incomplete.push_back(v);
    }
    if (exceeding.empty() && incomplete.empty()) return true;
    // A measure is counted once, as overfull if any voice is too long. Returning true keeps the
    // walk going.
    if (m_counts) {
      ++(exceeding.empty() ? m_counts->shortMeasures : m_counts->overfull);
      return true;
    }
    // Voices that are too long hide those that are too short: in 4/4, with 5/4 in voice 1 and 2/4
    // in voice 2, only voice 1 is reported.
    Report(block, offsets, m, exceeding.empty() ? incomplete : exceeding, !exceeding.empty());
    return false;
  }

  void Report(const StaffBlock* block, const std::vector<int>& offsets, const Measure& m,
              const std::vector<int>& voices, bool exceed) {
    // The opening barline carries the measure's number. Without one, the closing barline's number
    // less one is used: closed by barline 2, the measure is number 1.
    int number = BarNumberAt(block, offsets[m.start]);
    if (number == 0 && BarNumberAt(block, offsets[m.end]) > 0) number = BarNumberAt(block, offsets[m.end]) - 1;
    if (m_report) {
      m_report->part = m_mark.m_nPart + 1;
      m_report->staff = m_mark.m_nStaff + 1;
      m_report->measure = number ? m_context.ToDisplayMeasure(number) : 0;
      m_report->voices = VoiceList(voices);
      m_report->messageId = exceed ? kStrVoicesExceed : kStrIncompleteMeasure;
    }
    const Rect16 staff = block->m_rcStaff;
    auto edge = [&](int at) {
      const SymbolRecord* r = reinterpret_cast<const SymbolRecord*>(block->RecordArea() + at);
      return staff.left + r->m_nAnchorOffset + r->m_rcBounds.left;
    };
    Rect area{staff.left, staff.top, staff.right, staff.bottom}, band;
    m_context.GetStaffBand(kWalkRow, &area, &band);
    // Record positions are relative to the staff's left edge, and clamping keeps the highlight
    // within the area.
    m_mark.m_rcMeasure = {std::clamp(edge(offsets[m.start]), area.left, area.right), area.top,
                          std::clamp(edge(offsets[m.end]), area.left, area.right), area.bottom};
    m_mark.m_nCleared = 0;
    m_mark.m_bShown = 1;
    // The block was taken from this row, so the row goes back to the header only after its last
    // use.
    LeaveToHeader(m_h, kWalkRow);
  }

  CScoreContext& m_context;
  ScoreHeader* m_h;
  ErrorCheckMark& m_mark;
  ErrorCheckReport* m_report;
  MeasureFaultCounts* m_counts = nullptr;
};

}  // namespace

Fraction StemDuration(const StaffBlock* block, int offset, int numerator, int denominator) {
  Fraction f;
  const uint8_t* area = block->RecordArea();
  const uint8_t value = RecU8(area + offset, kStemValueByte);
  const uint32_t den = uint32_t(std::max(1, denominator));
  if (value & kMultiMeasureRest) {
    // For example, 0x83 in 3/4 is three measures, 9/4.
    f.m_nNumerator = (value & 0x7F) * numerator;
    f.m_nDenominator = den;
    return f;
  }
  const bool rest = (RecU8(area + offset, kStemNotesOffset) >> 4) == 0;
  const int code = value & 0x0F;
  // In 3/4 this rest lasts 3/4, not 1/1; its dots and tuplets are not looked at.
  if (rest && code == kWholeValue) {
    f.m_nNumerator = numerator;
    f.m_nDenominator = den;
    return f;
  }
  if (code < 1) return f;
  // 2/1 for code 1, 1/2^(k-2) from code 2 on; each dot adds half the amount added before.
  uint32_t unit = code == 1 ? 1 : 1u << std::min(code - 2, 20);
  int32_t whole = code == 1 ? 2 : 1;
  // With at most 8 dots and a code of at most 15, the denominator is shifted by 13 + 8 = 21 bits
  // at most and fits 32.
  const int dots = std::min(RecU8(area + offset, kStemDotsByte) & 0x0F, 8);
  // Numerator and denominator are scaled up so that the smallest dot is a whole number. Code 4
  // with one dot: 2/8, then 1/8 added, makes 3/8.
  f.m_nNumerator = whole << dots;
  f.m_nDenominator = unit << dots;
  for (int i = 1; i <= dots; ++i) f.Add(whole << (dots - i), unit << dots);
  // Tuplets that follow the stem (beam records between them passed over).
  const int end = block->m_nLastRecord;
  for (int at = offset + area[offset + kRecordLengthOffset]; at < end && area[at + kRecordLengthOffset];
       at += area[at + kRecordLengthOffset]) {
    const uint32_t tag = RecU32(area, at);
    if (tag == kTagBeam || tag == kTagBeamCont) continue;
    if (tag != kTagTuplet && tag != kTagTupletCont) break;
    const int actual = RecU8(area + at, tag == kTagTuplet ? kTupletCountOffset : kTupletContCountOffset);
    const int normal = RecU8(area + at, tag == kTagTuplet ? kTupletInTimeOfOffset : kTupletContInTimeOfOffset);
    // A ratio with a zero in it is ignored, as it would wipe out the duration or the denominator.
    // An eighth in a 3:2 tuplet becomes 2/24, so three of them fill 1/4.
    if (actual > 0 && normal > 0) {
      f.m_nNumerator *= normal;
      f.m_nDenominator *= uint32_t(actual);
    }
  }
  return f;
}

ErrorCheckResult RunErrorCheck(CScoreContext& context, ErrorCheckReport* report) {
  Ui().WaitCursor(true);
  const ErrorCheckResult result = CErrorCheckRun(context, report).Run();
  Ui().WaitCursor(false);
  return result;
}

// If the failing measure was the staff's last, the index now lies past its end, and the next run
// passes that staff and goes on.
void SkipErrorMeasure(CScoreContext& context) { ++context.m_ErrorMark.m_nMeasure; }

void ResetErrorCheck(CScoreContext& context) { context.m_ErrorMark.Clear(); }

MeasureFaultCounts CountMeasureFaults(CScoreContext& context) {
  MeasureFaultCounts counts;
  ErrorCheckMark from;
  // The result can be dropped, since a counting run does not stop at a failing measure.
  CErrorCheckRun(context, from, &counts).Run();
  return counts;
}

}  // namespace vuvoze
