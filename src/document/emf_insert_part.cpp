// Edit > Score-Part > Insert Before / Insert After: a new score-part built from the New
// Document dialog in part mode, placed before or after row 0's part in one structure edit.

#include <cstring>

#include "document/blank_score.h"
#include "document/emf_doc.h"
#include "document/staff_heads.h"
#include "editor/barline_layout.h"
#include "editor/staff_start_signatures.h"
#include "scoremidi/score_midi_api.h"
#include "store/store.h"
#include "structure/new_document.h"
#include "structure/score_dialogs.h"

namespace vuvoze {
namespace {

constexpr int kMidiEditRow = 0;
constexpr int kWholeScore = 256;
constexpr int kViewRow = 1;
// Where the store inserts relative to row 0's part: just before it, or just after it.
constexpr int kBeforeCurrent = -1;
constexpr int kAfterCurrent = kStepNext;
// ApplyFirstSystemIndent's scope for row 0's part alone.
constexpr int kScopeOfPart = 32;
// Where the part whose signatures a new part takes lies from it.
constexpr int kNeighbourAfter = 1, kNeighbourBefore = -1;

}  // namespace

bool CEMFDoc::OnInsertPart(bool before) {
  if (!m_pStore || !m_pEditor || !GetEditorHeader()) return false;
  ScoreHeader* h = GetEditorHeader();
  if (GetPartIndex(h, kEditRow) < 0) return false;
  NewDocumentData d;
  InitNewDocumentData(d, false);
  d.m_strTitle.assign(h->m_szTitle, strnlen(h->m_szTitle, sizeof h->m_szTitle));
  d.m_strComposer.assign(h->m_szComposer, strnlen(h->m_szComposer, sizeof h->m_szComposer));
  if (!ScoreDialogs().RunNewDocument(d)) return false;

  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) {
    ScoreHeader* w = work.GetScore();
    bool built = work.InsertPart(before ? kBeforeCurrent : kAfterCurrent, "", "") != 0;
    if (built) {
      // Every instrument or template that found no place is the score's first: the part is
      // still made, as the user asked for it.
      ImportPartTemplates(work, d);
      PageFormat fmt = d.m_fmt;
      fmt.m_nDefined = 1;
      if (PageFormat* own = GetLevelPageFormat(w, kEditRow)) *own = fmt;
      built = InsertPage(m_pStore, w, 0) && BuildPartFromDialog(work, d);
      ScoreMidi().InitPartVoiceSettings(w, kEditRow);
    }
    if (built) {
      EndStructureEdit(work, true, nullptr);
    } else {
      // A part the store could not make is not committed: the score stays as it was.
      FreeWorkHeader(m_pStore);
      work.m_pHeader = nullptr;
    }
    h = GetEditorHeader();
    if (built && !m_bStructureEditFailed && GoToPart(h, kEditRow, before ? kBeforeCurrent : kAfterCurrent)) {
      if (d.m_bAutoClefs) SetUpInsertedPart(d.m_nSystemType, before ? kNeighbourAfter : kNeighbourBefore);
      // Row 1 (the first view) shows the new part; row 0 goes to its first page's last staff,
      // where typing goes on.
      CopyCursorPosition(h, kEditRow, kViewRow);
      if (GoToPage(h, kEditRow, 0)) {
        while (GoToSystem(h, kEditRow, kStepNext)) {
        }
        while (GoToStaff(h, kEditRow, kStepNext)) {
        }
      }
      LayoutPageEdgeBarlines(*m_pEditor);
      if (d.m_nIndent > 0) m_pEditor->ApplyFirstSystemIndent(kScopeOfPart, d.m_nIndent - 1);
    }
  }
  // The signatures of the score are made consistent and its sequence made again in every
  // case once the dialog was confirmed.
  UnifyKeySignatures(*m_pEditor, false);
  UnifyTimeSignatures(*m_pEditor, true);
  ScoreMidi().RebuildScoreMidi(GetEditorHeader(), kMidiEditRow, kWholeScore);
  UpdateAllViews(nullptr, kHintStructureEdited);
  return true;
}

void CEMFDoc::SetUpInsertedPart(int clefTemplate, int neighbour) {
  ScoreHeader* h = GetEditorHeader();
  const int part = GetPartIndex(h, kEditRow);
  if (part < 0) return;
  ApplyToAllStaves(*m_pEditor, clefTemplate);
  // The new part's first staff takes the key and time its neighbour starts with; the
  // signatures of the score are made one afterwards.
  LeaveToHeader(h, kEditRow);
  LeaveToHeader(h, kWalkRow);
  if (GoToPart(h, kEditRow, part) && GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, 0) &&
      GoToStaff(h, kEditRow, 0) && GoToPart(h, kWalkRow, part + neighbour) && GoToPage(h, kWalkRow, 0) &&
      GoToSystem(h, kWalkRow, 0) && GoToStaff(h, kWalkRow, 0))
    CopyKeyAndTimeSignature(h, kWalkRow, h, kEditRow);
  LeaveToHeader(h, kWalkRow);
}

}  // namespace vuvoze
