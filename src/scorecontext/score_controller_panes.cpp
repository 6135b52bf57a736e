// The score context's side of the controller panes: the bracket around a view's paint, the
// drawing origin, storing, reloading and invalidating panes, their colours, and the warning
// that a tempo graph drawn behind the staves may be stale.

#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "scorecontext/tempo_buffer.h"
#include "store/program_options.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsTempoGraphOutdated = 122;
constexpr uint32_t kIdsDoNotDisplayInformation = 124;

}  // namespace

void CScoreContext::BeginViewPaint(const void* view, const void* doc, const Rect& client,
                                   const ControllerViewSettings& s, bool hideFirst) {
  // Another view or kind: the panes start again, in the colours of the kind shown.
  const bool otherSelection = s.mode != m_Panes.Mode() || s.kind != m_Panes.Kind();
  m_Panes.SetSelection(s.mode, s.kind);
  if (otherSelection) SetPaneColours(s);
  m_Panes.Attach(view, doc, client);
  m_Panes.SetDisplayMode(s.highlight);
  // Window panes are placed again by the paint; those it no longer needs stay hidden.
  if (s.IsWindowView() && hideFirst) m_Panes.DestroyPanes(view);
}

void CScoreContext::EndViewPaint(int dx, int dy) {
  if (m_Panes.Mode() == kPanesFilled || m_Panes.Mode() == kPanesLine) m_Panes.LayoutPanes(dx, dy);
  m_Panes.Attach(nullptr, nullptr, {});
}

void CScoreContext::SetDrawOrigin(int x, int y) { m_Panes.SetOrigin(x, y); }

void CScoreContext::SetPaneDisplayMode(bool highlight) { m_Panes.SetDisplayMode(highlight); }

bool CScoreContext::StoreControllerPanes(bool updateMidi, CScoreContext* context, bool clearMarks) {
  return m_Panes.StoreAll(updateMidi, context, clearMarks);
}

void CScoreContext::UpdateMidiFromPanes() { m_Panes.ReloadAll(); }

int CScoreContext::ReloadControllerPanes() {
  m_Panes.RedrawAll();
  return 0;
}

void CScoreContext::ResetControllers(const ControllerViewSettings& s) {
  ReattachTempoBuffer();
  m_Panes.RebuildPanes();
  SetPaneColours(s);
}

void CScoreContext::SetPaneColours(const ControllerViewSettings& s) {
  m_Panes.SetTempoRange(s.backgroundPlot, s.backgroundGraph);
  const uint32_t graph = s.kind == kPanesVelocity ? s.velocityGraph : s.tempoGraph;
  m_Panes.SetRange(1, s.windowPlot[1], graph);
  m_Panes.SetRange(0, s.windowPlot[0], graph);
}

void CScoreContext::InvalidateControllerPanes(int row, bool inPlace, const ControllerViewSettings& s) {
  // In place: an edit of the notes, which only a velocity graph behind the staves shows.
  // Otherwise every window pane of the staff, whatever it shows.
  const bool acts = inPlace ? s.kind == kPanesVelocity && s.mode == kPanesBackground : s.IsWindowView();
  if (!acts) return;
  m_Panes.InvalidateStaff(GetRowPosition(row));
}

void CScoreContext::DumpTempoBuffer() {
  if (m_pTempoBuffer) Ui().MessageBox(m_pTempoBuffer->Dump(), "Tempo buffer", kMbOk | kMbIconInformation);
}

bool CScoreContext::WarnTempoGraphOutdated(const ControllerViewSettings& s, IProgramOptions& options) {
  if (s.mode != kPanesBackground || s.kind != kPanesTempo) return false;
  return ShowOnceMessageBox(options, kAppShowTempoGraphWarning,
                            {LoadString(kIdsTempoGraphOutdated), LoadString(kIdsDoNotDisplayInformation)}) != 0;
}

}  // namespace vuvoze
