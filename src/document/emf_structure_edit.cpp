// The structure-edit bracket of the score document: a work copy changed by the caller, then
// poured into a new score version, or taken back whole.

#include "document/emf_doc.h"
#include "editor/barline_layout.h"
#include "scoremidi/score_midi_api.h"
#include "store/barlines.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr int kMidiEditRow = 0;
constexpr int kWholeScore = 256;
constexpr int kBarlinesOfPart = 32;

}  // namespace

bool CEMFDoc::BeginStructureEdit(CScoreContext& work) {
  m_bStructureEditFailed = false;
  work.m_pHeader = nullptr;
  if (!m_pStore || !m_pEditor) return false;
  // The work copy is taken from the score as it stands: a text being typed must be in it.
  m_pEditor->CommitTextEdit();
  work.m_pHeader = CreateWorkHeader(m_pStore);
  if (!work.m_pHeader) return false;
  return BuildWorkHeader(m_pStore) && RepositionWorkRows(m_pStore);
}

void CEMFDoc::RollBackStructureEdit() {
  // The version just made goes, and with it the chance to redo it: the previous version is
  // live again, read back from its file (the shared staff blocks may have been re-placed).
  ScoreHeader* previous = m_pEditor->m_pHeader;
  if (UndoStep(m_pStore, &previous)) {
    m_pEditor->m_pHeader = previous;
    DropNewestUndoEntry(m_pStore);
  }
  m_bStructureEditFailed = true;
}

bool CEMFDoc::EndStructureEdit(CScoreContext& work, bool views, RepaginationInfo* info) {
  return FinishStructureEdit(work, views, [&] { return m_pEditor->Repaginate(work, info); });
}

bool CEMFDoc::EndStructureEditAsLaidOut(CScoreContext& work, bool views) {
  return FinishStructureEdit(work, views,
                             [&] { return CopyAllParts(m_pStore, m_pEditor->GetScore(), work.GetScore()) != 0; });
}

bool CEMFDoc::FinishStructureEdit(CScoreContext& work, bool views, const std::function<bool()>& layOut) {
  ScoreHeader* next = CommitHeaderVersion(m_pStore);
  if (!next) {
    FreeWorkHeader(m_pStore);
    work.m_pHeader = nullptr;
    return false;
  }
  m_pEditor->m_pHeader = next;
  const bool filled = CopyWorkHeaderFields(m_pStore) != 0;
  const bool laidOut = filled && layOut();
  FreeWorkHeader(m_pStore);
  work.m_pHeader = nullptr;
  const bool placed = RepositionAfterCommit(m_pStore) != 0;
  if (!laidOut || !placed) RollBackStructureEdit();
  if (m_pEditor->m_pTempoBuffer) m_pEditor->m_pTempoBuffer->AttachScore(m_pEditor.get(), true);
  m_pEditor->m_Panes.RebuildPanes();
  SetModifiedFlag(true);
  // The views keep the place they show: a structure edit moves systems and pages, not what
  // the user was looking at.
  if (views) UpdateAllViews(nullptr, kHintStructureEdited);
  return filled && placed;
}

void CEMFDoc::OnFormatScore() {
  if (!m_pStore || !m_pEditor) return;
  CScoreContext work(m_pStore, nullptr);
  if (!BeginStructureEdit(work)) return;
  work.ClearScannedLayout(kEditRow);
  EndStructureEdit(work, true, nullptr);
  ScoreMidi().RebuildScoreMidi(m_pEditor->m_pHeader, kMidiEditRow, kWholeScore);
}

bool CEMFDoc::RepaginateQuietly() {
  if (!m_pStore || !m_pEditor) return false;
  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) EndStructureEdit(work, false, nullptr);
  // The measures of the re-poured part are numbered again and its barlines laid out for the
  // new staff widths and gaps, with the sequence held still; then the sequence is made once
  // from the result.
  IScoreMidi& midi = ScoreMidi();
  EnableMidiSync(m_pStore, false);
  UpdateBarlines(GetEditorHeader(), kBarlinesOfPart, false);
  LayoutBarlines(*m_pEditor, kBarlinesOfPart);
  EnableMidiSync(m_pStore, true);
  midi.RebuildScoreMidi(GetEditorHeader(), kMidiEditRow, kWholeScore);
  return true;
}

bool RepaginateScore(ScoreHeader* h) {
  auto* doc = dynamic_cast<CEMFDoc*>(FindScoreDocument(h));
  return doc && doc->RepaginateQuietly();
}

}  // namespace vuvoze
