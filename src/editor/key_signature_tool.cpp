// The key-signature tools: fifteen keys, from seven flats to seven sharps, entered across the
// staves of a system (a key with fewer accidentals than the one before shows the naturals
// that cancel the others), changed, deleted and moved.

#include <cstdlib>

#include "editor/barline_layout.h"
#include "editor/palette_state.h"
#include "editor/score_editor.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/signatures.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

constexpr int kSharps = 16, kFlats = 1;
constexpr int kFirstSharpKey = 16482, kLastSharpKey = 16489;  // C major, then one sharp more each
constexpr int kFirstFlatKey = 16490, kLastFlatKey = 16496;    // one flat, then one more each

bool KeyOfTool(int id, int* sign, int* count) {
  if (id >= kFirstSharpKey && id <= kLastSharpKey) {
    *sign = kSharps;
    *count = id - kFirstSharpKey;
    return true;
  }
  if (id >= kFirstFlatKey && id <= kLastFlatKey) {
    *sign = kFlats;
    *count = id - kFirstFlatKey + 1;
    return true;
  }
  return false;
}

}  // namespace

int CScoreEditor::ApplyKeySignatureTool(int toolId, Rect* rect, const CZoomRatio*) {
  int sign = 0, count = 0;
  if (!KeyOfTool(toolId, &sign, &count)) return kToolNothing;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  const Point point{rect->left, rect->top};
  if (editMode == kModeEditShape && m_nShapeItem < 0) return kToolNothing;
  BeginUndo(SignatureUndoScope(point.x, kTagKeySig));
  int result = kToolNothing;
  switch (editMode) {
    case kModeInsert: {
      const int at = InsertKeySignature(*this, point, sign, count);
      if (at < 0) break;
      // Every staff of the system got one at that place.
      if (mode & kModeHiddenSymbols) HideSystemRecordsAtX(kTagKeySig, point.x);
      result = kToolChangedSystem;
      break;
    }
    case kModeChange: {
      const int at = ChangeKeySignature(*this, point, sign, count);
      if (at < 0) break;
      if (at > 0) RelayoutSystemKeySignatures(*this, at);
      result = kToolChangedAll;
      break;
    }
    case kModeDeleteGroup:
      if (DeleteKeySignaturesAt(*this, point) >= 0) result = kToolChangedAll;
      break;
    case kModeEditShape:
      RestoreRefusedShapeMove();
      result = kToolChangedAll;
      break;
    default:
      break;
  }
  if (result != kToolNothing) SettleSystemEdit();
  EndUndo(result != kToolNothing);
  return result;
}

bool CScoreEditor::RestoreRefusedShapeMove() {
  if (m_nShapeItem < 0) return false;
  if (MoveShapeItem(nullptr)) return true;
  if (SymbolRecord* r = RecordAt(GetStaffBlock(kEditRow), m_nShapeItem)) r->m_rcBounds = m_rcShapeItem;
  return false;
}

void CScoreEditor::HideSystemRecordsAtX(uint32_t tag, int x) {
  const int staves = GetStaffCount(kEditRow);
  const ScorePos here = GetRowPosition(kEditRow);
  for (int s = 0; s < staves; ++s) {
    if (!GoToPosition((here & ~ScorePos(0xFF)) | ScorePos(s), kEditRow)) continue;
    StaffBlock* block = GetStaffBlock(kEditRow);
    if (!block) continue;
    const int staffX = x - block->m_rcStaff.left;
    // The record of the tag nearest the point on this staff.
    SymbolRecord* nearest = nullptr;
    int best = 1 << 30;
    WalkRecords(block, 0, [&](int, SymbolRecord* r) {
      if (r->m_dwTag != tag) return true;
      const int d = std::abs((r->m_rcBounds.left + r->m_rcBounds.right) / 2 - staffX);
      if (d < best) {
        best = d;
        nearest = r;
      }
      return true;
    });
    if (nearest) nearest->m_bFlags |= kRecordHidden;
  }
  GoToPosition(here, kEditRow);
}

}  // namespace vuvoze
