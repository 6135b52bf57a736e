// The piano roll's input: mouse, keys, its commands, and how it follows the document's
// update hints.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

#include "midi/channel_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/sequence_command_ids.h"
#include "platform/core/ui.h"
#include "platform/gui/bars.h"
#include "platform/gui/winapp.h"
#include "playback/sequence_playback.h"
#include "playback/sequence_transport.h"
#include "playback/step_time_window.h"
#include "sequencer/controller_view.h"
#include "sequencer/mid_doc_commands.h"
#include "sequencer/mid_view.h"
#include "sequencer/note_tools.h"

namespace vuvoze {
namespace {

// Margin in pixels added round a tool's rectangle before it is invalidated. The outline of a
// selected note is drawn with a 3 pixel pen and reaches past the rectangle, so without the margin
// a rim of the old outline would stay on screen.
constexpr int kInflate = 5;
// Width of the strip repainted for the edit cursor, centred on its time: a cursor at x = 200
// repaints pixels 195 to 204.
constexpr int kCursorStrip = 10;
// Upper limit on the length of the time and note texts that GetCursorInfo hands out.
constexpr size_t kInfoSize = 39;

// Packs Qt's button and modifier state into the kMouse bits that the handlers and tools take.
// Buttons other than left and right, and modifiers other than Shift and Ctrl, are dropped.
uint32_t FlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  uint32_t f = 0;
  if (buttons & Qt::LeftButton) f |= kMouseLeft;
  if (buttons & Qt::RightButton) f |= kMouseRight;
  if (mods & Qt::ShiftModifier) f |= kMouseShift;
  if (mods & Qt::ControlModifier) f |= kMouseControl;
  return f;
}

// Maps a tool's cursor number to a Qt shape. Two numbers share each resize shape because a double
// arrow looks the same from opposite sides; an unlisted number gives the arrow.
Qt::CursorShape ShapeOf(int cursor) {
  switch (cursor) {
    case 1: return Qt::SizeAllCursor;
    case 2: case 4: return Qt::SizeHorCursor;
    case 3: case 5: return Qt::SizeVerCursor;
    case 6: case 8: return Qt::SizeFDiagCursor;
    case 7: case 9: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
  }
}

// The zoom mode's cursors: a magnifier (resource 20603, over the notes); with arrows up and
// down over the keyboard strip (20605, the pitch axis alone); with arrows left and right over
// the ruler (20606, the time axis alone). Drawn here: 32 pixels, the hot spot at the lens.
constexpr int kCursorPixels = 32;
// The centre doubles as the cursor's hot spot, so a click zooms about the point seen in the middle
// of the lens.
constexpr int kLensCentre = 12, kLensRadius = 8;

// Paints the magnifier and a sign inside it: up and down arrows for area 2, left and right arrows
// for area 3, a plus for any other value.
QCursor MakeZoomCursor(int area) {
  QPixmap picture(kCursorPixels, kCursorPixels);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  auto stroke = [&p](const QColor& colour, qreal width, auto draw) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    draw();
  };
  // The same strokes are drawn twice, 4 pixels wide in white and then 2 pixels wide in black,
  // which leaves a white rim of one pixel on both sides. The order matters: white drawn last would
  // cover the black.
  for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
    stroke(colour, width, [&] {
      p.drawEllipse(QPointF(kLensCentre, kLensCentre), kLensRadius, kLensRadius);
      // The handle begins at the rim of the lens: on the diagonal the circle ends at about 12 + 8
      // * 0.71 = 17.7.
      p.drawLine(QPointF(18, 18), QPointF(27, 27));
      if (area == 2) {
        p.drawLine(QPointF(kLensCentre, 7), QPointF(kLensCentre, 17));
        p.drawLine(QPointF(9, 10), QPointF(kLensCentre, 7));
        p.drawLine(QPointF(15, 10), QPointF(kLensCentre, 7));
        p.drawLine(QPointF(9, 14), QPointF(kLensCentre, 17));
        p.drawLine(QPointF(15, 14), QPointF(kLensCentre, 17));
      } else if (area == 3) {
        p.drawLine(QPointF(7, kLensCentre), QPointF(17, kLensCentre));
        p.drawLine(QPointF(10, 9), QPointF(7, kLensCentre));
        p.drawLine(QPointF(10, 15), QPointF(7, kLensCentre));
        p.drawLine(QPointF(14, 9), QPointF(17, kLensCentre));
        p.drawLine(QPointF(14, 15), QPointF(17, kLensCentre));
      } else {
        p.drawLine(QPointF(8, kLensCentre), QPointF(16, kLensCentre));
        p.drawLine(QPointF(kLensCentre, 8), QPointF(kLensCentre, 16));
      }
    });
  }
  // Painting has to end before the pixmap is copied into the cursor.
  p.end();
  return QCursor(picture, kLensCentre, kLensCentre);
}

// Puts the corners in order before growing them, so a rectangle with swapped edges works too. A
// QRect built from two points includes both of them: edges 10 and 20 grown by 5 cover pixels 5 to
// 25.
QRect Inflated(const MidiRect& d, int by) {
  return QRect(QPoint(std::min(d.left, d.right) - by, std::min(d.top, d.bottom) - by),
               QPoint(std::max(d.left, d.right) + by, std::max(d.top, d.bottom) + by));
}

}  // namespace

// Gives code outside this file the same pictures. It paints a new cursor at each call, whereas
// CMidView::ZoomCursor keeps the ones it has made.
QCursor ZoomModeCursor(int area) { return MakeZoomCursor(area); }

// ---- tools' services ----

void CMidView::CaptureMouse(bool) {
  // A widget keeps the mouse while a button pressed on it is held (the window system's
  // implicit grab), which is all the tools need.
}

// Draws into the view's stored picture, not straight onto the widget, and then asks for a repaint
// of that area. The mapping is bound to the local painter for this one drawing and must be unbound
// before the painter goes out of scope, or it would keep a dangling pointer.
void CMidView::DrawDragFrame(const MidiRect& r) {
  EnsurePicture();
  QPainter p(&m_picture);
  m_mapDC.Bind(&p);
  m_mapDC.DrawDragFrame(r);
  m_mapDC.Bind(nullptr);
  update(Inflated(r, 1));
}

// Remembers the number as well as setting the shape. The zoom and shuttle code calls setCursor
// directly and so leaves m_nToolCursor as it was.
void CMidView::SetToolCursor(int cursor) {
  m_nToolCursor = cursor;
  setCursor(ShapeOf(cursor));
}

// Fills whichever of the two texts the caller asks for; either pointer may be null. A text is
// cleared first, so a point over the keyboard strip gives an empty time and a point over the ruler
// gives an empty note name.
void CMidView::GetCursorInfo(int x, int y, std::string* timeText, std::string* noteText) const {
  CMidDoc* doc = GetMidDoc();
  if (timeText) {
    timeText->clear();
    if (doc && x >= KeybWidth) *timeText = doc->FormatTime(std::max(0, m_mapDC.DPtoLPX(x))).substr(0, kInfoSize);
  }
  if (noteText) {
    noteText->clear();
    if (doc && y >= AxesWidth && !m_bOverview) {
      // KeyFromLogY gives an index counted from the lowest key of the keyboard, hence
      // kKeyboardFirstNote is added below to get the MIDI note number.
      const int k = CKeyBoard::KeyFromLogY(m_mapDC.DPtoLPY(y));
      CMidiTrack* track = CurrentTrack();
      // Without a track or a chosen slot the name set is 0, the same fallback that
      // DrawKeyboardStrip uses, so the readout and the key labels agree.
      const int system = track && m_nChanSlot >= 0 && !m_bOverview ? track->GetSlotNameSet(m_nChanSlot) : 0;
      *noteText = CPianoKey(uint8_t(k + kKeyboardFirstNote)).GetDrumName(system, doc->Env().Names).substr(0, kInfoSize);
    }
  }
}

// Writes the two readouts to the main window's status bar. It does nothing when there is no
// application, main window or bar, or when the bar has too few panes.
void ShowSequenceReadout(const CView* view, const std::string& timeText, const std::string& noteText) {
  CWinApp* app = CWinApp::Current();
  CMDIFrameWnd* main = app ? app->m_pMainWnd : nullptr;
  CStatusBar* bar = main ? main->FrameStatusBar() : nullptr;
  if (!bar || bar->PaneCount() <= kNotePane) return;
  // While an MDI child is active, a view that is not the active one must not overwrite the active
  // one's readout.
  if (main->MDIGetActive() && main->GetActiveView() != view) return;
  bar->SetPaneText(kTimePane, QString::fromStdString(timeText));
  bar->SetPaneText(kNotePane, QString::fromStdString(noteText));
}

// The texts are kept in members so that OnActivateView can put them back later without knowing
// where the mouse is.
void CMidView::ShowCursorInfo(int x, int y) {
  GetCursorInfo(x, y, &m_strTimeInfo, &m_strNoteInfo);
  // The time under the mouse in the status bar's pane 1, the key in pane 2.
  ShowSequenceReadout(this, m_strTimeInfo, m_strNoteInfo);
}

void CMidView::OnActivateView(bool active) {
  // The panes still hold what the window in front before wrote there.
  if (active) ShowSequenceReadout(this, m_strTimeInfo, m_strNoteInfo);
}

// ---- the document's hints ----

void CMidView::OnUpdate(IDocumentObserver* sender, long hint, void* object) {
  CMidDoc* doc = GetMidDoc();
  // The cast is unchecked: senders must pass a CMidUpdateHint or null here.
  auto* record = static_cast<CMidUpdateHint*>(object);
  if (!doc) return;
  // The cases below convert times to pixels, so the mapping has to be current before the switch.
  SetupMapping();
  const QRect rc = ClientRect();
  // These hints need a record. One that names another track is dropped, unless this is the
  // overview; kNoTrack in the record addresses all tracks. The view's own track number is signed,
  // hence the cast before comparing. The check also guarantees that record is not null where it is
  // dereferenced after the switch.
  if (hint >= 18 && hint != 24 && hint != 30 && hint != 31) {
    if (!record) return;
    if (!m_bOverview && record->m_nTrack != kNoTrack && record->m_nTrack != uint8_t(m_nTrack)) return;
  }
  switch (hint) {
    case 0:
    case 25:
    case 30:
      return;
    // Sets the horizontal origin from m_nData; without a record the view is just refreshed.
    case 4:
      if (record) SetWindXOrg(record->m_nData);
      FitCornerCombo();
      InvalidateAll();
      UpdateHorzScroll(true);
      return;
    // Like hint 4 but for the horizontal extent, which is held between 128 and 32768 so that the
    // scale can become neither zero nor negative.
    case 5:
      if (record) SetWindXExt(std::clamp(record->m_nData, 128, 0x8000));
      FitCornerCombo();
      InvalidateAll();
      UpdateHorzScroll(true);
      return;
    case kHintPlayTime:
      ShowPlayPosition(record ? record->m_nData : kNoTime);
      return;
    case kHintEventOrMeasure: {
      // One event (its tool's rectangle in this view) or one measure (its column: the ruler
      // cell with its marks and the range strip under it); nothing else is drawn again.
      if (!record || (record->m_Events.empty() && record->m_nData < 0)) {
        // The record names neither events nor a measure, so there is nothing to narrow the repaint
        // to.
        InvalidateAll();
        return;
      }
      // An event with no tool in this view has no bar on screen here and needs no repaint.
      for (CMidiEvent* event : record->m_Events)
        if (CMidEditTool* tool = event ? event->FindEditTool(this) : nullptr)
          Invalidate(Inflated(tool->m_rect, kInflate));
      // The measure index comes from the sender and is checked against the map before it is used.
      if (record->m_Events.empty() && record->m_nData >= 0 && record->m_nData < doc->m_MeasureMap.GetCount()) {
        const int x0 = m_mapDC.LPtoDPX(doc->m_MeasureMap.GetMeasureStart(record->m_nData));
        const int x1 = m_mapDC.LPtoDPX(doc->m_MeasureMap.GetMeasureEnd(record->m_nData));
        Invalidate(QRect(QPoint(x0 - kInflate, 0), QPoint(x1 + kInflate, rc.bottom())));
      }
      return;
    }
    // Both hints touch just the keyboard strip below the ruler; the notes are left alone.
    case 10:
    case 11:
      Invalidate(QRect(0, AxesWidth, KeybWidth, rc.height() - AxesWidth));
      return;
    case kHintMeasuresRebuilt:
      // With its track gone the view has nothing to show. It closes its frame and returns at once,
      // doing no further work on itself.
      if (!CurrentTrack()) {
        DestroyFrame();
        return;
      }
      // The old tools hold rectangles from the former layout. They are dropped first, and the
      // repaint attaches new ones as it draws the notes.
      m_tools.ResetTools();
      InvalidateAll();
      UpdateHorzScroll(true);
      return;
    case kHintSongLength: {
      if (record) {
        // Everything left of the shorter length looks the same as before. If the song grows from
        // 1920 to 3840 ticks, the repaint starts at the pixel of tick 1920, less the margin.
        const int x0 = m_mapDC.LPtoDPX(std::min(record->m_nOldLength, record->m_nNewLength));
        Invalidate(QRect(x0 - kInflate, 0, rc.width(), rc.height()));
      } else {
        InvalidateAll();
      }
      UpdateHorzScroll(true);
      return;
    }
    // The tools are dropped before the repaint, since they may refer to events that have just been
    // removed.
    case kHintTrackDeleted:
    case kHintScoreCleared:
      m_tools.ResetTools();
      InvalidateAll();
      return;
    case kHintTrackRenamed:
      if (CMidiTrack* t = CurrentTrack()) doc->SetFrameTitle(*this, t->GetDisplayName(7, 128));
      return;
    case kHintEventsShifted:
    case kHintTracksSelected:
      InvalidateAll();
      return;
    // Of the controller curves only velocity shows in the roll, as the height of the bars.
    // Velocity goes on to the repaint of the changed events after the switch.
    case kHintCurveApplied:
      if (record && record->m_nController != kControllerVelocity) return;
      break;
    default:
      break;
  }
  // The hints that may arrive without a record end here, so the code after this block can rely on
  // having one.
  if (hint < 18 || hint == 24 || hint == 31) {
    // A horizontal mapping sent by another view (Synchronize).
    if (record && record->m_pCurve && sender != AsObserver()) {
      auto* from = static_cast<const CMidView*>(record->m_pCurve);
      (void)from;
      SetWindXOrg(record->m_nData);
      SetWindXExt(std::clamp(record->m_nOldLength, 128, 0x8000));
      SetViewXOrg(record->m_nNewLength);
      SetViewXExt(record->m_nEndTime);
      SetKeybWidth(record->m_nSlot);
      FitCornerCombo();
      InvalidateAll();
      UpdateHorzScroll(true);
    }
    return;
  }
  // Repaints what the record lists; the two checks that follow cover records that list nothing.
  InvalidateChanged(hint, *record);
  // Selection marks (hint 21) and time ranges (18) can span the whole view.
  if (hint == kHintSelection && record->m_Events.empty()) InvalidateAll();
  if (hint == kHintTimeRange && record->m_Events.empty() && record->m_Rects.empty()) InvalidateAll();
}

// True when the document's selection start differs from the time this view last marked with its
// edit cursor. InvalidateChanged brings the two together again.
bool CMidView::EditCursorMoved() const {
  CMidDoc* doc = GetMidDoc();
  return doc && m_nCursorTime != doc->m_nSelStart;
}

// Turns a change record into repaints of small areas and moves the view's edit cursor to the
// document's selection start.
void CMidView::InvalidateChanged(long, const CMidUpdateHint& record) {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  const QRect rc = ClientRect();
  // Events changed: their rectangles, the edit cursor, and the events themselves (a marker by
  // its box under the mapping in use).
  for (const MidiRect& r : record.m_Rects) Invalidate(Inflated(m_mapDC.LPtoDPRect(r), kInflate));
  // Repaints the strip at the old cursor so that the line disappears there. Setting kNoTime makes
  // the next test see a change: going from tick 480 to 960 repaints one strip at each.
  if (m_nCursorTime != kNoTime && m_nCursorTime != doc->m_nSelStart) {
    const int x = m_mapDC.LPtoDPX(m_nCursorTime);
    Invalidate(QRect(x - kCursorStrip / 2, 0, kCursorStrip, rc.height()));
    m_nCursorTime = kNoTime;
  }
  // With no selection start in the document this is skipped, and the view stays without a cursor.
  if (doc->m_nSelStart != kNoTime && doc->m_nSelStart != m_nCursorTime) {
    m_nCursorTime = doc->m_nSelStart;
    const int x = m_mapDC.LPtoDPX(m_nCursorTime);
    Invalidate(QRect(x - kCursorStrip / 2, 0, kCursorStrip, rc.height()));
  }
  for (CMidiEvent* event : record.m_Events) {
    // An event of another track is not shown in a single-track roll; the overview takes events of
    // all tracks.
    if (!event || (!m_bOverview && event->m_nTrack != uint8_t(m_nTrack))) continue;
    // The box of a program change depends on the mapping in use and is asked for with it; the
    // other events give their logical rectangle.
    MidiRect area = AsProgramChangeEvent(event) ? event->GetDrawRect(&m_mapDC) : event->GetRect();
    // A rectangle without width has nothing to repaint, and the margin would otherwise turn it
    // into a needless strip.
    if (area.left >= area.right) continue;
    Invalidate(Inflated(m_mapDC.LPtoDPRect(area), kInflate));
  }
}

// ---- mouse ----

void CMidView::TrackBand(int x, int y) {
  // Points over the keyboard strip or the ruler neither start nor stretch a band; it keeps its
  // last corner among the notes.
  if (x < KeybWidth || y < AxesWidth) return;
  // m_nBandState is 0 with no band, 1 after a press that has not moved, and 2 once a frame is on
  // screen. In state 1 no frame has been drawn yet, so none has to be taken off.
  if (m_nBandState == 0) {
    m_rcBand = {x, y, x, y};
    m_nBandState = 1;
    return;
  }
  if (m_nBandState == 1) {
    // A shake of one pixel still counts as a click: from (100, 100) the point (101, 101) stays in
    // state 1, while (102, 100) starts the frame.
    if (std::abs(x - m_rcBand.left) <= 1 && std::abs(y - m_rcBand.top) < 2) return;
    m_nBandState = 2;
  } else {
    // Draws the old frame a second time before its corner moves. This call must see exactly the
    // coordinates of the previous drawing.
    DrawDragFrame(m_rcBand);
  }
  m_rcBand.right = x;
  m_rcBand.bottom = y;
  DrawDragFrame(m_rcBand);
}

// Selects the notes the band picked: in state 1 the note under the press, in state 2 the notes
// lying wholly inside the frame. The new notes are added to the selection; dropping the earlier
// one is up to OnLButtonUp.
void CMidView::SelectByBand(uint32_t) {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  // Must come before the corners are put in order, as the frame was drawn with them as dragged.
  // That is also why the sorting works on a copy.
  if (m_nBandState == 2) DrawDragFrame(m_rcBand);
  MidiRect band = m_rcBand;
  if (band.right < band.left) std::swap(band.left, band.right);
  if (band.bottom < band.top) std::swap(band.top, band.bottom);
  // A click has no area but still counts. A frame dragged along a straight line, with no width or
  // no height, selects nothing.
  const bool hasArea = m_nBandState == 1 || (band.right > band.left && band.bottom > band.top);
  if (hasArea) {
    // Shrinks the time range to its start, so that a range and picked notes do not stand side by
    // side.
    doc->m_Song.SetSelectionRange(doc->m_nSelStart, doc->m_nSelStart, AsObserver());
    CMidUpdateHint hint;
    int common = -1;
    // Position 0 marks the end of the list.
    for (uint16_t pos = m_toolIndex.GetHeadPosition(); pos; pos = m_toolIndex.NextPosition(pos)) {
      auto* tool = static_cast<CMidEditTool*>(m_toolIndex.GetAt(pos));
      // The same list holds the tools of keys and the new-note tool, which a band must pass over.
      if (!tool || tool->m_nKind != kToolKindNote || !dynamic_cast<CNoteTool*>(tool)) continue;
      // The frame test includes the edges. The click test leaves out the right and bottom edge, so
      // of two bars that touch, only one takes a click on the shared edge. It uses the press point
      // in m_rcBand, since the release has already overwritten the right and bottom corner.
      const MidiRect& r = tool->m_rect;
      bool take;
      if (m_nBandState == 2)
        take = r.left >= band.left && r.right <= band.right && r.top >= band.top && r.bottom <= band.bottom;
      else
        take = r.left <= m_rcBand.left && m_rcBand.left < r.right && r.top <= m_rcBand.top && m_rcBand.top < r.bottom;
      auto* event = dynamic_cast<CMidiEvent*>(tool->m_pItem);
      if (!take || !event) continue;
      // A bar's tool is attached to the note-off. The selection is set on the note-on, so the
      // partner is looked up here.
      CMidiEvent* on = event->IsNoteOff() && event->GetNoteOn() ? event->GetNoteOn() : event;
      on->Select(true, false, nullptr);
      // Both ends of the note go into the record, so that whichever of them carries the tool gets
      // repainted.
      hint.m_Events.push_back(on);
      if (CMidiEvent* partner = on->GetPartner()) hint.m_Events.push_back(partner);
      // Tracks the common track of the picked notes: -1 before the first, then its number, then
      // kNoTrack once they differ. Tracks 3, 3, 5 end as kNoTrack, which addresses the views of
      // all tracks.
      if (common == -1)
        common = on->m_nTrack;
      else if (common != on->m_nTrack)
        common = kNoTrack;
    }
    if (!hint.m_Events.empty()) {
      hint.m_nTrack = uint8_t(common < 0 ? kNoTrack : common);
      doc->UpdateViews(nullptr, kHintSelection, &hint);
    }
    doc->m_Song.SetSelectionRange(doc->m_nSelStart, doc->m_nSelStart, AsObserver());
  }
  m_nBandState = 0;
}

// Offers a press to its takers in order: the zoom mode, then shuttle or step recording, then the
// tool under the mouse, and last the selection band.
void CMidView::OnLButtonDown(uint32_t flags, int x, int y) {
  SetupMapping();
  if (m_bZoomMode) {
    const int area = HitArea(x, y);
    const int32_t ax = m_mapDC.DPtoLPX(x), ay = m_mapDC.DPtoLPY(y);
    // The extent is how much music fits the window, so halving it zooms in. Adding 1 first keeps
    // it from reaching zero: 1001 becomes 501, and 1 stays 1.
    auto half = [](int32_t e) { return int32_t((double(e) + 1) / 2); };
    // Area 1 scales both axes, area 2 pitch alone, area 3 time alone, about the clicked point. In
    // another area the click does nothing.
    if (area == 1) SetZoom(half(WindXExt), half(WindYExt), ax, ay);
    if (area == 2) SetZoom(WindXExt, half(WindYExt), ax, ay);
    if (area == 3) SetZoom(half(WindXExt), WindYExt, ax, ay);
    return;
  }
  CMidDoc* doc = GetMidDoc();
  CSequencePlayback* playback = doc ? CSequencePlayback::Of(*doc) : nullptr;
  // A click while recording in step time moves the step position there.
  const bool stepRecording = playback && playback->m_Recorder.IsRunning() && playback->m_Recorder.m_bStepTime;
  // A press over the keyboard strip is left to the key tools, even in shuttle or step recording.
  if (x >= KeybWidth && doc && playback && (doc->m_bShuttle || stepRecording)) {
    if (doc->m_bShuttle) {
      // The player is started only when nothing runs. m_bScrubbing marks the run as begun by the
      // mouse, which is how OnLButtonUp knows to end it.
      if (!playback->IsBusy()) {
        playback->m_Player.Start(&doc->m_Song, 0, 0, true, false);
        playback->m_Player.m_bScrubbing = true;
      }
      setCursor(Qt::SizeHorCursor);
    }
    // A point left of the song's start counts as tick 0.
    const int32_t tick = std::max(0, m_mapDC.DPtoLPX(x));
    if (playback->m_Recorder.IsRunning())
      playback->m_Recorder.SetStepPosition(tick);
    else
      playback->m_Player.Locate(tick);
  } else if (!m_tools.OnLButtonDown(flags, x, y)) {
    TrackBand(x, y);
  }
  CaptureMouse(true);
}

// Finishes what the press began, then settles the edit cursor or time range, and last refreshes
// the mouse display.
void CMidView::OnLButtonUp(uint32_t flags, int x, int y) {
  // The press has already done the whole zoom.
  if (m_bZoomMode) return;
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  SetupMapping();
  // Read before the calls below change the selection; extending with Shift needs the range as it
  // was.
  const int32_t oldStart = doc->m_nSelStart, oldEnd = doc->m_nSelEnd;
  CaptureMouse(false);
  if (CSequencePlayback* playback = CSequencePlayback::Of(*doc)) {
    if (playback->m_Player.m_bScrubbing) {
      playback->m_Player.EndScrub();
      setCursor(Qt::ArrowCursor);
    }
  }
  StopViewPreview(*this);
  const bool control = flags & kMouseControl;
  if (m_nBandState) {
    // Ctrl keeps the earlier selection, so the band adds to it. This has to precede SelectByBand,
    // or the notes just picked would be dropped again.
    if (!control) doc->m_Song.DeselectAll(AsObserver());
    m_rcBand.right = x;
    m_rcBand.bottom = y;
    SelectByBand(flags);
  } else if (!m_tools.OnLButtonUp(flags, x, y) && !control) {
    doc->m_Song.DeselectAll(AsObserver());
  }
  if (x < KeybWidth) return;
  const bool selected = doc->HasSelectedEvents();
  // The time range is touched when no event is selected, or when a real range, with its start
  // before its end, existed before the click. With notes selected and no such range, the click
  // leaves it alone.
  if (!selected || (oldStart < oldEnd && oldEnd != kNoTime)) {
    int32_t tick = m_mapDC.DPtoLPX(x);
    // Clicks outside the song are ignored. The limit is tested on the raw tick, before snapping.
    if (tick >= 0 && tick <= doc->m_nTimeEnd) {
      tick = doc->SnapTime(tick);
      if (flags & kMouseShift) {
        // Shift moves the nearer limit or stretches the range. With 480 to 960 selected, a click
        // at 1920 gives 480 to 1920, and one at 240 gives 240 to 960.
        if (oldStart < tick)
          doc->m_Song.SetSelectionRange(oldStart, tick, AsObserver());
        else
          doc->m_Song.SetSelectionRange(tick, oldEnd, AsObserver());
      } else if (!selected) {
        // A plain click sets an empty range, start equal to end, which is the edit cursor.
        doc->m_Song.SetSelectionRange(tick, tick, AsObserver());
      }
    }
  }
  // If the cursor already matches the selection start, the view has been brought up to date and no
  // hint is needed. Otherwise the record carries no events, which makes the rolls repaint in full.
  if (doc->m_nSelStart != m_nCursorTime) {
    CMidUpdateHint hint;
    hint.m_nTrack = kNoTrack;
    doc->UpdateViews(nullptr, kHintTimeRange, &hint);
  }
  // The mouse has not moved, but what lies under it may have changed. The button bits are masked
  // out so that the call is not taken for a drag.
  OnMouseMove(flags & (kMouseShift | kMouseControl), x, y);
}

// Paints each cursor on first use and keeps it, as mouse moves ask for it again and again. Areas
// outside 1 to 3 are clamped, so the index stays within 0 to 2.
const QCursor& CMidView::ZoomCursor(int area) {
  const size_t index = size_t(std::clamp(area, 1, 3) - 1);
  if (!m_zoomCursors[index]) m_zoomCursors[index] = std::make_unique<QCursor>(MakeZoomCursor(int(index) + 1));
  return *m_zoomCursors[index];
}

void CMidView::OnMouseMove(uint32_t flags, int x, int y) {
  if (m_bZoomMode) {
    // The cursor says what a click zooms there.
    const int area = HitArea(x, y);
    if (area >= 1 && area <= 3)
      setCursor(ZoomCursor(area));
    else
      setCursor(Qt::ArrowCursor);
    return;
  }
  SetupMapping();
  // The corner between the strip and the ruler belongs to no tool, so the arrow is set here.
  if (!m_bOverview && x < KeybWidth && y < AxesWidth) {
    SetToolCursor(kToolCursorArrow);
    return;
  }
  // A band in progress takes the moves before the tools do, so dragging across a note does not
  // wake its tool.
  if (m_nBandState) {
    TrackBand(x, y);
    return;
  }
  CMidDoc* doc = GetMidDoc();
  CSequencePlayback* playback = doc ? CSequencePlayback::Of(*doc) : nullptr;
  // Requires the left button still held and a run started by the press. Positions outside the song
  // are ignored, so the player stays where it was.
  if ((flags & kMouseLeft) && playback && playback->m_Player.m_bScrubbing && doc->m_bShuttle) {
    const int32_t tick = m_mapDC.DPtoLPX(x);
    if (tick >= 0 && tick <= doc->m_nTimeEnd) playback->m_Player.ScrubTo(tick);
    return;
  }
  m_tools.OnMouseMove(flags, x, y);
}

void CMidView::OnLButtonDblClk(uint32_t flags, int x, int y) {
  // Qt reports the second of two quick presses as a double click instead of a press. Passing it on
  // lets fast clicking zoom one step per click.
  if (m_bZoomMode) {
    OnLButtonDown(flags, x, y);
    return;
  }
  // A marker in the ruler takes its own double click; a measure's cell opens its Measure
  // Settings.
  if (m_tools.OnLButtonDblClk(flags, x, y)) return;
  CMidDoc* doc = GetMidDoc();
  if (doc && !m_bOverview && x >= KeybWidth && y >= 0 && y < AxesWidth) {
    SetupMapping();
    // FindMeasure gives a negative index when no measure lies there.
    const int measure = doc->m_MeasureMap.FindMeasure(m_mapDC.DPtoLPX(x));
    if (measure >= 0) doc->EditMeasureSettings(measure);
  }
}

// Zooms out in zoom mode by doubling the extents, the counterpart of the left button's halving.
// Otherwise it clears the selection unless Ctrl is held, then hands the press to the tools.
void CMidView::OnRButtonDown(uint32_t flags, int x, int y) {
  SetupMapping();
  if (m_bZoomMode) {
    const int area = HitArea(x, y);
    const int32_t ax = m_mapDC.DPtoLPX(x), ay = m_mapDC.DPtoLPY(y);
    if (area == 1) SetZoom(WindXExt * 2, WindYExt * 2, ax, ay);
    if (area == 2) SetZoom(WindXExt, WindYExt * 2, ax, ay);
    if (area == 3) SetZoom(WindXExt * 2, WindYExt, ax, ay);
    return;
  }
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  if (!(flags & kMouseControl)) doc->m_Song.ResetSelection(AsObserver());
  const int32_t ly = m_mapDC.DPtoLPY(y);
  // The roll may show empty space above and below the keys, where the tools get no right press.
  // The overview has rows of tracks instead of keys and skips this test.
  if (m_bOverview || (ly >= CKeyBoard::logYmin && ly <= CKeyBoard::logYmax)) m_tools.OnRButtonDown(flags, x, y);
}

void CMidView::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const uint32_t flags = FlagsOf(e->buttons(), e->modifiers());
  // button() is the one that caused the event, while buttons() gives those held. The first picks
  // the handler, the second goes into the flags.
  if (e->button() == Qt::LeftButton)
    OnLButtonDown(flags, p.x(), p.y());
  else if (e->button() == Qt::RightButton)
    OnRButtonDown(flags, p.x(), p.y());
}

void CMidView::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // Qt leaves the released button out of buttons(), so OnLButtonUp does not see kMouseLeft for its
  // own release.
  const uint32_t flags = FlagsOf(e->buttons(), e->modifiers());
  if (e->button() == Qt::LeftButton) OnLButtonUp(flags, p.x(), p.y());
  if (e->button() == Qt::RightButton) OnRButtonUp(flags, p.x(), p.y());
}

void CMidView::OnRButtonUp(uint32_t flags, int x, int y) {
  CaptureMouse(false);
  CMidDoc* doc = GetMidDoc();
  // As on the press, Ctrl protects the selection. The reset comes before the tools get the
  // release.
  if (doc && !(flags & kMouseControl) && !m_bZoomMode) doc->m_Song.ResetSelection(AsObserver());
  m_tools.OnRButtonUp(flags, x, y);
}

void CMidView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  OnMouseMove(FlagsOf(e->buttons(), e->modifiers()), p.x(), p.y());
}

void CMidView::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::LeftButton) OnLButtonDblClk(FlagsOf(e->buttons(), e->modifiers()), p.x(), p.y());
}

void CMidView::wheelEvent(QWheelEvent* e) {
  // A usual wheel notch is 120 units: 240 makes two steps, and a turn of less than 120 makes none.
  const int steps = e->angleDelta().y() / 120;
  if (steps == 0) return;
  // Shift scrolls along time, one line per notch; without it the wheel scrolls three lines per
  // notch along pitch. A positive step goes left or up.
  if (e->modifiers() & Qt::ShiftModifier) {
    for (int i = 0; i < std::abs(steps); ++i) OnHScroll(steps > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  } else {
    for (int i = 0; i < std::abs(steps) * 3; ++i) OnVScroll(steps > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  }
  e->accept();
}

// ---- keys ----

int CMidView::StepCommandOfKey(int key, bool keypad, bool ctrl) {
  // Keypad keys are looked up here first. One without a case falls through to the general table,
  // so Delete and the arrows work from the keypad too.
  if (keypad) {
    switch (key) {
      case Qt::Key_Slash: return 310;
      case Qt::Key_Asterisk: return 311;
      case Qt::Key_Minus: return 312;
      case Qt::Key_7: return 313;
      case Qt::Key_8: return 314;
      case Qt::Key_9: return 315;
      case Qt::Key_0: return 316;
      case Qt::Key_Period: return 323;
      case Qt::Key_Plus: return 327;
      case Qt::Key_Enter: return 325;
      default:
        // The digits 1 to 6 run on from 317: key 3 gives 317 + 2 = 319, key 6 gives 322.
        if (key >= Qt::Key_1 && key <= Qt::Key_6) return 317 + (key - Qt::Key_1);
        break;
    }
  }
  // Returns 0 for a key that does not step. Ctrl makes a difference for the left and right arrows
  // alone.
  switch (key) {
    case Qt::Key_9: return 315;
    case Qt::Key_Delete: return 323;
    case Qt::Key_Left: return ctrl ? 326 : 324;
    case Qt::Key_Right: return ctrl ? 327 : 325;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 325;
    default: return 0;
  }
}

// Outside step time this gives 0 and the key keeps its normal meaning. A result other than 0
// implies that a playback exists, which the key handlers rely on when they dereference Playback().
int CMidView::StepKeyCommand(const QKeyEvent& e) const {
  CSequencePlayback* playback = Playback();
  if (!playback || !playback->m_Recorder.m_bStepTime) return 0;
  return StepCommandOfKey(e.key(), (e.modifiers() & Qt::KeypadModifier) != 0, (e.modifiers() & Qt::ControlModifier) != 0);
}

// A command carries no key event, so the modifiers are read from the application. Shift or Ctrl
// has the same effect as in keyPressEvent.
void CMidView::OnStepCommand(uint32_t id) {
  const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
  RunStepCommand(int(id), (mods & (Qt::ShiftModifier | Qt::ControlModifier)) != 0);
}

void CMidView::OnUpdateStepCommand(CCmdUI& ui) {
  CSequencePlayback* playback = Playback();
  ui.Enable(playback && CSequenceTransport(*playback).IsStepCommandEnabled(int(ui.m_nID)));
}

bool CMidView::RunStepCommand(int command, bool restAfter) {
  CSequencePlayback* playback = Playback();
  return playback && CSequenceTransport(*playback).RunStepCommand(command, restAfter);
}

// Tells the caller whether the key was used; on false, keyPressEvent passes it to the base class.
bool CMidView::OnKeyDown(int key, uint32_t flags) {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return false;
  CSequencePlayback* playback = CSequencePlayback::Of(*doc);
  switch (key) {
    case Qt::Key_Space: {
      CMDIFrameWnd* main = MainFrame();
      if (!main) return false;
      // Realtime > Play toggles play and pause, as the space bar should.
      main->route(kPlayCommand);
      (void)playback;
      return true;
    }
    case Qt::Key_S:
      // S: Options > Shuttle on.
      if (CMDIFrameWnd* main = MainFrame()) {
        main->route(kShuttleCommand);
        return true;
      }
      return false;
    case Qt::Key_Home:
      doc->m_Song.MoveSelection(true, AsObserver(), 0, 0, true);
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // The arrows move the selection by the snap width. With snapping off there is no step, and
      // the key is left to the base class.
      const int32_t step = doc->m_bSnap ? doc->m_nSnapTicks : 0;
      if (step == 0) return false;
      doc->m_Song.MoveSelection(true, AsObserver(), key == Qt::Key_Left ? -step : step, 0, true);
      return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
      doc->m_Song.MoveSelection(true, AsObserver(), 0, key == Qt::Key_Up ? 1 : -1, true);
      return true;
    default:
      (void)flags;
      return false;
  }
}

void CMidView::keyPressEvent(QKeyEvent* e) {
  // In step time the keypad and the arrows step; the step-time window lights the key.
  if (const int command = StepKeyCommand(*e)) {
    const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
    RunStepCommand(command, (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0);
    // The final true reports the key going down; keyReleaseEvent sends the matching false.
    Playback()->m_Recorder.ForwardStepKey(command, ctrl, true);
    return;
  }
  // Combinations with Ctrl or Alt are not the roll's own keys and go to the base class unseen by
  // OnKeyDown.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
    CView::keyPressEvent(e);
    return;
  }
  if (!OnKeyDown(e->key(), 0)) CView::keyPressEvent(e);
}

void CMidView::keyReleaseEvent(QKeyEvent* e) {
  if (const int command = StepKeyCommand(*e)) {
    Playback()->m_Recorder.ForwardStepKey(command, (e->modifiers() & Qt::ControlModifier) != 0, false);
    return;
  }
  CView::keyReleaseEvent(e);
}

// ---- commands ----

bool CMidView::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  // Ties a command to the method that runs it and to the one that sets its state. A null update
  // method means the command is shown enabled.
  struct Row {
    uint32_t id;
    void (CMidView::*run)(uint32_t);
    void (CMidView::*update)(CCmdUI&);
  };
  static const Row rows[] = {
      {ID_EDIT_MODE_ZOOM, &CMidView::OnZoomMode, &CMidView::OnUpdateZoomMode},
      {ID_VIEW_SYNCHRONIZE, &CMidView::OnSynchronize, &CMidView::OnUpdateSynchronize},
      {ID_SEQ_NEXT_TRACK, &CMidView::OnNextTrack, &CMidView::OnUpdateNextTrack},
      {ID_SEQ_PREV_TRACK, &CMidView::OnPrevTrack, &CMidView::OnUpdatePrevTrack},
      {ID_MAPPING_DIAGNOSTICS, &CMidView::OnMappingDiagnostics, nullptr},
      {ID_SEQ_DELETE_TRACK, &CMidView::OnDeleteTrack, &CMidView::OnUpdateDeleteTrack},
      {ID_RECORD_NEW_TRACK, &CMidView::OnRecordNewTrack, &CMidView::OnUpdateRecordNewTrack},
      {ID_SET_PLAY_RANGE, &CMidView::OnSetPlayRange, nullptr},
  };
  // A call with ui asks for the command's state, one without it runs the command. The step and
  // transport ranges are tried before the table; what none of them knows goes to the base class.
  if (id >= uint32_t(kStepCommandFirst) && id <= uint32_t(kStepCommandLast)) {
    if (ui)
      OnUpdateStepCommand(*ui);
    else
      OnStepCommand(id);
    return true;
  }
  if (CSequenceTransport::IsViewCommand(id)) {
    if (ui)
      OnUpdateRealtimeCommand(*ui);
    else
      OnRealtimeCommand(id);
    return true;
  }
  for (const Row& r : rows) {
    if (r.id != id) continue;
    if (ui) {
      if (r.update)
        (this->*r.update)(*ui);
      else
        ui->Enable(true);
    } else {
      (this->*r.run)(id);
    }
    return true;
  }
  return CView::OnCmdMsg(id, ui);
}

void CMidView::OnZoomMode(uint32_t) {
  // Until the mouse moves, the cursor for the note area is shown; OnMouseMove then picks the one
  // that fits.
  m_bZoomMode = !m_bZoomMode;
  if (m_bZoomMode)
    setCursor(ZoomCursor(1));
  else
    setCursor(Qt::ArrowCursor);
  // The controller view under this roll zooms its value axis in the same mode; those under the
  // sequence's other rolls keep the mode of their own roll.
  if (CMidDoc* doc = GetMidDoc())
    for (IDocumentObserver* observer : doc->Views())
      if (auto* controllers = dynamic_cast<CGrCtView*>(observer); controllers && &controllers->Roll() == this)
        controllers->SetZoomTool(m_bZoomMode);
}

void CMidView::OnUpdateZoomMode(CCmdUI& ui) { ui.SetCheck(m_bZoomMode ? 1 : 0); }

void CMidView::OnSynchronize(uint32_t) {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  doc->m_bSyncViews = !doc->m_bSyncViews;
  // Switching on sends this view's mapping to the others at once, so they line up without waiting
  // for the next scroll.
  if (doc->m_bSyncViews) SyncOtherViews(kSyncSwitchedOn);
}

void CMidView::OnUpdateSynchronize(CCmdUI& ui) {
  CMidDoc* doc = GetMidDoc();
  ui.SetCheck(doc && doc->m_bSyncViews ? 1 : 0);
}

void CMidView::OnNextTrack(uint32_t) {
  CMidDoc* doc = GetMidDoc();
  if (!doc || m_nTrack == 0 || m_nTrack == int8_t(kNoTrack)) return;
  int next = doc->m_Song.GetNextTrack(m_nTrack);
  // Past the last track the search wraps to the first, stepping over track 0: with tracks 0 to 3,
  // going on from 3 leads to 1.
  if (next < 0 || next == kNoTrack) {
    next = doc->m_Song.GetFirstTrack();
    if (next == 0) next = doc->m_Song.GetNextTrack(0);
  }
  if (next > 0 && next != kNoTrack) SelectTrack(next);
}

void CMidView::OnUpdateNextTrack(CCmdUI& ui) {
  CMidDoc* doc = GetMidDoc();
  // Track numbers start at 0, hence the count less one: with four tracks the command is enabled on
  // tracks 1 and 2.
  ui.Enable(doc && m_nTrack != 0 && m_nTrack != int8_t(kNoTrack) && m_nTrack < doc->m_Song.GetTrackCount() - 1);
}

void CMidView::OnPrevTrack(uint32_t) {
  CMidDoc* doc = GetMidDoc();
  if (!doc || m_nTrack == 0 || m_nTrack == int8_t(kNoTrack)) return;
  int prev = doc->m_Song.GetPrevTrack(m_nTrack);
  // Track 0 counts as the end going backwards, so track 1 wraps to the last track.
  if (prev <= 0 || prev == kNoTrack) prev = doc->m_Song.GetLastTrack();
  if (prev > 0 && prev != kNoTrack) SelectTrack(prev);
}

void CMidView::OnUpdatePrevTrack(CCmdUI& ui) {
  CMidDoc* doc = GetMidDoc();
  // Below track 2 there is no earlier track but 0. Three tracks are the least that give two to
  // switch between.
  ui.Enable(doc && m_nTrack != int8_t(kNoTrack) && m_nTrack > 1 && doc->m_Song.GetTrackCount() >= 3);
}

void CMidView::OnDeleteTrack(uint32_t) {
  CMidDoc* doc = GetMidDoc();
  // The frames of the track close with it (the document's hint for a deleted track).
  if (doc && m_nTrack != 0 && m_nTrack != int8_t(kNoTrack)) doc->m_Song.DeleteTrack(m_nTrack, true, true);
}

void CMidView::OnUpdateDeleteTrack(CCmdUI& ui) {
  ui.Enable(CurrentTrack() != nullptr && m_nTrack != 0);
}

void CMidView::focusInEvent(QFocusEvent* e) {
  CView::focusInEvent(e);
  // The view in use takes the MIDI input: its voice's channel and port, and, unless a
  // recording runs, its track.
  SetInputChannel();
  CSequencePlayback* playback = Playback();
  if (playback && !playback->m_Recorder.IsRunning()) RouteInput();
}

// Walks up the chain of parent widgets; the result is null when no main frame holds the view, so
// callers must test it.
CMDIFrameWnd* CMidView::MainFrame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* main = dynamic_cast<CMDIFrameWnd*>(w)) return main;
  return nullptr;
}

// Null without a document or a playback; callers test it before use.
CSequencePlayback* CMidView::Playback() const {
  CMidDoc* doc = GetMidDoc();
  return doc ? CSequencePlayback::Of(*doc) : nullptr;
}

// The transport object is built over the playback for this one call, so nothing may be stored in
// it between commands.
void CMidView::OnRealtimeCommand(uint32_t id) {
  if (CSequencePlayback* playback = Playback()) CSequenceTransport(*playback).RunViewCommand(id, this);
}

void CMidView::OnUpdateRealtimeCommand(CCmdUI& ui) {
  CSequencePlayback* playback = Playback();
  if (!playback) {
    ui.Enable(false);
    return;
  }
  CSequenceTransport transport(*playback);
  ui.Enable(transport.IsViewCommandEnabled(ui.m_nID));
  ui.SetCheck(transport.IsOptionChecked(ui.m_nID) ? 1 : 0);
}

void CMidView::OnRecordNewTrack(uint32_t) {
  if (CSequencePlayback* playback = Playback()) CSequenceTransport(*playback).RecordNewTrack();
}

void CMidView::OnUpdateRecordNewTrack(CCmdUI& ui) {
  CSequencePlayback* playback = Playback();
  ui.Enable(playback && CSequenceTransport(*playback).CanRecord());
  ui.SetCheck(playback && playback->Doc().m_bRecordMode ? 1 : 0);
}

void CMidView::OnSetPlayRange(uint32_t) {
  if (CMidDoc* doc = GetMidDoc()) RunSetPlayRange(*doc);
}

// The array is static because the returned span merely points at it; a local array would be gone
// after the return.
std::span<const uint32_t> CMidView::MenuCommandsLeftOut() const {
  // Show Track 0 is the overview's.
  static constexpr uint32_t kLeftOut[] = {ID_VIEW_SHOW_TRACK0};
  return kLeftOut;
}

void CMidView::OnMappingDiagnostics(uint32_t) {
  // Shift and Ctrl held: no box; the mappings the document keeps for its tracks are dropped,
  // so that each track shows again as a new view would show it.
  const Qt::KeyboardModifiers held = QApplication::keyboardModifiers();
  // Both keys are required. The reset then replaces the message box, and the beep is its only
  // feedback.
  if ((held & Qt::ShiftModifier) && (held & Qt::ControlModifier)) {
    if (CMidDoc* doc = GetMidDoc()) {
      QApplication::beep();
      doc->SetViewSettings(kNoTrack, nullptr, true);
    }
    return;
  }
  // Brings the mapping up to date, so that the figures shown are those the view draws with.
  SetupMapping();
  // QRect's right() and bottom() name the last pixel inside. The text adds 1 to show outer edges:
  // a client area 800 pixels wide has right() = 799 and prints 800.
  const QRect rc = ClientRect();
  const MidiRect logical = m_mapDC.DPtoLPRect(FromQRect(rc));
  const MidiRect used = GetUsedArea();
  char text[1024];
  // The values are cast to long to match %ld whatever their own type is. snprintf cuts the text at
  // the buffer's size and still ends it with a zero.
  std::snprintf(text, sizeof text,
                "WindXOrg = %ld\nWindXExt = %ld\nWindYOrg = %ld\nWindYExt = %ld\nViewXOrg = %ld\nViewXExt = %ld\n"
                "ViewYOrg = %ld\nViewYExt = %ld\nKeybWidth = %ld\nAxesWidth = %ld\nrcClient = %d, %d, %d, %d\n"
                "DPtoLP( rcClient ) = %ld, %ld, %ld, %ld\nCKeyBoard::logYmin = %ld, logYmax = %ld\n"
                "UsedArea = %ld, %ld, %ld, %ld\n",
                long(WindXOrg), long(WindXExt), long(WindYOrg), long(WindYExt), long(ViewXOrg), long(ViewXExt),
                long(ViewYOrg), long(ViewYExt), long(KeybWidth), long(AxesWidth), rc.left(), rc.top(), rc.right() + 1,
                rc.bottom() + 1, long(logical.left), long(logical.top), long(logical.right), long(logical.bottom),
                long(CKeyBoard::logYmin), long(CKeyBoard::logYmax), long(used.left), long(used.top), long(used.right),
                long(used.bottom));
  Ui().MessageBox(text, ProgramName(), kMbOk | kMbIconInformation);
}

}  // namespace vuvoze
