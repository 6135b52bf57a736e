// The score-wide velocity passes of the graphical controller: every note back to the plain
// velocity, or every note's velocity drawn toward the middle of the score's range. Only the
// staves whose notes really changed are converted into the sequence again, so a second reset
// changes nothing and reports so.

#include "platform/core/ui.h"
#include "scorecontext/marking_values.h"
#include "scorecontext/score_context.h"
#include "scoremidi/score_midi_api.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

// The two velocity bytes of a note; the normalisation works on the second alone.
constexpr int kNoteVelocity1 = 13, kNoteVelocity2 = 14;
constexpr uint8_t kPlainVelocity = 85;
constexpr int kMostVelocity = 127;

// f on every note of the row-0 staff; the number of notes it changed.
int ForEveryNote(CScoreContext& c, const std::function<bool(SymbolRecord*)>& f) {
  int changed = 0;
  WalkRecords(c.GetStaffBlock(kEditRow), 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagNote && r->m_nLength > kNoteVelocity2 && f(r)) ++changed;
    return true;
  });
  return changed;
}

// Converts row 0's staff into the sequence again.
void ConvertStaff(CScoreContext& c) {
  ScoreHeader* h = c.GetScore();
  ScoreMidi().UpdateMidiForStaff(h, kEditRow, GetStaffIndex(h, kEditRow), GetSystemIndex(h, kEditRow),
                                 GetPageIndex(h, kEditRow), GetPartIndex(h, kEditRow), 0);
}

class WaitCursor {
 public:
  WaitCursor() { Ui().WaitCursor(true); }
  ~WaitCursor() { Ui().WaitCursor(false); }
};

}  // namespace

bool CScoreContext::ResetNoteVelocities() {
  WaitCursor wait;
  int total = 0;
  ForEveryScoreStaff(*this, [&] {
    const int changed = ForEveryNote(*this, [](SymbolRecord* n) {
      if (RecU8(n, kNoteVelocity1) == kPlainVelocity && RecU8(n, kNoteVelocity2) == kPlainVelocity) return false;
      SetRecU8(n, kNoteVelocity1, kPlainVelocity);
      SetRecU8(n, kNoteVelocity2, kPlainVelocity);
      return true;
    });
    if (changed > 0) ConvertStaff(*this);
    total += changed;
  });
  return total > 0;
}

bool CScoreContext::NormalizeNoteVelocities(double factor) {
  if (!(factor > 0 && factor < 1)) return false;
  WaitCursor wait;
  int lo = kMostVelocity, hi = 0;
  ForEveryScoreStaff(*this, [&] {
    ForEveryNote(*this, [&](SymbolRecord* n) {
      const int v = RecU8(n, kNoteVelocity2);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      return false;
    });
  });
  if (lo >= hi) return false;
  const int middle = (lo + hi) / 2;
  int total = 0;
  ForEveryScoreStaff(*this, [&] {
    const int changed = ForEveryNote(*this, [&](SymbolRecord* n) {
      const int a = RecU8(n, kNoteVelocity2);
      const int b = std::clamp(a + int(factor * (middle - a) + 0.5), 0, kMostVelocity);
      if (b == a) return false;
      SetRecU8(n, kNoteVelocity2, uint8_t(b));
      return true;
    });
    if (changed > 0) ConvertStaff(*this);
    total += changed;
  });
  return total > 0;
}

}  // namespace vuvoze
