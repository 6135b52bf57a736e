// Two score-wide readings: the duration of a chord as a fraction of a whole (what the error
// check adds up per voice), and whether the score's signatures disagree enough that the user
// should be offered to make them consistent after recognition.

#include <array>

#include "scorecontext/score_context.h"
#include "store/record_stream.h"
#include "store/record_walk.h"
#include "store/row_guards.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/store_limits.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr int kStemValue = 16, kStemDots = 17, kStemNotes = 18;
constexpr uint8_t kMultiRestBit = 0x80, kMultiRestCount = 0x7F;
constexpr int kKeySign = 20, kKeyCount = 21;
constexpr int kPartStaves = 36;

}  // namespace

std::pair<int32_t, int32_t> CScoreContext::GetChordDuration(int row, int stemOffset, int a, int b) {
  ScoreHeader* h = GetScore();
  StaffBlock* block = GetStaffBlock(row);
  const SymbolRecord* stem = RecordAt(block, stemOffset);
  if (!stem) return {0, 1};
  const int remembered = GetRecordOffset(h, row);
  const uint8_t code = RecU8(stem, kStemValue);
  int32_t n = 1, d = 1;
  if (code & kMultiRestBit) {
    n = a * (code & kMultiRestCount);
    d = b;
  } else if (code == 1) {
    n = 2;
  } else if (code == 2 && (RecU8(stem, kStemNotes) >> 4) == 0) {
    n = a;  // a whole rest fills its measure
    d = b;
  } else {
    d = code >= 2 ? int32_t(1) << (code - 2) : 1;
  }
  const int32_t base = n;
  for (int dot = 0; dot < (RecU8(stem, kStemDots) & 0x0F); ++dot) {
    d *= 2;
    n = base + 2 * n;
  }
  WalkRecords(block, stemOffset + stem->m_nLength, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagTuplet) {
      n *= RecU8(r, 25);
      d *= RecU8(r, 24);
      return true;
    }
    if (r->m_dwTag == kTagTupletCont) {
      n *= RecU8(r, 13);
      d *= RecU8(r, 12);
      return true;
    }
    return r->m_dwTag == kTagBeam || r->m_dwTag == kTagBeamCont;
  });
  if (remembered >= 0) SeekRecord(h, row, remembered);
  return {n, d};
}

bool CScoreContext::NeedsSignatureUnify() {
  ScoreHeader* h = GetScore();
  if (!h) return false;
  CRowPosition keep(this, kWalkRow, true);
  const int row = kWalkRow;
  // Every system of every page of every score-part, in order; f on each.
  auto forEachSystem = [&](int part, const auto& f) {
    LeaveToHeader(h, row);
    if (!GoToPart(h, row, part)) return false;
    for (int pg = 0; pg < GetPageCount(h, row); ++pg) {
      LeavePage(h, row);
      if (!GoToPage(h, row, pg)) continue;
      for (int s = 0; s < GetSystemCount(h, row); ++s) {
        LeaveSystem(h, row);
        if (GoToSystem(h, row, s) && f()) return true;
      }
    }
    return false;
  };

  // Time signatures, on the topmost staff of every system: a second one, or one after the
  // second barline of a score without one before, asks for unifying.
  int t = 0, n = 0;
  for (int p = 0; p < GetPartCount(h); ++p) {
    const bool found = forEachSystem(p, [&] {
      if (!GoToStaff(row, 0)) return false;
      bool stop = false;
      WalkRecords(GetStaffBlock(row), 0, [&](int, SymbolRecord* r) {
        if (r->m_dwTag == kTagTimeSig && ++t > 1) stop = true;
        if (r->m_dwTag == kTagBarline && ++n > 1 && t == 0) t = 1;
        return !stop;
      });
      return stop;
    });
    if (found) return true;
  }

  // Key signatures, per part-staff of each score-part: a key that differs from the one in
  // force before the second barline of a staff, or a staff without one where a key with
  // accidentals is in force.
  for (int p = 0; p < GetPartCount(h); ++p) {
    std::array<int, kPartStaves> count{}, sign{};
    std::array<bool, kPartStaves> first;
    first.fill(true);
    const bool found = forEachSystem(p, [&] {
      for (int st = 0; st < vuvoze::GetStaffCount(h, row); ++st) {
        const int ps = GetStaffPart(row, st);
        if (!GoToStaff(row, st) || ps < 0 || ps >= kPartStaves) continue;
        int barlines = 0;
        bool hasKey = false, differs = false;
        WalkRecords(GetStaffBlock(row), 0, [&](int, SymbolRecord* r) {
          if (r->m_dwTag == kTagBarline) ++barlines;
          if (r->m_dwTag != kTagKeySig) return true;
          hasKey = true;
          const int s = RecU8(r, kKeySign), c = RecU8(r, kKeyCount);
          if (barlines > 1 || (first[size_t(ps)] && sign[size_t(ps)] == 0 && count[size_t(ps)] == 0)) {
            sign[size_t(ps)] = s;
            count[size_t(ps)] = c;
          } else if (s != sign[size_t(ps)] || c != count[size_t(ps)]) {
            differs = true;
          }
          return !differs;
        });
        if (differs || (!hasKey && count[size_t(ps)] != 0)) return true;
        first[size_t(ps)] = false;
      }
      return false;
    });
    if (found) return true;
  }
  return false;
}

}  // namespace vuvoze
