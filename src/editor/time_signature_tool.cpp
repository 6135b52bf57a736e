// The time-signature tools: eight meters and a custom one entered across the staves of a
// system, changed, deleted and moved. The store realigns the measures after the signature and
// brings the sequence up to date; when the opening meter of the score-part turns into 2/4 or
// out of it, the score's tempo follows, so that a 2/4 counted in halves plays as fast as before.
// The tempo lives in the score header, which only a score version keeps for undo: an edit that
// can scale it is a whole-score step with the tempo's version inside, so that one Undo takes
// back the meter and the tempo together.

#include "editor/barline_layout.h"
#include "editor/palette_state.h"
#include "editor/score_editor.h"
#include "editor/stem_services.h"
#include "scorecontext/score_lookup.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/signatures.h"
#include "store/staff_scanners.h"
#include "store/staff_signatures.h"
#include "store/store.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

constexpr int kToolCustomTime = 16497;
constexpr int kTimeHidden = 2;  // the flags of a hidden time signature

struct TimeTool {
  int id, numerator, denominator;
};
// A numerator of 0 stands for the common-time and cut-time symbols.
constexpr TimeTool kTimeTools[] = {
    {16474, 0, 4}, {16475, 0, 2}, {16476, 2, 2}, {16477, 2, 4},
    {16478, 3, 4}, {16479, 4, 4}, {16480, 3, 8}, {16481, 6, 8},
};

// The opening meter as the scanner gives it: denominator in the high byte, numerator low.
uint16_t Meter(int numerator, int denominator) { return uint16_t(denominator << 8 | numerator); }

// Whether a staff holds a 2/4 time signature anywhere.
bool HoldsTwoFour(StaffBlock* staff) {
  bool found = false;
  if (!staff) return false;
  WalkRecords(staff, 0, [&](int, SymbolRecord* r) {
    found = r->m_dwTag == kTagTimeSig &&
            IsTwoFourTime(Meter(RecU8(r, kTimeNumeratorOffset), RecU8(r, kTimeDenominatorOffset)));
    return !found;
  });
  return found;
}

}  // namespace

static bool TimeToolMeter(int toolId, const IPaletteControl* palettes, int* numerator, int* denominator) {
  for (const TimeTool& t : kTimeTools)
    if (t.id == toolId) {
      *numerator = t.numerator;
      *denominator = t.denominator;
      return true;
    }
  if (toolId != kToolCustomTime) return false;
  *numerator = 4;
  *denominator = 4;
  if (palettes) palettes->GetCustomTimeSignature(numerator, denominator);
  return *denominator > 0;
}

static int ScaledTempoForMeter(int tempo, uint16_t before, uint16_t after) {
  if (IsTwoFourTime(before) && !IsTwoFourTime(after)) return 2 * tempo;
  if (IsTwoFourTime(after) && !IsTwoFourTime(before)) return tempo / 2;
  return tempo;
}

int CScoreEditor::ApplyTimeSignatureTool(int toolId, Rect* rect, const CZoomRatio*) {
  int numerator = 0, denominator = 0;
  if (!TimeToolMeter(toolId, m_pPalettes, &numerator, &denominator)) return kToolNothing;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  const Point point{rect->left, rect->top};
  ScoreHeader* h = GetScore();
  if (editMode == kModeEditShape && m_nShapeItem < 0) return kToolNothing;
  const int before = CStaffScanner(this, kEditRow).GetInitialTimeSignature();
  // The opening meter turns into 2/4 or out of it only when it is 2/4 now, when the tool
  // writes 2/4, or when a deletion or a move lets another 2/4 of the staff open the music.
  const bool tempoMayScale =
      IsTwoFourTime(uint16_t(before)) ||
      ((editMode == kModeInsert || editMode == kModeChange) && IsTwoFourTime(Meter(numerator, denominator))) ||
      ((editMode == kModeDeleteGroup || editMode == kModeEditShape) && HoldsTwoFour(GetStaffBlock(kEditRow)));

  BeginUndo(tempoMayScale ? kScopeScore : SignatureUndoScope(point.x, kTagTimeSig));
  int result = kToolNothing;
  switch (editMode) {
    case kModeInsert: {
      const int at =
          InsertTimeSignature(*this, point, numerator, denominator, (mode & kModeHiddenSymbols) ? kTimeHidden : 0);
      const SymbolRecord* r = at >= 0 ? RecordAt(GetStaffBlock(kEditRow), at) : nullptr;
      if (r && r->m_dwTag == kTagTimeSig) result = kToolChangedAll;
      break;
    }
    case kModeChange: {
      const int at = ChangeTimeSignature(*this, point, numerator, denominator, 0);
      if (at < 0) break;
      RelayoutSystemTimeSignatures(*this, at);
      result = kToolChangedAll;
      break;
    }
    case kModeDeleteGroup:
      if (DeleteTimeSignaturesAt(h, point) >= 0) result = kToolChangedAll;
      break;
    case kModeEditShape:
      RestoreRefusedShapeMove();
      result = kToolChangedAll;
      break;
    default:
      break;
  }
  if (result != kToolNothing) {
    SettleSystemEdit();
    const int after = CStaffScanner(this, kEditRow).GetInitialTimeSignature();
    const int tempo = GetScore()->m_nTempo;
    const int scaled = after != before ? ScaledTempoForMeter(tempo, uint16_t(before), uint16_t(after)) : tempo;
    if (scaled != tempo)
      if (IScoreDocument* doc = FindScoreDocument(GetScore())) doc->ChangeScoreTempo(scaled);
  }
  EndUndo(result != kToolNothing);
  return result;
}

}  // namespace vuvoze
