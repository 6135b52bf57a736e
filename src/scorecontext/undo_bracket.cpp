// The undo bracket of a score context: every change to the symbols of a score is bracketed
// by BeginUndo and EndUndo, which let the store's undo history save the extent of the
// change's scope before and after it.
//
//   scope 32   the whole score: a whole-score file before and after
//   scope 128  every staff of row 0's system
//   scope 256  row 0's system and the system after it (a tie can reach into it)
//   scope 512  row 0's staff
// Row 0 must stand on the staff (scopes 128, 256, 512) at both calls. The store's recording
// switch is set only for the duration of one snapshot call.
//
// A step whose beginning could not be recorded (undo off, no room, memory exhausted) is not
// opened, so that its end records nothing that undo would find without its beginning; a
// whole-score step whose end cannot be written is taken back the same way.

#include "scorecontext/score_context.h"

namespace vuvoze {

void CScoreContext::BeginUndo(int scope) {
  if (IsOperationPending()) return;
  m_nUndoScope = 0;  // a step left open is forgotten; what it saved stays in the history
  CScoreStore* store = m_pStore;
  GetScore();
  if (scope == kScopeScore) {
    if (RecordScoreFile(store)) m_nUndoScope = scope;
    return;
  }
  if (scope != kScopeSystem && scope != kScopeSystemPair && scope != kScopeStaff) return;
  SetUndoRecording(store, 1);
  const int begun = BeginBlockUndo(store, scope);
  SetUndoRecording(store, 0);
  if (begun) m_nUndoScope = scope;
}

void CScoreContext::EndUndo(bool commit) {
  if (IsOperationPending() || m_nUndoScope == 0) return;
  CScoreStore* store = m_pStore;
  GetScore();
  if (!commit) {
    CancelUndoEntry(store);
  } else if (m_nUndoScope == kScopeScore) {
    if (RecordScoreFile(store))
      ++m_nEditCount;
    else
      CancelUndoEntry(store);
  } else {
    ++m_nEditCount;
    SetUndoRecording(store, 1);
    if (m_nUndoScope == kScopeStaff)
      RecordStaffAfter(store);
    else
      RecordScopeCopies(store, m_nUndoScope);
    SetUndoRecording(store, 0);
  }
  m_nUndoScope = 0;
}

}  // namespace vuvoze
