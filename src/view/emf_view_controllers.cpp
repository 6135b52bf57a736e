// The graphical controllers over the staves of the score pane. In filled and line view every
// paint places a pane window on each staff it draws (the context's pane manager keeps them,
// the program makes them); a stroke in a velocity pane writes the notes of its staff as one
// undo step, and a stroke in a tempo pane the score's tempo curve as a score version.

#include <QTimer>

#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "scorecontext/score_context.h"
#include "scorecontext/score_controllers.h"
#include "scorecontext/tempo_buffer.h"
#include "scoremidi/score_midi_api.h"
#include "store/program_options.h"
#include "store/undo_history.h"
#include "view/emf_view.h"
#include "view/view_environment.h"

namespace vuvoze {
namespace {

constexpr uint32_t kKeyRowBits = 0x3u << kRowKeyShift;
// The whole-score rebuild of the sequence.
constexpr int kWholeScoreMidi = 256;
// "Point of graphical controller was moved to the nearest barline or stem..." and its box.
constexpr uint32_t kStrTempoPointMoved = 123, kStrDoNotShowInformation = 124;

}  // namespace

void CEMFView::BeginControllerPaint(const QRect& rect) {
  CScoreEditor* ed = Editor();
  if (!ed) return;
  const ControllerViewSettings s = ControllerViewSettings::FromBlock(ViewSettings());
  const QRect client = ClientRect();
  // A paint of part of the view leaves the panes it does not reach where they are.
  ed->BeginViewPaint(this, &m_doc, {client.left(), client.top(), client.right() + 1, client.bottom() + 1}, s,
                     rect.contains(client));
  if (!s.IsWindowView() || !m_env.makeControllerPane) return;
  const bool lineView = s.mode == kPanesLine;
  ed->m_Panes.SetFactory([this, ed, lineView](uint32_t key, int kind, const Rect&) {
    return m_env.makeControllerPane(this, *ed, key, kind, lineView,
                                    [this](CGrCtPane& pane) { OnControllerPaneEdited(pane); });
  });
}

void CEMFView::SetControllerOrigin(const QPoint& pageTopLeft) {
  if (CScoreEditor* ed = Editor()) ed->SetDrawOrigin(pageTopLeft.x(), pageTopLeft.y());
}

void CEMFView::EndControllerPaint() {
  if (CScoreEditor* ed = Editor()) ed->EndViewPaint(0, 0);
}

void CEMFView::OnControllerPaneEdited(CGrCtPane& pane) {
  CScoreEditor* ed = Editor();
  if (!ed) return;
  ed->m_Panes.SetActive(pane.m_dwKey);
  if (pane.m_nKind == kPanesTempo) {
    // The score's tempo curve is written as a score version of its own (undo takes it back
    // whole), which rebuilds the panes: that happens once the stroke has let go of its pane.
    double x = 0;
    const bool drawn = pane.StrokePointX(&x);
    const uint32_t key = pane.m_dwKey;
    QTimer::singleShot(0, this, [this, key, drawn, x] {
      if (WriteBackTempo() && drawn) TellIfTempoPointMoved(key, x);
    });
    return;
  }
  // The edit row goes to the pane's staff, where the undo step is kept.
  ed->GoToPosition(pane.m_dwKey & ~kKeyRowBits, kEditRow);
  ed->BeginUndo(kScopeStaff);
  const bool stored = ed->StoreControllerPanes(true, nullptr, true);
  ed->EndUndo(stored);
  if (!stored) return;
  // The other views' panes of the same staff show what was stored.
  ed->InvalidateControllerPanes(kEditRow, false, ControllerViewSettings::FromBlock(ViewSettings()));
  m_doc.SetModifiedFlag(true);
  m_doc.UpdateAllViews(this, kHintRepaint);
}

bool CEMFView::WriteBackTempo() {
  CScoreEditor* ed = Editor();
  if (!ed) return false;
  // The edited tempo panes store into a work copy of the score, which becomes the next
  // score version; the editor's tempo buffer then reads the curve from it.
  CScoreContext work(m_doc.GetScoreStore(), nullptr);
  if (!m_doc.BeginStructureEdit(work)) {
    // Nothing can be stored: the panes show the score's curve again.
    ed->RefreshControllers(true);
    update();
    return false;
  }
  if (work.m_pTempoBuffer) work.m_pTempoBuffer->AttachScore(&work, true);
  const bool stored = ed->StoreControllerPanes(false, &work, true);
  m_doc.EndStructureEditAsLaidOut(work, false);
  if (!stored) return false;
  // A tempo moves the time of everything after it: the score's sequence is made again.
  ScoreMidi().RebuildScoreMidi(m_doc.GetEditorHeader(), kEditRow, kWholeScoreMidi);
  m_doc.SetModifiedFlag(true);
  m_doc.UpdateAllViews(nullptr, kHintRepaint);
  return true;
}

void CEMFView::TellIfTempoPointMoved(uint32_t key, double x) {
  CScoreEditor* ed = Editor();
  if (!ed || !(ProgramOptions().GetShowBits() & kAppShowTempoPointMoved)) return;
  // The panes come back with the stored curve as the view paints them; a point clicked on a
  // time that a barline or stem already has went onto that barline or stem.
  repaint();
  const CGrCtPane* pane = ed->m_Panes.Find(key);
  if (pane && pane->NoPointShownNear(x))
    ProgramOptions().ShowSilenceableHint(kAppShowTempoPointMoved, kStrTempoPointMoved, kStrDoNotShowInformation);
}

}  // namespace vuvoze
