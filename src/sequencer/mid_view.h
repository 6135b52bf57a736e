#pragma once
// CMidView: the piano roll of a sequence document. One track at a time: time runs from left
// to right, pitch from bottom to top. The window has four areas: the corner box (top left,
// with the voice selector), the time-axis band with the measure ruler (top), the keyboard
// strip (left) and the note area with the track's notes.
//
// The view keeps its own mapping between ticks, pitch units and pixels (CMappingDC); the
// document keeps a copy of it per track, so that a track shows again as it was left. Drawing
// goes into a picture of the client area that the window shows: scrolling moves that picture
// and draws only the strip it uncovers; drag frames, the rubber band and the play-position
// line are inverted on it and removed by inverting again.
//
// Mouse input goes to the edit tools that the drawing hangs on the notes and keys (note
// tools move, lengthen and copy notes, the new-note tool draws new ones, key tools sound
// keys); a press that no tool takes starts a rubber band that selects the notes it covers.

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "midi/edit_tool.h"
#include "midi/event_index_list.h"
#include "midi/piano_key.h"
#include "midi/sequence_views.h"
#include "platform/gfx/device_units.h"
#include "platform/gui/frame.h"
#include "sequencer/mapping_dc.h"

class QKeyEvent;
class QPainter;
class QScrollBar;
class QComboBox;
class QCursor;

namespace vuvoze {

class CMeasureMap;
class CMidDoc;
class CMidiTrack;
class CMidiNote;
class CMidDocCommands;
class CSequencePlayback;
class CChanComboBox;
struct CMidUpdateHint;

// The track a sequence shows first: the first track with notes (after the tempo track of a
// format-1 song), else the first track after it, else track 0.
int FirstTrackWithNotes(const CMidDoc& doc);

// The mapping of a view: ten values, as the document keeps them per track.
using ViewMapping = ViewSettings;

// Scroll-bar actions, as the view handles them.
enum ScrollCode {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8
};

// Commands of the piano roll.
constexpr uint32_t ID_EDIT_MODE_ZOOM = 101;
constexpr uint32_t ID_VIEW_SYNCHRONIZE = 22400;
constexpr uint32_t ID_SEQ_NEXT_TRACK = 32808;
constexpr uint32_t ID_SEQ_PREV_TRACK = 32807;
constexpr uint32_t ID_MAPPING_DIAGNOSTICS = 32959;
constexpr uint32_t ID_SEQ_DELETE_TRACK = 22460;
constexpr uint32_t ID_SET_PLAY_RANGE = 32881;
// Realtime > Play and Options > Shuttle on, which the space bar and S run.
constexpr uint32_t kPlayCommand = 22439;
constexpr uint32_t kShuttleCommand = 32924;

// The voice selector's control id in the corner box.
constexpr int kVoiceComboId = 20887;
// The status bar's panes of the read-out under the mouse: the time, the key.
constexpr int kTimePane = 1;
constexpr int kNotePane = 2;
// Puts a sequence window's read-out into those panes, when view is the active view (or the
// only one). The panes hold a score's part and page while a score window is in front: a
// sequence window shows its own read-out there (empty before the mouse gave one).
void ShowSequenceReadout(const CView* view, const std::string& timeText, const std::string& noteText);

// Zoom limits of the window extents (logical units on the view's extent of pixels).
constexpr int32_t kMinZoomExtent = 128;
constexpr int32_t kMaxZoomXExtent = 0x8000;
constexpr int32_t kMaxZoomYExtent = 0x4000;
// The codes other views are told this view's time mapping with: Synchronize switched on, the
// view scrolled or zoomed.
constexpr long kSyncSwitchedOn = 1;
constexpr long kSyncScrolled = 2;

// The play-position line's colour (COLORREF) and the window background.
constexpr ColorRef kPlayLineColor = 0x0080A000;
constexpr ColorRef kPianoRollBackground = 0x00D0E0E0;

// The zoom mode's cursor of an area (1 notes: a magnifier; 2 keyboard: with arrows along the
// pitch axis; 3 time axis: with arrows along it).
QCursor ZoomModeCursor(int area);

// The measure grid under the notes of a piano roll and under the curve of the controller pane
// below it, drawn alike so that the two line up: a line at the start of each measure that
// starts between the times from and to, and, while a beat is wide enough to tell apart, a
// lighter line at each of its beats. x gives the pixel column of a time; the lines run from
// top to bottom.
void DrawMeasureGrid(QPainter& p, const CMeasureMap& map, int32_t from, int32_t to, int top, int bottom,
                     const std::function<int(int32_t)>& x);

class CMidView : public CView, public ISequenceView, public IToolView {
 public:
  CMidView(CDocTemplate& tmpl, CDocumentBase& doc);
  ~CMidView() override;

  CMidDoc* GetMidDoc() const;
  // The view as the document's observer (the view observes it through its window base).
  IDocumentObserver* AsObserver() { return static_cast<CView*>(this); }

  // ---- ISequenceView ----
  int GetViewKind() const override { return kViewPianoRoll; }
  int GetViewTrack() const override { return m_nTrack; }
  void SetViewTrack(int track, int channelSlot) override;
  int GetChannelSlot() const override { return GetChanSlotNumber(); }
  CCmdTarget* GetDocumentTarget() const override;
  void SetHorzExtent(int32_t ticks) override;
  void SetPitchRange(int low, int high) override;
  void ApplyViewSettings(const ViewSettings& settings) override { ApplyMapping(settings); }
  std::string GetFrameText() const override;
  void SetFrameText(const std::string& text) override;
  void MinimizeFrame() override;
  void ShowFrame() override;
  void MoveFrameToTopLeft() override;
  void ActivateFrame() override;
  bool IsFrameActive() const override;
  void DestroyFrame() override;
  void OnUpdate(IDocumentObserver* sender, long hint, void* object) override;
  void OnDocumentGone() override { CView::OnDocumentGone(); }
  void OnInitialUpdate() override;
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;
  // The commands of the shared sequence menu this view cannot carry out.
  std::span<const uint32_t> MenuCommandsLeftOut() const override;

  // Puts a tool into the view's list (at its head: under the others for the mouse).
  void AddTool(CMidEditTool* tool, bool atHead) { m_tools.AddEditTool(tool, atHead); }

  // ---- IToolView ----
  bool IsClosing() const override { return m_bClosing; }
  CEventIndexList& ToolList() override { return m_toolIndex; }
  void CaptureMouse(bool capture) override;
  void DrawDragFrame(const MidiRect& deviceRect) override;
  void SetToolCursor(int cursor) override;
  void ShowCursorInfo(int x, int y) override;
  void OnActivateView(bool active) override;
  CMidDoc* ToolDocument() const override { return GetMidDoc(); }
  bool IsDispatchingTools() const override { return m_tools.IsDispatching(); }

  // ---- the view's own operations ----
  void SetKeybWidth(int width);
  // Sets the mapping up on the view's mapping context (before every use of the mapping).
  CMappingDC& GetMapDC();
  void SetupMapping();
  // The mapping under which a track's events lie, lent to the note tools: a piano roll lends
  // its own; an overview lends the track's row (nullptr when the track has no row, or while a
  // row is lent out). Each mapping lent is given back with ReleaseMapDC.
  virtual CMappingDC* GetMapDC(int track);
  virtual void ReleaseMapDC() {}
  void UpdateHorzScroll(bool redraw);
  virtual void UpdateVertScroll(bool redraw);
  int GetChanSlotNumber() const { return m_nChanSlot + 1; }
  virtual MidiRect GetUsedArea() const;
  // The status read-out of a point: its time (empty left of the strip) and key name (empty
  // above the ruler).
  void GetCursorInfo(int x, int y, std::string* timeText, std::string* noteText) const;
  void SetCurrentTrack(int track);
  void SelectTrack(int track);
  void SetChannelSlot(int number);
  // The play-position line at time (kNoTime: none); pages when time lies outside the view.
  void ShowPlayPosition(int32_t time);
  void OnHScroll(int code, int thumb);
  virtual void OnVScroll(int code, int thumb);
  // Zooms to new extents around an anchor (logical), within the zoom limits.
  void SetZoom(int32_t xExt, int32_t yExt, int32_t anchorX, int32_t anchorY);
  // The area under a device point in zoom mode: 0 none, 1 notes, 2 keyboard, 3 time axis.
  int HitArea(int x, int y) const;
  // The zoom mode's cursor of an area (1 to 3): a magnifier, with arrows along the pitch axis
  // (2) or the time axis (3).
  const QCursor& ZoomCursor(int area);
  void ApplyMapping(const ViewMapping& m);
  ViewMapping GetMapping() const;

  // Scroll range of the horizontal bar, halved until it fits 15 bits.
  void SetScrollRangeScaled(int min, int max);
  int SetScrollPosScaled(int pos);

  // The client area (the window without its scroll bars).
  QRect ClientRect() const;
  // Paints the update rectangle (device) into the view's picture, as a paint does.
  virtual void OnDraw(const QRect& update);
  // The view's picture, as drawn so far (tests and benchmarks read it).
  const QImage& Picture() const { return m_picture; }
  // Paints everything that waits to be painted into the picture.
  void PaintPending();
  // What waits to be painted (tests read it).
  const QRegion& PendingRegion() const { return m_pending; }

  // The mouse, as the window gets it (device coordinates of the client area).
  virtual void OnLButtonDown(uint32_t flags, int x, int y);
  void OnLButtonUp(uint32_t flags, int x, int y);
  void OnMouseMove(uint32_t flags, int x, int y);
  void OnLButtonDblClk(uint32_t flags, int x, int y);
  virtual void OnRButtonDown(uint32_t flags, int x, int y);
  virtual void OnRButtonUp(uint32_t flags, int x, int y);
  bool OnKeyDown(int key, uint32_t flags);
  // The step-time command (310-327) of a key while recording in step time (keypad: typed on
  // the numeric keypad); 0 for a key that gives none.
  static int StepCommandOfKey(int key, bool keypad, bool ctrl);

  // Whether zoom mode is on in this view (Edit > Edit Mode > Zoom): presses zoom instead of
  // editing. Each view has its own, so the cursor a view shows always tells its mode.
  bool m_bZoomMode = false;

  int m_bOverview = 0;
  int8_t m_nTrack = int8_t(kNoTrack);
  int32_t m_nChanSlot = -1;
  int32_t WindXOrg = 0;
  int32_t WindXExt = 16000;
  int32_t WindYOrg = 0;
  int32_t WindYExt = 4096;
  int32_t ViewXOrg = 100;
  int32_t ViewXExt = 1000;
  int32_t ViewYOrg = 0x7FFF;
  int32_t ViewYExt = -0x7FFF;
  int32_t KeybWidth = 100;
  int32_t AxesWidth = 20;
  CMidView* m_pPartner = nullptr;
  CMappingDC m_mapDC;
  int32_t m_nHorzShift = 0;
  int32_t m_nBandState = 0;
  MidiRect m_rcBand;
  int32_t m_nKeyHeight = 128;
  int32_t m_bPainting = 0;
  int32_t m_nCursorTime = kNoTime;
  int32_t m_nPlayTime = kNoTime;
  // The status read-out last shown.
  std::string m_strTimeInfo, m_strNoteInfo;
  int m_nToolCursor = kToolCursorArrow;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 protected:
  // Hangs the note tool of a drawn bar on its note-off (found or made) with the bar's device
  // rectangle; keyPixels: the height of one key row where the bar is drawn. Where the bar's
  // height shows the velocity, its top and bottom edges set it.
  void AttachNoteTool(CMidiNote* off, const MidiRect& device, bool selected, bool spansTies, int keyPixels,
                      bool heightShowsVelocity);

  friend class CNoteTool;
  friend class CNewNoteTool;
  friend class CKeyTool;

  CMidiTrack* CurrentTrack() const;
  // Twenty first measures, the track's keys (at least twelve), or the mapping the track was
  // last shown with.
  void ShowTrackRange(int track);
  // Marks for painting what the events of a hint (codes 18 up) cover under the mapping set up
  // now: the record's rectangles, the events' areas, and the edit cursor's old and new places.
  void InvalidateChanged(long hint, const CMidUpdateHint& record);
  // Whether the edit cursor drawn last is no longer the document's.
  bool EditCursorMoved() const;
  // Marks a device rectangle of the client for painting.
  void Invalidate(const QRect& r);
  void InvalidateAll() { Invalidate(ClientRect()); }
  // Moves the picture by dx, dy inside the area and marks the uncovered part.
  void ScrollPicture(int dx, int dy, const QRect& area);
  void EnsurePicture();
  void DrawPlayLine(int32_t time, int top, int bottom);
  void DrawKeyboardStrip(QPainter& p, const MidiRect& logUpdate);
  void DrawRuler(QPainter& p, const MidiRect& logUpdate);
  void DrawTrackEvents(QPainter& p, const MidiRect& logUpdate);
  // The measure and beat lines of the visible measures, from device y top to bottom.
  void DrawMeasureGrid(QPainter& p, const MidiRect& logUpdate, int top, int bottom);
  void TrackBand(int x, int y);
  void SelectByBand(uint32_t flags);
  void SyncOtherViews(long code);
  void OnHorzAction(int action);
  void OnVertAction(int action);
  int32_t FirstMeasureLength() const;
  // Chained setters: this view and its partners.
  void SetWindXOrg(int32_t v);
  void SetWindXExt(int32_t v);
  void SetWindYOrg(int32_t v);
  void SetWindYExt(int32_t v);
  void SetViewXOrg(int32_t v);
  void SetViewXExt(int32_t v);
  void SetViewYOrg(int32_t v);
  void SetViewYExt(int32_t v);
  void FitCornerCombo();
  void OnVoiceChosen(int index);
  // The document's input channel and port: those of the voice shown (-1 for none).
  void SetInputChannel();
  // MIDI input goes to the track and voice shown.
  void RouteInput();
  void focusInEvent(QFocusEvent* e) override;

  // Commands.
  void OnZoomMode(uint32_t id);
  void OnUpdateZoomMode(CCmdUI& ui);
  void OnSynchronize(uint32_t id);
  void OnUpdateSynchronize(CCmdUI& ui);
  void OnNextTrack(uint32_t id);
  void OnUpdateNextTrack(CCmdUI& ui);
  void OnPrevTrack(uint32_t id);
  void OnUpdatePrevTrack(CCmdUI& ui);
  void OnMappingDiagnostics(uint32_t id);
  // Realtime > Set Play Range...: the play range in whole measures, and the loop.
  void OnSetPlayRange(uint32_t id);
  // The main frame the view's frame stands in (nullptr outside one).
  CMDIFrameWnd* MainFrame() const;
  void OnDeleteTrack(uint32_t id);
  void OnUpdateDeleteTrack(CCmdUI& ui);
  // The realtime commands sent to the view, and Record New Track (the transport's).
  void OnRealtimeCommand(uint32_t id);
  void OnUpdateRealtimeCommand(CCmdUI& ui);
  void OnRecordNewTrack(uint32_t id);
  void OnUpdateRecordNewTrack(CCmdUI& ui);
  CSequencePlayback* Playback() const;
  // The step-time commands (310-327): from the keypad while the recorder is in step time, or
  // sent (the step-time window's keys); Shift or Ctrl adds a rest after a length.
  int StepKeyCommand(const QKeyEvent& e) const;
  void OnStepCommand(uint32_t id);
  void OnUpdateStepCommand(CCmdUI& ui);
  bool RunStepCommand(int command, bool restAfter);

  CEventIndexList m_toolIndex;
  CMidEditToolList m_tools{*this, m_toolIndex};
  QScrollBar* m_pHorz = nullptr;
  QScrollBar* m_pVert = nullptr;
  CChanComboBox* m_pChanCombo = nullptr;
  QImage m_picture;
  QRegion m_pending;  // client parts that wait to be painted into the picture
  bool m_bClosing = false;
  bool m_bInScroll = false;
  bool m_bScrollBars = true;  // false: the bars are hidden and the client is the window
  // The zoom mode's cursors, made when first shown.
  std::unique_ptr<QCursor> m_zoomCursors[3];
  // The track and voice this view has claimed on its track (-1: none).
  int m_nClaimedTrack = -1;
  int m_nClaimedSlot = -1;
  mutable std::unique_ptr<CMidDocCommands> m_pCommands;
};

}  // namespace vuvoze
