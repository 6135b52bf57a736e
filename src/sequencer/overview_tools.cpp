/*
 * Turns mouse input on the overview's labels and title box into selection, dialogs, a piano roll
 * or a new scale. Left releases go through the base tool first, and its result decides whether
 * anything more happens; right releases and double clicks do their own hit test. Rescaling is left
 * to the view, while the other actions reach the song through the view's document.
 */
#include "sequencer/overview_tools.h"

#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/sequence_views.h"
#include "sequencer/overview_view.h"

namespace vuvoze {
namespace {

// A label is clicked on its body (taken although it is not dragged) and resized by its right
// and bottom edges; the title box only by those edges.
constexpr uint32_t kLabelHandles = kToolRight | kToolBottom | kToolTakeDisallowed;
constexpr uint32_t kTitleBoxHandles = kToolRight | kToolBottom;

// Compares sizes only: an edge pair moved from 0 and 100 to 10 and 110 is no resize.
bool Resized(const MidiRect& before, const MidiRect& after) {
  return after.right - after.left != before.right - before.left ||
         after.bottom - after.top != before.bottom - before.top;
}

}  // namespace

// ---- track label ----

CTrackLabelTool::CTrackLabelTool(COverView& view, int track) : CMidEditTool(&view), m_nTrack(track), m_view(view) {
  SetHandleFlags(kLabelHandles);
}

int CTrackLabelTool::OnLButtonUp(uint32_t flags, int x, int y, int handle) {
  // The flag and m_rect are read before the base call, so the test below does not depend on what
  // the release leaves in them.
  const bool dragging = m_wFlags & kToolDragging;
  const MidiRect before = m_rect;
  const int r = CMidEditTool::OnLButtonUp(flags, x, y, handle);
  if (r != kToolTaken) return r;
  if (dragging && Resized(before, m_rcDrag)) {
    // With 256-unit rows and a ViewYExt of -512, dragging 32 pixels to 64 takes WindYExt from 4096
    // to 2048.
    m_view.ZoomByLabel(before, m_rcDrag);
    return r;
  }
  // A drag that ends at the old size also counts as a click.
  if (CMidDoc* doc = m_view.GetMidDoc()) doc->m_Song.ClickTrackLabel(m_nTrack, flags);
  return r;
}

int CTrackLabelTool::OnRButtonUp(uint32_t, int x, int y, int) {
  if (!HitTest(x, y)) return kToolNotTaken;
  CMidDoc* doc = m_view.GetMidDoc();
  if (CMidiTrack* track = doc ? doc->m_Song.GetTrack(m_nTrack) : nullptr) track->EditProperties();
  return kToolTaken;
}

int CTrackLabelTool::OnLButtonDblClk(uint32_t, int x, int y, int) {
  if (!HitTest(x, y)) return kToolNotTaken;
  CMidDoc* doc = m_view.GetMidDoc();
  if (doc && doc->m_Song.GetTrack(m_nTrack)) doc->OpenView(kViewPianoRoll, m_nTrack);
  return kToolTaken;
}

// ---- title box ----

CTitleBoxTool::CTitleBoxTool(COverView& view) : CMidEditTool(&view), m_view(view) { SetHandleFlags(kTitleBoxHandles); }

int CTitleBoxTool::OnLButtonUp(uint32_t flags, int x, int y, int handle) {
  const bool dragging = m_wFlags & kToolDragging;
  const MidiRect before = m_rect;
  const int r = CMidEditTool::OnLButtonUp(flags, x, y, handle);
  // Doubling the box's width doubles WindXExt within its limits, so the same pixels span twice the
  // time.
  if (r == kToolTaken && dragging && Resized(before, m_rcDrag)) m_view.RescaleByTitleBox(before, m_rcDrag);
  return r;
}

int CTitleBoxTool::OnRButtonUp(uint32_t, int x, int y, int) {
  if (!HitTest(x, y)) return kToolNotTaken;
  if (CMidDoc* doc = m_view.GetMidDoc()) doc->m_Song.EditFileSettings();
  return kToolTaken;
}

int CTitleBoxTool::OnLButtonDblClk(uint32_t, int x, int y, int) {
  if (!HitTest(x, y)) return kToolNotTaken;
  if (CMidDoc* doc = m_view.GetMidDoc()) {
    doc->SetScoreTitle();
    doc->m_Song.EditFileSettings();
  }
  return kToolTaken;
}

}  // namespace vuvoze
