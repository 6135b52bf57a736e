// Edit > Unify Signatures: the key and time signatures (and, when asked, the clefs) of the
// score made the same over its systems, and empty measures given rests, as one undo step;
// Edit > Join Voices: neighbouring chords of offset voices joined into common columns.

#include "convert/score_midi_api.h"
#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "editor/score_passes.h"
#include "store/measure_numbers.h"
#include "store/signatures.h"
#include "store/undo_history.h"
#include "structure/score_dialogs.h"

namespace vuvoze {

bool CEMFDoc::OnUnifySignatures() {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return false;
  UnifyScoreData data;
  if (!ScoreDialogs().RunUnifyScore(data)) return false;
  UnifySignatures(data);
  return true;
}

bool CEMFDoc::OnJoinVoices() {
  if (!m_pEditor) return false;
  int distance = m_nJoinDistance;
  if (!ScoreDialogs().RunJoinVoices(distance)) return false;
  m_nJoinDistance = distance;
  m_pEditor->BeginUndo(kScopeScore);
  const int joins = JoinOffsetVoices(*m_pEditor, distance, kJoinByOverlap, m_nRecogDistance, 0);
  m_pEditor->EndUndo(joins > 0);
  if (joins > 0) SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintRepaint);
  return true;
}

void CEMFDoc::UnifySignatures(const UnifyScoreData& data) {
  ScoreHeader* h = GetEditorHeader();
  if (!h || !m_pEditor) return;
  ScoreMidi().EnableMidiSync(false);
  m_pEditor->BeginUndo(kScopeScore);
  if (data.m_bClefs) UnifyClefs(h, data.m_bClefsFromFirstMeasure);
  if (data.m_bKeyAndTime) {
    UnifyTimeSignatures(h, data.m_bKeyFromFirstSystem);
    UnifyKeySignatures(h, data.m_bKeyFromFirstSystem);
  }
  if (data.m_bEmptyRests) FillEmptyMeasures(h, true);
  ScoreMidi().EnableMidiSync(true);
  ScoreMidi().RebuildScoreMidi(h, kMidiRow, kWholeScoreProgress);
  m_pEditor->EndUndo(true);
  if (data.m_bClefs || data.m_bKeyAndTime || data.m_bEmptyRests) {
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, kHintRepaint);
  }
}

}  // namespace vuvoze
