#pragma once
// CEMFView: the view of a score document. It shows the score in one of three layouts (one
// page at a time, all pages stacked top to bottom, or all pages side by side) at one of
// twelve zoom steps, scrolls beyond the 16-bit range of scroll bars by scroll units, takes the
// keys of the score, and runs the view's commands: layouts, pages, zoom, view options, edit
// modes and palette tools, picture copy and printing.
//
// Index
//   emf_view.cpp            construction, updates, layouts, scrolling, painting, status
//   emf_view_keys.cpp       keys, page navigation, layout commands, picture copy
//   emf_view_commands.cpp   the command table: tools, modes, options, zoom, printing
//   emf_view_mouse.cpp      presses, drags and releases: hit symbols, bands, tools, trackers,
//                           Edit Shape, the drag-move, hand scrolling, zoom clicks, autoscroll
//   emf_view_select.cpp     the rubber band's selection, the staff under the pointer
//   emf_view_follow.cpp     the playback follow display: lit chords, page turns, the stop
//   emf_view_zoom.cpp       the Zoom Window's source: its paint, its commands, steering
//   emf_view_image.cpp      the image pane: the scanned pages above the score, its cache of
//                           three pages, the hint box, scrolling with the score pane
//
// The view reaches its score only through the document's editor (a score context) and works
// on its own cursor row (m_nRow): 1 or 2 for a view of its own, 0 when both are taken.

#include <QImage>
#include <QPointer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QBasicTimer>

#include "document/pane_image_doc.h"
#include "editor/drag_trackers.h"
#include "editor/ledger_feedback.h"
#include "editor/score_editor.h"
#include "images/page_image.h"
#include "notation/staff_geometry.h"
#include "platform/gfx/device_units.h"
#include "platform/gui/frame.h"
#include "platform/gui/selection_tracker.h"
#include "store/record_tags.h"
#include "view/emf_doc_commands.h"
#include "view/page_slots.h"
#include "view/scroll_units.h"

#include <QMenu>
class QScrollBar;
class QToolButton;
class QPrinter;

namespace vuvoze {

class CEMFDoc;
class CPaletteSet;
class CZoomWnd;
struct CScoreViewEnvironment;

// The zoom steps in percent, index 0..11.
constexpr int kZoomSteps[] = {8, 10, 12, 14, 16, 20, 25, 33, 50, 100, 200, 400};
constexpr int kZoomCount = 12;
constexpr int kZoom100 = 9;

// The colours of a bilevel page image's ink and paper as a view shows them (0x00BBGGRR).
struct PageColours {
  uint32_t ink = 0x000000;
  uint32_t paper = 0xFFFFFF;
};

// The Application block's bit of View > Hint Box, and the box's half size around the pointer.
constexpr uint32_t kAppHintBoxBit = 0x2000000;
constexpr int kHintBoxHalf = 40;

// View commands that other code names.
constexpr uint32_t ID_VIEW_PREVIOUS_PAGE = 32807;
constexpr uint32_t ID_VIEW_NEXT_PAGE = 32808;
constexpr uint32_t ID_VIEW_TRUE_SCROLLING = 32809;
constexpr uint32_t ID_VIEW_VERTICAL = 32810;
constexpr uint32_t ID_VIEW_HORIZONTAL = 32811;
constexpr uint32_t ID_VIEW_GOTO = 32876;
// The Escape key's edit-mode command.
constexpr uint32_t kCmdEscapeMode = 2;
constexpr uint32_t ID_VIEW_ZOOM_FIRST = 270;
constexpr uint32_t ID_VIEW_ZOOM_LAST = 281;
constexpr uint32_t ID_FILE_PRINT = 57607;
constexpr uint32_t ID_FILE_PRINT_PREVIEW = 57609;
// The space bar's play command of a score window (also what the transport bar's Play sends
// to a score whose sequence it drives).
constexpr uint32_t ID_PLAY_FROM_VIEW = 32922;
constexpr uint32_t ID_EDIT_COPY = 57634;
constexpr uint32_t ID_EDIT_CLEAR = 57632;
constexpr uint32_t ID_EDIT_CUT = 57635;
constexpr uint32_t ID_EDIT_PASTE = 57637;
constexpr uint32_t ID_EDIT_PASTE_REPLACE = 57639;

// Whether an Edit command of the score view is enabled: Copy always (the selection, else a
// picture of the rectangle or the page), Cut and Delete with a selection of the score (a
// FindSelectionKind value), Paste and Paste Replace while the clipboard holds a score content.
bool IsScoreEditCommandEnabled(uint32_t id, int selectionKind, bool clipboardHoldsScore);
constexpr uint32_t ID_EDIT_SELECT_ALL = 57642;

class CEMFView : public CView, public IEditorView {
 public:
  CEMFView(CDocTemplate& tmpl, CEMFDoc& doc, CScoreViewEnvironment& env);
  ~CEMFView() override;

  CEMFDoc& Document() const { return m_doc; }
  // The document's commands (Tempo, measure numbering) come after the view's.
  CCmdTarget* GetDocumentTarget() const override { return &m_docCommands; }
  CScoreEditor* Editor() const;
  CScoreViewEnvironment& Environment() const { return m_env; }
  // The view block the window shows its score with: the score's own, the environment's
  // (the program's) while the window has no score; null when neither exists.
  uint8_t* ViewSettings() const;
  // A View-menu choice changed `count` bytes at `offset` of ViewSettings(): the environment's
  // block takes them too, so that scores opened later start from the last choice.
  void ViewSettingsChanged(size_t offset, size_t count);

  // ---- life and updates (emf_view.cpp) -----------------------------------------------------
  // Takes a free cursor row, selects the quarter-note tool when no tool is current, and lays
  // the score out (hint 0).
  void OnInitialUpdate() override;
  void OnUpdate(IDocumentObserver* sender, long hint, void* object) override;
  void OnActivateView(bool active) override;

  // ---- layout and zoom ---------------------------------------------------------------------
  int Layout() const { return m_nLayout; }
  void SetLayout(int layout);
  int ZoomIndex() const { return m_nZoom; }
  int ZoomPercent() const { return kZoomSteps[m_nZoom]; }
  const CZoomRatio& Zoom() const { return m_zoomRatio; }
  // Zooms to index (clamped) keeping the centre, or the given device point of the client, in
  // place; the index is remembered for new views.
  void SetZoom(int index, const QPoint* point = nullptr);
  // The layout's logical size (the page in the page layout).
  Size LayoutSize() const { return m_sizeLayout; }
  int Row() const { return m_nRow; }
  // Pixels of the page frames in the strips (an outline, and a shadow when above 1).
  void SetFrameWidth(int pixels) { m_nFrameWidth = std::max(0, pixels); }

  // ---- scrolling -----------------------------------------------------------------------------
  CScrollUnits& Scroll() { return m_scroll; }
  const CScrollUnits& Scroll() const { return m_scroll; }
  // The client area (the view less its scroll bars and buttons).
  QRect ClientRect() const;
  // Scrolls so that device pixel (x, y) of the layout is at the top-left of the client.
  void ScrollToDevicePoint(int64_t x, int64_t y);
  // Scrolls to (x, y) device pixels from the top-left of the row's page.
  void ScrollToRowPoint(int row, int x, int y);
  // A scroll-bar request (see scroll_units.h).
  bool OnScroll(int code, int thumb);
  QScrollBar* VerticalBar() const { return m_pVBar; }
  QScrollBar* HorizontalBar() const { return m_pHBar; }
  QToolButton* LayoutButton(int i) const { return m_aButtons[size_t(i)]; }

  // ---- painting ------------------------------------------------------------------------------
  // Draws what the client shows of the score into painter (the client's top-left at the
  // painter's origin) for the logical... device rectangle rect of the client.
  void DrawScorePane(QPainter& p, const QRect& rect);
  // The picture Edit > Copy puts on the clipboard: the whole page in the page layout, the
  // tracker's rectangle in the strips; at 1:1 unless the view option asks for the view's zoom.
  QImage CopyPicture();
  // Prints the pages from..to (1-based, 0: all) of the score, each page at the printer's
  // resolution through the page drawing; false when nothing could be printed.
  bool PrintScore(QPrinter& printer, int from = 0, int to = 0);
  // The pages of the score in print order: (score-part, page).
  int CountScorePages() const;

  // ---- keys and pages (emf_view_keys.cpp) ----------------------------------------------------
  void NextPage(bool ctrl = false);
  void PreviousPage(bool shift = false);
  bool IsFirstPageOfScore() const;
  bool IsLastPageOfScore() const;
  // The status-bar texts for the view: part, page, point, size, zoom.
  void ShowStatus();

  // ---- a text or lyric typed on the page (emf_view_text.cpp) ----------------------------------
  // While the Text tool (a text) or the Lyric tool (a lyric) has an edit open, every key
  // belongs to it (only the clipboard commands' accelerators reach the frame): the keys the
  // edit uses, and the characters typed, in the score's code page; a character it cannot hold
  // is refused with a message. True when the key went to the edit.
  bool TextEditKeyPress(QKeyEvent* e);
  // Characters typed (or composed by an input method) into the open edit; true when one was
  // taken.
  bool TypeTextCharacters(const QString& text);
  // Closes the open edit and repaints where it stood; true when one was open.
  bool CommitTextEditAndRedraw();
  // Closes the edit unless its tool still allows it: a text stays open with the Text tool in
  // Change mode, a lyric with the Lyric tool in Insert or Change mode.
  void CloseTextEditOutsideItsTool();
  // The clipboard commands inside an open edit: Copy, Cut, Delete, Paste and Paste Replace act
  // on its text. False when no edit is open.
  bool TextEditClipboard(uint32_t id);
  bool HasOpenTextEdit() const;
  bool TakesTypedText() const override { return HasOpenTextEdit(); }
  bool LetsAcceleratorThrough(uint32_t id) const override;

  // ---- Go To (emf_view_goto.cpp) -------------------------------------------------------------
  // The view's row (and row 0 after it) to score part `number` (kGoToPart), page `number` of
  // its part (kGoToPage) or the system of displayed measure `number` (kGoToMeasure), then
  // scrolled there: the measure's barline with a staff's height of room, else the page's
  // top-left. Nothing for a part, page or measure the score does not have.
  void GoToTarget(int kind, int number);
  // Lays the view out again and scrolls to (x, y) logical units of the row's page.
  void ScrollToPagePoint(int x, int y);
  // The view's row to the measure the error check marked (row 0 copies it), scrolled to the
  // marked rectangle's top-left less its height on both axes. Nothing without a mark.
  void ScrollToMark();

  // ---- playback follow (emf_view_follow.cpp) -------------------------------------------------
  // The follow messages of the score's sequence (0x601-0x605, 0x607); each is acknowledged.
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  // A played note (on) or its end, or a sung syllable, at record `offset` of the staff that
  // lParam names (bits 0-28 its ScorePos, bits 29-31 the verse + 1): lit or unlit in the
  // editor's follow queue and shown, the page turned or the strip scrolled to it.
  void ShowFollowEvent(int offset, uint32_t lParam, bool on);
  // Playback stopped: nothing stays lit, row 0 goes to the last played position.
  void StopFollow();
  // While the score's sequence plays into this view, the view keeps its own page (a relayout
  // does not bring it back to row 0's).
  bool IsFollowing() const { return m_bFollowing; }
  // ---- the image pane (emf_view_image.cpp) --------------------------------------------------
  // A window of two panes shows the scanned pages in its upper pane (the image pane) and the
  // score in its lower pane (the score pane); a window of one pane is a score pane.
  bool IsImagePane() const { return m_bImagePane; }
  bool IsScorePane() const { return !m_bImagePane; }
  // The other pane of the window; this view in a window of one pane.
  CEMFView* GetPartnerPane() const;
  // This (new) view becomes the image pane over `partner`: zoom, row and layout copied.
  void BecomeImagePane(const CEMFView& partner);
  // The row's page image handed by the document to the pane's image document as its page
  // `slot`; only once a page of the view named an image file that exists. False when nothing
  // was loaded.
  bool LoadPageImage(int slot);
  // The pane's image document; null in a score pane or while the program provides none.
  const IPaneImageDoc* ImageDoc() const { return m_pImageDoc.get(); }
  // The image at the view's zoom (or at percent), origin 0, its ink and paper in the view's
  // colours.
  void PreparePageImage(CPageImage& image, int percent = 0) const;
  // The colours the view shows a bilevel page image's ink and paper in (0x00BBGGRR).
  PageColours PageImageColours() const;
  // The scanned pages where the partner shows the score's pages.
  void DrawImagePane(QPainter& p, const QRect& rect);
  // The hint box over the image pane at a client rectangle (empty: the box goes): the box
  // drawn before is removed, the new one kept and drawn. Nothing in a score pane.
  void DrawHintBox(const QRect& box);
  QRect HintBox() const { return m_rcHintBox; }
  // Which page each of the three cached images holds; age -1: empty, 0: drawn last.
  struct ImageSlot {
    int part = -1;
    int page = -1;
    int age = -1;
  };
  const std::array<ImageSlot, 3>& ImageSlots() const { return m_imageSlots; }
  // All three cached images forgotten (a new layout or zoom draws them again).
  void EmptyImageCache();
  // The partner follows this pane's scroll position (the image pane only while the row's page
  // image can be found).
  void ScrollPartner();

  // ---- the Zoom Window (emf_view_zoom.cpp) ---------------------------------------------------
  // The program's Zoom Window (the environment's), null when it has none.
  CZoomWnd* ZoomWindow() const;
  // Whether the Zoom Window shows a source when asked (WM_ZOOM_QUERYSOURCE): Image mode while
  // it holds a page image, VEZ mode (and Image mode over a page without one) in every layout
  // without controller panes.
  bool ZoomPaintsAll() const;
  // The score can be drawn magnified: a score is shown and no controller panes cover it.
  bool ZoomShowsScore() const;
  // Paints the magnified piece around the Zoom Window's point into its painter: the page image
  // in Image mode, the score in VEZ mode and over a page that has no image; false when the
  // window is missing or hidden.
  bool PaintZoom(QPainter& p, intptr_t paintValue);
  // The Zoom Window shows the region around page point (logical units of row 0's page, which
  // is the page under the pointer in every layout), this view being its first source.
  void SteerZoomWindow(const Point& page);

  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;
  bool MarkKeyHeld() const { return m_bMarkKey; }

  // ---- mouse (emf_view_mouse.cpp) ------------------------------------------------------------
  // A left button pressed in the score and not yet released.
  bool IsDragging() const override { return m_bDragging; }
  bool PlacesMarksAutomatically() const override { return m_bAutoPlace != 0; }
  // Ends whatever drag runs (Edit Shape, the drag-move, a tracker, a band) leaving the score as
  // the press found it; true when one ran.
  bool CancelDrag();
  // Inserts the current tool at the page rectangle (the top-left corner is the point of the
  // action) of row 0's page; false when nothing changed.
  bool InsertAtRect(const Rect& rect);
  // Whether a band (page units) lies on the active staff: its middle within the staff's free
  // room from the staff above to the one below.
  bool BandMeetsActiveStaff(const Rect& band);
  // The rubber band's rectangle (page units of row 0's page) selects as a band does; the area
  // that changed is redrawn. False when nothing is selected.
  bool SelectInRect(const Rect& band, bool replace);
  // Row 0 to the staff under the page point of the view's page; true when it moved (or took
  // the view's page), with the area to redraw.
  bool FollowStaffUnderPointer(Point page, Rect* redraw);
  // A press acts on the staff under it: the staff whose rectangle holds the page point; beside
  // every staff, the nearest staff of the page, except that the active staff stays for a
  // point in its system unless the current tool places its symbols beside a staff.
  void PressOnStaffUnder(Point page);
  // Row 0 to the staff nearest the page point (within the active staff's system only with
  // withinSystem); true when it moved there.
  bool TakeStaffBeside(Point page, bool withinSystem);
  // Whether the current tool and edit mode place symbols beside the staff nearest the press:
  // a mark, line, text or note-mark tool in Insert, Change or Delete by Group mode, with
  // neither Caps Lock nor Tab holding the active staff.
  bool PlacesBesideStaff() const;
  // While on, a press in Insert mode selects or deselects the stem under it instead of
  // inserting: the tools that act on several stems turn it on while they collect them.
  void SetStemClickSelection(bool on) { m_bStemClickSelection = on; }
  // A page rectangle of row 0's page in client pixels.
  QRect PageToClient(const Rect& page) const;
  // The Properties mode's context menu (System and Staff: insert above, below, remove);
  // null without a main frame.
  std::unique_ptr<QMenu> PropertiesMenu();
  // The Voice Color button's menu: voices 1 to 4 with their colours, the current voice
  // checked; each item runs its voice command (300 to 303).
  std::unique_ptr<QMenu> VoiceMenu();
  // The voice menu the Voice Color button opened last, while it is open.
  QMenu* OpenVoiceMenu() const { return m_voiceMenu.data(); }
  // Row 0 to the page under a client point (the view's page in the page layout, the page of
  // the slot under it in the strips), and the point in that page's logical units. False off
  // every page or without a score.
  bool EditRowToPageAt(const QPoint& client, Point* page);
  // Where the ledger strokes of note entry are shown: the page point and the geometry of the
  // staff under the pointer; none while no note tool enters notes.
  const std::optional<Point>& LedgerPoint() const { return m_ledgerPage; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  // The caret of an open text edit, on the page being painted (painter at the page's origin).
  void DrawTextCaret(QPainter& p);
  // Repaints the open edit's area, grown by 10 units.
  void RedrawTextEdit();
  // Shows the caret and starts its blinking over (stopped when no edit is open).
  void RestartCaretBlink();
  // One blink: the caret hidden or shown again.
  void BlinkCaret();
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  // Tab belongs to the score (the lyrics' syllables, holding the active staff), not to moving
  // the keyboard focus.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  friend struct EMFViewCommands;
  // A full update (hint 0): the row follows row 0, the layout size and scroll units are set
  // again keeping the centre.
  void Relayout(const QPoint* anchor = nullptr, int oldZoomPercent = 0);
  // Relayout's work for the page the view's row stands on now.
  void LayOutRowPage(const QPoint* anchor = nullptr, int oldZoomPercent = 0);
  // The follow slot is forgotten (the layout or the client's size changed).
  void ForgetFollowSlot();
  // The follow display's acknowledgement of one message to the score's sequence.
  void AckFollow(uint32_t message);
  // The first note played: a window of two panes gives the score pane the whole window.
  void TakeWindowForPlayback();
  void UpdateScrollBars();
  void PlaceChildren();
  void UpdateLayoutButtons();
  void DrawPageLayout(QPainter& p, const QRect& rect);
  void DrawStrip(QPainter& p, const QRect& rect);
  // The graphical controllers over the staves (emf_view_controllers.cpp): the bracket around
  // one paint of the score pane (the panes the paint no longer places are hidden when it
  // covers the whole client), where the page being drawn lies in the client, and the
  // write-back of a pane's stroke as one undo step.
  void BeginControllerPaint(const QRect& rect);
  void EndControllerPaint();
  void SetControllerOrigin(const QPoint& pageTopLeft);
  void OnControllerPaneEdited(CGrCtPane& pane);
  // Writes the edited tempo panes into the score as a version of its own (after a stroke in a
  // tempo pane); the score's sequence is made again.
  // False when nothing was stored.
  bool WriteBackTempo();
  // The notice that the point drawn at x in the tempo pane of key went elsewhere.
  void TellIfTempoPointMoved(uint32_t key, double x);
  PageStripGeometry StripGeometry() const;
  // The cursor row this view stands on after a page step of row 0.
  void FollowEditRow(int depth);
  bool IsBuilding() const;
  QColor BackgroundColour() const;
  QColor WorkspaceColour() const;
  void RedrawAll(bool relayout);
  // The press of either button, as the left button's (right: the right button is down).
  void Press(QMouseEvent* e, bool right);
  // M is held with a spanner tool in Insert mode: presses pick the spanner's ends, moves and
  // releases do nothing else.
  bool SpannerAnchorPress() const;
  // A press began an edit while the score's sequence plays: the sequence pauses.
  void PausePlaybackForEdit();
  // The output device and channel of the first voice of row 0's staff, handed to MIDI thru.
  void HandStaffToThru();
  // While Caps Lock is on or Tab is held the active staff stays where it is.
  bool FollowingHeldBack() const;
  // The release of either button.
  void Release(QMouseEvent* e);
  // The page point of a client point, row 0 on that page (false off every page).
  bool MapPoint(const QPoint& client, Point* page);
  // Repaints a page rectangle of row 0's page in every view of the document.
  void RedrawPageArea(const Rect& page);
  // The band's rectangle in page units of row 0's page.
  Rect BandPageRect() const;
  // The band in device pixels of a strip layout selects on every page it meets (from the page
  // under its leading edge, within that page's score-part), whole systems on the pages it goes
  // beyond; the selection is replaced unless `replace` is false. Row 0 is kept.
  bool SelectInStripRect(const Rect& layout, bool replace);
  // Whether the band's frame is drawn: while it is dragged (except while autoscroll moves the
  // picture under it), and after a right-button Select, which keeps it.
  bool BandFrameShown() const;
  // One step of autoscroll while a band is dragged outside the client; true while it goes on.
  bool AutoScrollStep(const QPoint& client);
  void ShowPointStatus(const Point& page);
  void ShowBandStatus(const Rect& band);
  // Says in the status bar why the tool's click or drag changed nothing (why: the editor's
  // string id, %1 the tool's name); why 0 clears a reason shown before.
  void ShowToolRefusal(uint32_t why, int tool);
  bool m_bRefusalShown = false;
  // The ledger feedback follows the pointer while a note or rest tool inserts notes.
  void TrackLedgerFeedback(const QPoint& client);
  // The client area the ledger strokes can cover now; empty when none are shown.
  QRect LedgerArea() const;
  void DrawLedgerFeedback(QPainter& p);

  // Commands (emf_view_commands.cpp).
  void OnTool(uint32_t id);
  void OnUpdateTool(CCmdUI& ui);
  void OnEditMode(uint32_t id);
  void OnUpdateEditMode(CCmdUI& ui);
  // The Escape key's command: out of Edit Shape into the Properties mode, no tool chosen.
  void OnEscapeMode(uint32_t id);
  void OnZoom(uint32_t id);
  void OnUpdateZoom(CCmdUI& ui);
  void OnLayoutCommand(uint32_t id);
  void OnUpdateLayoutCommand(CCmdUI& ui);
  void OnPageCommand(uint32_t id);
  void OnUpdatePageCommand(CCmdUI& ui);
  void OnViewOption(uint32_t id);
  void OnUpdateViewOption(CCmdUI& ui);
  // The voice commands (emf_view_voices.cpp): the Voice Color button, the voice items 300 to
  // 304 and Voice Visibility.
  void OnVoiceColor(uint32_t id);
  void OnUpdateVoiceColor(CCmdUI& ui);
  void OnVoiceItem(uint32_t id);
  void OnUpdateVoiceItem(CCmdUI& ui);
  void OnVoiceVisibility(uint32_t id);
  // Options > Define Colors > Voices and Hidden Symbols: the colour dialogs on the view's
  // block, taken by the program's block too; the view redrawn after OK.
  void OnDefineColors(uint32_t id);
  // The colour mode of the VEZView block (0 Part > Black, 1 Voice, 2 Part > Color).
  int ColourMode() const;
  // The VEZ tool bar's voice buttons drawn for the current voice and colour mode.
  void ShowVoiceState();
  QPoint VoiceMenuPosition(const QSize& menu) const;
  void OnControllers(uint32_t id);
  void OnUpdateControllers(CCmdUI& ui);
  // The controllers' display becomes display in every open score (nothing when it is so
  // already), the scores are updated, and Filled and Line View show their tool bar.
  void ChooseControllerDisplay(int display);
  // The open scores (this view's among them).
  std::vector<CEMFDoc*> OpenScores();
  // Update Graphical Controllers (with a tempo graph behind the staves).
  void OnUpdateGraphicalControllers(uint32_t id);
  void OnUpdateUpdateControllers(CCmdUI& ui);
  // View > Cross-measure Beams > Do Not Break.
  void OnCrossMeasureBeams(uint32_t id);
  void OnUpdateCrossMeasureBeams(CCmdUI& ui);
  // View > Image Information: the scanned page of row 0's page.
  void OnImageInformation(uint32_t id);
  void OnUpdateImageInformation(CCmdUI& ui);
  // Options > Define Colors > Background > Image Pane..., VEZ Pane...
  void OnBackgroundColour(uint32_t id);
  // View > Chord Symbols > Fonts...
  void OnChordSymbolFonts(uint32_t id);
  // Edit > Line.
  void OnEditLine(uint32_t id);
  // The space bar (and the transport bar's Play): Play/Pause while this window is active.
  void OnPlayFromView(uint32_t id);
  void OnCopy(uint32_t id);
  // The single-key tool shortcuts (A, C, D, F, V, X, Z).
  void OnToolShortcut(uint32_t id);
  // Edit > Cut, Paste, Paste Replace, Delete on the score's selection and the clipboard.
  void OnEditClipboard(uint32_t id);
  void OnUpdateEditClipboard(CCmdUI& ui);
  void OnSelectAll(uint32_t id);
  // Window > New Window: a second view of the score, while it has fewer than two.
  void OnWindowNew(uint32_t id);
  void OnUpdateWindowNew(CCmdUI& ui);
  void OnPrint(uint32_t id);
  // Edit > Guitar Chord Library...
  void OnGuitarChordLibrary(uint32_t id);
  // View > Zoom Window and Window > Zoom Window (emf_view_zoom.cpp).
  void OnZoomWindow(uint32_t id);
  void OnUpdateZoomWindow(CCmdUI& ui);
  // The view the Zoom Window commands act for: the score pane of a split window.
  CEMFView& ScorePane();
  // The score window split into the image pane above the score (when its page has an image).
  void SplitForImagePane();
  // View > Associate Image Files (emf_view_image.cpp).
  void OnAssociateImages(uint32_t id);
  // View > Go To (emf_view_goto.cpp).
  void OnGoTo(uint32_t id);

  CEMFDoc& m_doc;
  mutable CEMFDocCommands m_docCommands{m_doc};
  CScoreViewEnvironment& m_env;
  CPaletteSet& m_palettes;
  int m_nRow = 0;
  // The score-part and page the Zoom Window's point lies on (-1: the page the view shows): in
  // the strips the pointer may be over any page of the layout.
  int m_nZoomPart = -1, m_nZoomPage = -1;
  int m_nPageGap = 200;
  int m_nLayout = kLayoutPage;
  int m_nFrameWidth = 3;
  Size m_sizeLayout;
  uint32_t m_dwViewFlags = 0;
  CSelectionTracker m_tracker;
  int m_nZoom = kZoom100;
  CZoomRatio m_zoomRatio{100, 100};
  CScrollUnits m_scroll;
  QScrollBar* m_pVBar;
  QScrollBar* m_pHBar;
  std::array<QToolButton*, 5> m_aButtons{};
  QPointer<QMenu> m_voiceMenu;
  QImage m_offscreen;  // the page layout's picture, remade when the client's size changes
  bool m_bMarkKey = false;
  bool m_bTabHeld = false;
  bool m_bCapsLock = false;  // toggled by the Caps Lock key as the view sees it
  bool m_bStructureMode = false;
  bool m_bInitialised = false;
  bool m_bSettingBars = false;
  QPoint m_ptLast;
  int m_nLastBeamTool = 0;  // the beam tool F gives back (0: none yet)
  bool m_bDragging = false;
  // The automatic-placement flag: hairpins the tools enter are moved clear of the staff and
  // its stems, and trills take their extent from the selected chords. Off (the marks stay
  // where the user put them) unless set.
  uint8_t m_bAutoPlace = 0;
  // The press in progress: its behaviour word, the hand tool's anchor, the band's overshoot
  // outside the client (autoscroll), whether an Edit Shape press took it.
  int m_dwToolClass = 0;
  QPoint m_ptHandAnchor;
  QPoint m_ptOvershoot;
  bool m_bBandShown = false;
  bool m_bBandActive = false;
  bool m_bShapePress = false;
  bool m_bStemClickSelection = false;
  bool m_bEscapeCancelled = false;  // the Escape being released ended a drag
  QBasicTimer m_autoScroll;
  // The caret of an open text edit blinks: shown while m_bCaretOn, at m_rcCaret (window
  // pixels) as last drawn.
  QBasicTimer m_caretBlink;
  bool m_bCaretOn = true;
  QRect m_rcCaret;
  // The editor engine's drag trackers.
  CNoteDragTracker m_changeTracker;
  CGuitarChordDragTracker m_chordSymbolTracker;
  CTextDragTracker m_textTracker{kTagText};
  CLyricLineDragTracker m_shapeTracker;
  CHeadingDragTracker m_headingTracker;  // The ledger feedback of note entry, drawn over the page at each paint.
  CLedgerFeedback m_ledger;
  // The follow display: the layout position of the followed page and which page it is.
  QPoint m_ptFollowSlot;
  int m_nFollowPage = -1;
  bool m_bFollowing = false;
  std::optional<Point> m_ledgerPage;
  CStaffGeometry m_ledgerStaff;
  // The image pane. m_dwViewFlags gets this bit once a page of the view named an image file
  // that exists; page images are loaded only while it is set.
  static constexpr uint32_t kViewPageImages = 0x4;
  bool m_bImagePane = false;
  // The pane's image document: slot i of m_imageSlots is its page i. Made with the pane;
  // null while the program provides none (the pane then shows no pages).
  std::unique_ptr<IPaneImageDoc> m_pImageDoc;
  std::array<ImageSlot, 3> m_imageSlots{};
  QRect m_rcHintBox;
  // Set while a question about a page's resolution waits to be asked after the paint.
  bool m_bResolutionAskPosted = false;
  // The slot whose image document page shows the page (part, page), loaded into a free or
  // the oldest slot when none holds it; -1 when the page's image cannot be loaded.
  int CachedPageImage(int part, int page);
  // Asks what the page images loaded during a paint left to ask (their resolution), once the
  // paint is over, and loads them again when an answer changed one.
  void PostResolutionQuestions();
  bool RowPageHasImage() const;
};

}  // namespace vuvoze
