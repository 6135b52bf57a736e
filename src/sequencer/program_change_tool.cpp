/*
 * Draws a track's program changes as triangles and handles the mouse on them. Drawing hangs one
 * CProgramChangeTool per view on each marker it shows and refreshes its rectangle and flags. The
 * mouse handlers let CMidEditTool track the press and the drag, then turn the outcome into a
 * selection, a move, a copy or an edit of the event. A mapping borrowed with GetMapDC has to go
 * back through ReleaseMapDC before another is asked for.
 */
#include "sequencer/program_change_tool.h"

#include <QPainter>
#include <algorithm>

#include "midi/channel_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "platform/gfx/draw_context.h"
#include "sequencer/mapping_dc.h"
#include "sequencer/mid_view.h"

namespace vuvoze {
namespace {

// The marker's handles: it is moved whole, along its band only.
constexpr uint32_t kMarkerHandles = kToolMove;
constexpr uint32_t kMarkerDirsX = 1;
constexpr uint32_t kMarkerDirsY = 0;
// Its outline: black, or red and wider while selected.
constexpr QColor kMarkerOutline(0, 0, 0);
constexpr QColor kSelectedMarkerOutline(255, 0, 0);
constexpr int kSelectedMarkerPen = 2;

}  // namespace

CProgramChangeTool::CProgramChangeTool(CMidView& view) : CMidEditTool(&view), m_view(view) {}

// Gives nullptr when the tool has no item or one of another type, so callers test the result.
CMidiProgramChange* CProgramChangeTool::Event() const { return dynamic_cast<CMidiProgramChange*>(m_pItem); }

int CProgramChangeTool::OnMouseMove(uint32_t flags, int x, int y, int handle) {
  if (m_view.IsClosing()) return kToolNotTaken;
  m_view.SetupMapping();
  const QRect rc = m_view.ClientRect();
  if (x < m_view.KeybWidth || y > rc.bottom()) return kToolNotTaken;
  int useX = x, useY = y;
  if (m_wFlags & kToolDragging) {
    // Along its band only, and its middle on the grid.
    useY = PressY();
    CMidiProgramChange* event = Event();
    CMidDoc* doc = m_view.GetMidDoc();
    CMappingDC* dc = event ? m_view.GetMapDC(event->m_nTrack) : nullptr;
    if (dc && doc) {
      // With the marker at 100 to 110, pressed at 103 and the mouse at 125, the middle would be at
      // 127. If the nearest grid time lies at pixel 130, useX becomes 128, and the base class's
      // shift of 25 puts the middle on 130.
      const int middle = (m_rect.left + m_rect.right) / 2 + (x - PressX());
      const int32_t snapped = std::max(0, doc->RoundToGrid(dc->DPtoLPX(middle), 0, 0));
      useX = x + dc->LPtoDPX(snapped) - middle;
      m_view.ReleaseMapDC();
    }
  }
  const int r = CMidEditTool::OnMouseMove(flags, useX, useY, handle);
  if (r == kToolTaken && (m_wFlags & kToolFollows) && (m_wFlags & kToolDragging)) return kToolPrimary;
  return r;
}

int CProgramChangeTool::OnLButtonDown(uint32_t flags, int x, int y, int handle) {
  // A call with a handle already given comes for a marker that follows another one; it gets the
  // base class's press but leaves the selection alone.
  const bool follower = handle != kHandleNone;
  const int r = CMidEditTool::OnLButtonDown(flags, x, y, handle);
  CMidiProgramChange* event = Event();
  CMidDoc* doc = m_view.GetMidDoc();
  if (r == kToolNotTaken || follower || !event || !doc) return r;
  const bool control = flags & kMouseControl;
  if (control && event->IsSelected()) {
    // Ctrl on a selected marker takes it out of the selection; nothing is dragged.
    event->Select(false, true, m_view.AsObserver());
    // The base class has already handled this press and may have armed the tool, so its drag state
    // is cleared here.
    m_wFlags &= ~(kToolArmed | kToolDragging);
    m_nHandle = kHandleNone;
    return kToolTaken;
  }
  // A press on a marker that is already selected keeps the others selected, so that they can be
  // dragged together.
  if (!control && !event->IsSelected()) doc->m_Song.ResetSelection(m_view.AsObserver());
  event->Select(true, true, m_view.AsObserver());
  return (m_wFlags & kToolMove) && (m_wFlags & kToolArmed) ? kToolPrimary : r;
}

int CProgramChangeTool::OnLButtonUp(uint32_t flags, int x, int y, int handle) {
  // The flag and the rectangle are read before the base class handles the release, which may
  // change them.
  const bool dragging = m_wFlags & kToolDragging;
  const MidiRect before = m_rect;
  const int r = CMidEditTool::OnLButtonUp(flags, x, y, handle);
  CMidiProgramChange* event = Event();
  CMidDoc* doc = m_view.GetMidDoc();
  if (r == kToolNotTaken || !event || !doc || !event->GetTrack()) return r;
  const bool copy = flags & kMouseControl;
  if (dragging && m_rcDrag.right > m_rcDrag.left) {
    // Dropping a marker where it started changes nothing, but with Ctrl held it still makes a copy
    // there.
    if (!copy && m_rcDrag.left == before.left && m_rcDrag.right == before.right) return r;
    // The new time is the middle of the marker where it was let go, on the grid.
    CMappingDC* dc = m_view.GetMapDC(event->m_nTrack);
    if (!dc) return r;
    const int32_t time = dc->DPtoLPX((m_rcDrag.left + m_rcDrag.right) / 2);
    // Returned before MoveMarker notifies the view, because an overview lends no row while another
    // is out.
    m_view.ReleaseMapDC();
    event->MoveMarker(std::max(0, time), copy, m_view.AsObserver());
    return r;
  }
  if (m_wFlags & kToolFollows) return r;  // a follower of a click
  // A click: the marker alone is selected (Ctrl adds it), the time range collapses.
  if (!copy) doc->m_Song.ResetSelection(m_view.AsObserver());
  event->Select(true, true, m_view.AsObserver());
  doc->m_Song.SetSelectionRange(doc->m_nSelStart, doc->m_nSelStart, m_view.AsObserver());
  return r;
}

int CProgramChangeTool::OnLButtonDblClk(uint32_t, int x, int y, int) {
  if (!HitTest(x, y)) return kToolNotTaken;
  if (CMidiProgramChange* event = Event()) event->EditMarker();
  return kToolTaken;
}

void DrawProgramChangeMarkers(CMidView& view, QPainter& p, CMappingDC& dc, CMidiTrack& track, const QRect& clip) {
  if (clip.isEmpty()) return;
  const int highlighted = view.m_nChanSlot;
  const MidiRect logClip = dc.DPtoLPRect(FromQRect(clip));
  // The mapping may run either way, so the time limits are put in order before boxes are compared
  // with them.
  const int32_t leftTime = std::min(logClip.left, logClip.right);
  const int32_t rightTime = std::max(logClip.left, logClip.right);
  p.save();
  QRegion region(clip);
  for (CMidiEvent* event : track.GetDrawOrder(highlighted)) {
    CMidiProgramChange* marker = AsProgramChangeEvent(event);
    if (!marker) continue;
    const MidiRect box = marker->GetDrawRect(&dc);
    // Skips markers outside the visible time before any conversion to device pixels; one that just
    // touches the edge stays.
    if (box.right < leftTime || box.left > rightTime) continue;
    const QRect device = ToQRect(dc.LPtoDPRect(box)).normalized();
    const QRect shown = device.intersected(clip);
    if (shown.isEmpty()) continue;
    const int32_t t = marker->AbsTime();
    const MapPair corners[3] = {{box.left, box.top}, {box.right, box.top}, {t, box.bottom}};
    p.setClipRegion(region.intersected(shown));
    p.setBrush(ColorFromRef(track.GetSlotColor(marker->GetChannel() & 0x0F)));
    // Width 0 is Qt's cosmetic pen, one pixel wide under any transform.
    p.setPen(marker->IsSelected() ? QPen(kSelectedMarkerOutline, kSelectedMarkerPen) : QPen(kMarkerOutline, 0));
    dc.PolygonLP(corners, 3);
    // The whole bounding rectangle leaves the region, not just the triangle. If a marker on pixels
    // 100 to 110 is drawn first, a later one on 106 to 116 shows only from 111 on.
    region = region.subtracted(shown);
    // The marker's tool: found, or made and put at the tail of the view's list.
    auto* tool = static_cast<CProgramChangeTool*>(marker->FindEditTool(&view));
    if (!tool) {
      tool = new CProgramChangeTool(view);
      marker->AddEditTool(tool);
      view.AddTool(tool, false);
    }
    // The tool gets the full rectangle, not the clipped one, since dragging works out the marker's
    // middle from it.
    tool->Init(kToolKindEvent, FromQRect(device));
    uint32_t handles = kMarkerHandles;
    if (marker->IsSelected()) handles |= kToolFollows;
    tool->SetHandleFlags(handles, kMarkerDirsX, kMarkerDirsY);
  }
  p.restore();
  // Set after restore(), which would otherwise bring back the old clip and let later drawing cover
  // the markers.
  p.setClipRegion(region);
}

}  // namespace vuvoze
