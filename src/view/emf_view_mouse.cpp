// The score view's mouse: a press hits the symbol under it and does what the edit mode and
// the palette tool say (a tool applied, a rubber band, an Edit Shape gesture, the drag-move of
// selected chords, a drag tracker, a zoom click, hand scrolling, a picked tool with Ctrl); the
// moves follow it and the release ends it. A drag released outside the window, or ended with
// Escape, leaves the score as the press found it.

#include <algorithm>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include "document/emf_doc.h"
#include "document/score_clipboard.h"
#include "editor/articulation_eraser.h"
#include "editor/hit_test.h"
#include "editor/layout_dispatch.h"
#include "editor/page_rects.h"
#include "editor/palette_symbols.h"
#include "editor/score_selection.h"
#include "editor/stem_commands.h"
#include "editor/text_layout.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gfx/clipboard_data.h"
#include "platform/gfx/draw_context.h"
#include "platform/gui/bars.h"
#include "platform/gui/winapp.h"
#include "scorecontext/score_controllers.h"
#include "store/row_guards.h"
#include "store/selection.h"
#include "store/store.h"
#include "store/undo_history.h"
#include "view/emf_view.h"
#include "view/page_slots.h"
#include "view/palette_set.h"
#include "view/palette_tools.h"
#include "view/view_environment.h"
#include "view/zoom_wnd.h"

namespace vuvoze {

namespace {

// The note and rest tools that enter notes, from the breve to the cluster.
constexpr int kFirstEntryTool = kToolBreve;
constexpr int kLastEntryTool = kToolCluster;
// The Edit Shape command a double click posts in Edit Shape mode.
constexpr uint32_t kCmdEditShapeMode = 32957;
// The Properties mode's context menu: its first popup.
constexpr uint32_t kPropertiesMenu = 22502;
// A redraw area grows by this much around what changed (page units).
constexpr int kShapeMarginX = 10, kShapeMarginY = 20, kDragMargin = 20;
// Above and below the system redrawn while a band marks the stems a trill covers, page units.
constexpr int kTrillBandMargin = 50;
// A Ctrl+click narrower or lower than this (pixels) adds to the selection.
constexpr int kAddClickSize = 8;
// The Legato tool, whose band slurs the chords of the active staff it covers.
constexpr int kToolLegato = 16436;
// "The slur was dragged over a staff that is not the active one ..."
constexpr uint32_t kIdsSlurOnInactiveStaff = 65343;
// The status bar's message pane and its idle text.
constexpr int kMessagePane = 0;
constexpr uint32_t kIdsReady = 57345;

// The tools whose marks take their extent from the chords selected on the staff: Legato, the
// two hairpins and the line marks (ottava lines, ritenuto, accelerando, the worded crescendo and
// decrescendo).
bool TakesChordsOfBandWidth(int tool) {
  return tool == kToolLegato || tool == kToolCrescendo || tool == kToolDecrescendo ||
         g_LineTable.FindCommand(tool) >= 0;
}

unsigned ButtonsOf(Qt::MouseButtons b) {
  return (b & Qt::LeftButton ? kMouseLeft : 0u) | (b & Qt::RightButton ? kMouseRight : 0u);
}

}  // namespace

// ---- points ----------------------------------------------------------------------------------------

bool CEMFView::EditRowToPageAt(const QPoint& client, Point* page) {
  CScoreEditor* ed = Editor();
  if (!ed || !page) return false;
  int64_t x = client.x() + m_scroll.TrueX(), y = client.y() + m_scroll.TrueY();
  if (m_nLayout == kLayoutPage) {
    if (ed->CopyRowPosition(kEditRow, m_nRow, kDepthPage) != kDepthPage) return false;
  } else {
    const bool vertical = m_nLayout == kLayoutVertical;
    CRowPosition keep(ed, kWalkRow, true);
    PageSlot slot;
    if (!FindPageSlot(*ed, kWalkRow, StripGeometry(), int(vertical ? y : x), 0, &slot)) return false;
    if (ed->CopyRowPosition(kEditRow, kWalkRow, kDepthPage) != kDepthPage) return false;
    x -= vertical ? slot.cross : slot.along;
    y -= vertical ? slot.along : slot.cross;
  }
  page->x = m_zoomRatio.Unscale(int(x));
  page->y = m_zoomRatio.Unscale(int(y));
  const Size size = StripLayoutSize(*ed, kEditRow, kLayoutPage, m_nPageGap, m_nFrameWidth);
  return page->x >= 0 && page->y >= 0 && page->x < size.cx && page->y < size.cy;
}

bool CEMFView::MapPoint(const QPoint& client, Point* page) {
  CScoreEditor* ed = Editor();
  if (!ed) return false;
  // Row 0 stays on its staff when the point lies on its page already.
  const int part = GetPartIndex(ed->GetScore(), kEditRow), pageIndex = GetPageIndex(ed->GetScore(), kEditRow);
  StorePosition kept;
  SavePosition(ed->GetScore(), kEditRow, &kept);
  if (!EditRowToPageAt(client, page)) {
    RestorePosition(ed->GetScore(), kEditRow, &kept);
    return false;
  }
  ScoreHeader* h = ed->GetScore();
  if (GetPartIndex(h, kEditRow) == part && GetPageIndex(h, kEditRow) == pageIndex)
    RestorePosition(h, kEditRow, &kept);
  else
    DescendToStaff(h, kEditRow);
  return true;
}

QRect CEMFView::PageToClient(const Rect& page) const {
  Rect r = page;
  m_zoomRatio.ScaleRect(r);
  QPoint origin(0, 0);
  PageSlot slot;
  if (m_nLayout != kLayoutPage && Editor() && SlotOfRowPage(*Editor(), kEditRow, StripGeometry(), &slot))
    origin = m_nLayout == kLayoutVertical ? QPoint(slot.cross, slot.along) : QPoint(slot.along, slot.cross);
  return QRect(int(r.left + origin.x() - m_scroll.TrueX()), int(r.top + origin.y() - m_scroll.TrueY()), r.Width() + 1,
               r.Height() + 1);
}

void CEMFView::RedrawPageArea(const Rect& page) {
  if (page.Width() <= 0 && page.Height() <= 0) {
    m_doc.UpdateAllViews(nullptr, kHintRepaint, nullptr);
    return;
  }
  ScoreRedrawArea area;
  area.m_rect = page;
  m_doc.UpdateAllViews(nullptr, kHintRepaint, &area);
}

Rect CEMFView::BandPageRect() const {
  Rect r = NormalizeRect(m_tracker.m_rect);
  PageSlot slot;
  if (m_nLayout != kLayoutPage && Editor() && SlotOfRowPage(*Editor(), kEditRow, StripGeometry(), &slot)) {
    const int ox = m_nLayout == kLayoutVertical ? slot.cross : slot.along;
    const int oy = m_nLayout == kLayoutVertical ? slot.along : slot.cross;
    r = {r.left - ox, r.top - oy, r.right - ox, r.bottom - oy};
  }
  m_zoomRatio.UnscaleRect(r);
  return r;
}

bool CEMFView::FollowStaffUnderPointer(Point page, Rect* redraw) {
  CScoreEditor* ed = Editor();
  if (!ed) return false;
  ScoreHeader* h = ed->GetScore();
  if (ed->CompareRowPositions(kEditRow, m_nRow, kDepthPage) != 0 || GetStaffIndex(h, kEditRow) < 0) {
    ed->CopyRowPosition(kEditRow, m_nRow, kDepthPage);
    DescendToStaff(h, kEditRow);
    if (redraw) *redraw = {};
    return true;
  }
  // The first staff whose rectangle holds the point.
  int foundSystem = -1, foundStaff = -1;
  {
    CRowPosition keep(ed, kWalkRow, true);
    if (ed->CopyRowPosition(kWalkRow, kEditRow, kDepthPage) != kDepthPage) return false;
    const int systems = GetSystemCount(h, kWalkRow);
    for (int s = 0; s < systems && foundStaff < 0; ++s) {
      if (!GoToSystem(h, kWalkRow, s)) continue;
      Rect sr;
      if (!ed->GetSystemRect(kWalkRow, &sr) || !sr.Contains(page)) continue;
      const int staves = GetStaffCount(h, kWalkRow);
      for (int t = 0; t < staves; ++t) {
        Rect tr;
        if (GoToStaff(h, kWalkRow, t) && ed->GetStaffRect(kWalkRow, &tr) && tr.Contains(page)) {
          foundSystem = s;
          foundStaff = t;
          break;
        }
      }
    }
  }
  if (foundStaff < 0) return false;
  if (GetSystemIndex(h, kEditRow) == foundSystem && GetStaffIndex(h, kEditRow) == foundStaff) return false;
  Rect before;
  ed->GetStaffRect(kEditRow, &before);
  GoToSystem(h, kEditRow, foundSystem);
  GoToStaff(h, kEditRow, foundStaff);
  Rect after;
  ed->GetStaffRect(kEditRow, &after);
  if (redraw) {
    const int grow = 2 * std::max(1, before.Height());
    *redraw = Grow({std::min(before.left, after.left), std::min(before.top, after.top),
                    std::max(before.right, after.right), std::max(before.bottom, after.bottom)},
                   grow, grow);
  }
  return true;
}

void CEMFView::PressOnStaffUnder(Point page) {
  CScoreEditor* ed = Editor();
  if (!ed) return;
  ScoreHeader* h = ed->GetScore();
  Rect followed;
  if (FollowStaffUnderPointer(page, &followed)) return;
  if (GetStaffIndex(h, kEditRow) < 0) {
    FindStaffAtY(h, page);
    return;
  }
  TakeStaffBeside(page, PlacesBesideStaff());
}

bool CEMFView::PlacesBesideStaff() const {
  const uint32_t editMode = m_palettes.Mode() & kEditModeMask;
  return (editMode == kModeInsert || editMode == kModeChange || editMode == kModeDeleteGroup) && !FollowingHeldBack() &&
         CScoreEditor::ToolPlacesBesideStaff(m_palettes.GetCurrentTool());
}

bool CEMFView::TakeStaffBeside(Point page, bool withinSystem) {
  CScoreEditor* ed = Editor();
  if (!ed) return false;
  ScoreHeader* h = ed->GetScore();
  // Beside every staff, in another system than the active staff's: the nearest staff of that
  // system. A mark clicked under a grey staff of another system went into the active staff and
  // played in its measures. Within the active staff's system the active staff stays, as the
  // pointer left it, for what stands on its lines (a note with ledger lines reaching towards
  // the next staff); a mark, line or text goes to the staff it is drawn beside there too: a
  // forte above a grey treble, the bass active, had changed the bass's volume.
  StorePosition kept;
  SavePosition(h, kEditRow, &kept);
  const int system = GetSystemIndex(h, kEditRow), staff = GetStaffIndex(h, kEditRow);
  if (!FindStaffAtY(h, page) || (GetSystemIndex(h, kEditRow) == system && !withinSystem)) {
    RestorePosition(h, kEditRow, &kept);
    return false;
  }
  // The nearest staff of that system; one in the middle between two staves belongs to the
  // upper one, as marks under a staff do.
  int nearest = -1, distance = 0;
  for (int t = 0; t < GetStaffCount(h, kEditRow); ++t) {
    Rect r;
    if (!GoToStaff(h, kEditRow, t) || !ed->GetStaffRect(kEditRow, &r)) continue;
    const int d = page.y < r.top ? r.top - page.y : page.y > r.bottom ? page.y - r.bottom : 0;
    if (nearest < 0 || d < distance) {
      nearest = t;
      distance = d;
    }
  }
  if (nearest < 0 || !GoToStaff(h, kEditRow, nearest)) {
    RestorePosition(h, kEditRow, &kept);
    return false;
  }
  if (GetSystemIndex(h, kEditRow) == system && nearest == staff) return false;
  RedrawPageArea({});
  return true;
}

// ---- the press -------------------------------------------------------------------------------------

void CEMFView::mousePressEvent(QMouseEvent* e) {
  setFocus();
  if (IsImagePane()) {
    // The scanned page is looked at, not edited: a click shows its region in the Zoom Window.
    Point page;
    if (e->button() == Qt::LeftButton && EditRowToPageAt(e->position().toPoint(), &page)) SteerZoomWindow(page);
    return;
  }
  if (e->button() == Qt::RightButton && m_palettes.HasMode(kModeProperties) && Editor() && !IsBuilding()) {
    if (std::unique_ptr<QMenu> menu = PropertiesMenu()) menu->exec(e->globalPosition().toPoint());
    return;
  }
  if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) Press(e, e->button() == Qt::RightButton);
}

std::unique_ptr<QMenu> CEMFView::PropertiesMenu() {
  CWinApp* app = CWinApp::Current();
  auto* frame = app ? dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd) : nullptr;
  return frame ? frame->BuildSubmenu(kPropertiesMenu, 0) : nullptr;
}

void CEMFView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (IsImagePane()) return;
  const bool editShape = (m_palettes.Mode() & kEditModeMask) == kModeEditShape;
  if (editShape && e->button() == Qt::LeftButton) {
    CWinApp* app = CWinApp::Current();
    if (app && app->m_pMainWnd)
      app->m_pMainWnd->PostCommand(kCmdEditShapeMode);
    else
      OnCmdMsg(kCmdEditShapeMode, nullptr);
    return;
  }
  // A double click acts as a press (the right button's as the right button's press).
  mousePressEvent(e);
}

void CEMFView::Press(QMouseEvent* e, bool right) {
  const QPoint client = e->position().toPoint();
  m_ptLast = client;
  m_ptHandAnchor = client;
  if (m_palettes.HasMode(kModeHand)) {
    m_palettes.RefreshCursor(true);
    m_bDragging = true;
    return;
  }
  CScoreEditor* ed = Editor();
  if (IsBuilding() || !ed || CancelDrag()) return;
  // Filled and Line View: the panes over the staves take the strokes, and the score itself is
  // not edited by the mouse until another display is chosen.
  if (ControllerViewSettings::FromBlock(ViewSettings()).IsWindowView()) return;
  Point page;
  if (!MapPoint(client, &page)) return;
  m_bDragging = !right;
  ed->AttachView(this);
  ed->SetPalettes(&m_palettes);
  ShowPointStatus(page);
  PressOnStaffUnder(page);
  CStaffGeometry geometry;
  ed->GetStaffGeometry(kEditRow, &geometry, &m_zoomRatio);
  const uint32_t mode = m_palettes.Mode();
  const uint32_t editMode = mode & kEditModeMask;
  const int tool = m_palettes.GetCurrentTool();
  // The right button of the Text and Lyric tools: the Text style dialog for the open edit, or
  // for the selected texts; with neither it presses as the left button does.
  if (right && (tool == kToolText || tool == kToolLyric) && (editMode == kModeInsert || editMode == kModeChange)) {
    const bool forSelection = !ed->m_textEditor.IsOpen() && ApplyTextStyle(*ed, kStyleDefault, true);
    if (ed->m_textEditor.IsOpen() || forSelection) {
      m_bDragging = false;
      if (ed->EditTextStyle(forSelection)) {
        m_doc.SetModifiedFlag(true);
        RedrawAll(false);
      }
      return;
    }
    right = false;
    m_bDragging = true;
  }
  const unsigned buttons = ButtonsOf(e->buttons()) | (right ? kMouseRight : kMouseLeft);
  const bool ctrl = e->modifiers() & Qt::ControlModifier, shift = e->modifiers() & Qt::ShiftModifier;
  const bool shapeMode = (mode & kModeEditShape) && !(mode & kModeShiftChange);
  // Ctrl+click: the tool of the symbol under the pointer.
  if (ctrl && !shift && !right && !shapeMode && !(m_dwToolClass & 1 && !(m_dwToolClass & 8))) {
    if (editMode != kModeChange) m_palettes.SetMode(kEditModeMask, kModeInsert);
    ed->PickToolAtPoint(kEditRow, page.x, page.y, &geometry);
    m_bDragging = false;
    return;
  }
  m_dwToolClass = GetMouseDownBehaviour(mode, tool, buttons);
  ed->m_nPressButtons = buttons;
  if (editMode == kModeZoom) {
    SetZoom(m_nZoom + (right ? -1 : 1), &client);
    m_bDragging = false;
    return;
  }
  if (shapeMode && !right) {
    Rect area;
    ScoreSystem* system = ed->GetSystemBlock(kEditRow);
    bool taken = system && (system->m_bFlags & 0x40) && ed->m_dragMove.Begin(*ed, page.x, page.y, &area);
    if (!taken) taken = ed->BeginShapeEdit(page.x, page.y, &area, &geometry);
    if (taken) {
      m_bShapePress = true;
      RedrawPageArea(Grow(area, kShapeMarginX, kShapeMarginY));
      return;
    }
  }
  const TrackerPress press{mode, tool, buttons};
  if (!right &&
      (m_shapeTracker.Begin(*ed, page.x, page.y, press) || m_headingTracker.Begin(*ed, page.x, page.y, press)))
    return;
  // A Paste waiting for its place: the clipboard's score content goes where the click is (Paste
  // Replace clearing that place first); the mode before the Paste comes back either way.
  if (editMode == kModePaste || editMode == kModePasteReplace) {
    std::vector<uint8_t> bytes;
    if (GetClipboardData(kScoreClipboardMime, bytes))
      m_doc.PasteScoreBytes(bytes, &page, editMode == kModePasteReplace);
    m_palettes.SetMode(kEditModeMask, m_palettes.SavedMode());
    m_palettes.RefreshCursor();
    m_bDragging = false;
    return;
  }
  // M held with a spanner tool in Insert mode: the press picks the spanner's anchor, or its
  // other end (then the spanner goes in from the anchor to the point).
  if (SpannerAnchorPress()) {
    Rect area;
    const int picked = ed->PickSpannerAnchor(page, &area);
    if (picked == 2) {
      InsertAtRect({page.x, page.y, page.x, page.y});
      Rect cleared;
      ClearSelection(*ed, kEditRow, &cleared);
      RedrawPageArea({});
    } else if (picked >= 0) {
      RedrawPageArea(Grow(area, kShapeMarginX, kShapeMarginY));
    }
    m_bDragging = false;
    return;
  }
  m_bMarkKey = false;
  if (editMode == kModeSelect || editMode == kModeSelectRight)
    m_palettes.SetMode(kModeSelect | kModeSelectRight, right ? kModeSelect | kModeSelectRight : kModeSelect);
  if (!right &&
      (m_changeTracker.Begin(*ed, page.x, page.y, press) || m_chordSymbolTracker.Begin(*ed, page.x, page.y, press) ||
       m_textTracker.Begin(*ed, page.x, page.y, press))) {
    PausePlaybackForEdit();
    RedrawPageArea(m_changeTracker.IsActive() ? m_changeTracker.RedrawRect() : Rect{});
    return;
  }
  if ((m_dwToolClass & kPressStartsBand) && !(m_dwToolClass & kPressAppliesTool) && !m_tracker.m_rect.IsEmpty()) {
    m_tracker.m_rect = {};
    update();
  }
  if (ed->IsScorePartSelected(kEditRow)) update();
  if (m_dwToolClass & kPressStartsBand) {
    // A new band replaces the selection unless Ctrl adds to it.
    SelectInRect({page.x, page.y, page.x, page.y}, !ctrl);
    const QPoint layout(int(client.x() + m_scroll.TrueX()), int(client.y() + m_scroll.TrueY()));
    m_tracker.Begin(layout.x(), layout.y(), nullptr, CSelectionTracker::kIdle);
    m_bBandActive = true;
    m_bBandShown = true;
    return;
  }
  if (m_dwToolClass == kPressAssignsVoice) {
    // Voice Color: the symbol under the pointer takes the current voice, one undo step.
    ed->BeginUndo(kScopeStaff);
    const bool done = SetVoiceAtPoint(*ed, page, ed->m_nVoice - 1) != 0;
    ed->EndUndo(done);
    if (done) {
      m_doc.SetModifiedFlag(true);
      RedrawPageArea({});
    }
    return;
  }
  if (m_bStemClickSelection && editMode == kModeInsert) {
    Rect stem;
    if (ed->ClickSelectStem(page.x, page.y, &stem) >= 0) RedrawPageArea(Grow(stem, kShapeMarginX, kShapeMarginY));
    return;
  }
  if (!right && (editMode == kModeInsert || editMode == kModeChange || editMode == kModeDeleteGroup)) {
    // An articulation tool acts on every selected note at once when notes are selected.
    CArticulationEraser eraser(*ed, kEditRow);
    if (eraser.Run(&page)) {
      PausePlaybackForEdit();
      m_doc.SetModifiedFlag(true);
      RedrawPageArea({});
      m_bDragging = false;
      return;
    }
  }
  SelectInRect({0, 0, 0, 0}, !ctrl);
  // A text edit this press opens places its caret from where the pressed page lies in the
  // window (page units).
  if (tool == kToolText || tool == kToolLyric) {
    const QRect slot = PageToClient(Rect{0, 0, 0, 0});
    ed->m_textEditor.SetOrigin(m_zoomRatio.Unscale(slot.left()), m_zoomRatio.Unscale(slot.top()));
  }
  if (editMode == kModeDeleteAny || editMode == kModeInsert || editMode == kModeChange ||
      editMode == kModeDeleteGroup || editMode == kModeEditShape || editMode == kModeProperties) {
    InsertAtRect({page.x, page.y, page.x, page.y});
    SteerZoomWindow(page);
  }
}

void CEMFView::PausePlaybackForEdit() {
  // The score is being changed under the notes being played: the music waits.
  if (m_env.pauseSequence && m_env.isSequenceIdle && !m_env.isSequenceIdle(m_doc)) m_env.pauseSequence(m_doc);
}

bool CEMFView::SpannerAnchorPress() const {
  return m_bMarkKey && (m_palettes.Mode() & kEditModeMask) == kModeInsert && IsSpannerTool(m_palettes.GetCurrentTool());
}

bool CEMFView::InsertAtRect(const Rect& rect) {
  CScoreEditor* ed = Editor();
  if (!ed) return false;
  Rect r = rect;
  const int tool = m_palettes.GetCurrentTool();
  const bool done = ed->ApplyToolAndUpdate(tool, &r, &m_zoomRatio);
  ShowToolRefusal(done ? 0 : ed->m_nRefusal, tool);
  if (!done) return false;
  m_doc.SetModifiedFlag(true);
  RedrawPageArea(r);
  // Short notes entered one after another alternate the beam tools.
  if (tool >= kToolEighth && tool <= kToolNote128) {
    if (m_palettes.IsToolActive(kToolRightBeam))
      m_palettes.SelectTool(kToolLeftBeam);
    else if (m_palettes.IsToolActive(kToolLeftBeam))
      m_palettes.SelectTool(kToolRightBeam);
  }
  return true;
}

void CEMFView::ShowToolRefusal(uint32_t why, int tool) {
  // The message pane says why the last click or drag did nothing, until the next one that
  // does something puts it back to its idle text.
  const std::string text = why ? FormatString(why, {ToolTipText(tool)}) : LoadString(kIdsReady);
  if (why || m_bRefusalShown) SetMainStatusText(kMessagePane, QString::fromStdString(text));
  m_bRefusalShown = why != 0;
}

bool CEMFView::BandMeetsActiveStaff(const Rect& band) {
  CScoreEditor* ed = Editor();
  Rect staff, room;
  if (!ed || !ed->GetStaffBand(kEditRow, &staff, &room)) return false;
  const Rect r = NormalizeRect(band);
  const int middle = (r.top + r.bottom) / 2;
  return middle >= room.top && middle <= room.bottom;
}

bool CEMFView::SelectInRect(const Rect& band, bool replace) {
  CScoreEditor* ed = Editor();
  if (!ed) return false;
  Rect r = NormalizeRect(band);
  PageSlot slot;
  if (m_nLayout != kLayoutPage && SlotOfRowPage(*ed, kEditRow, StripGeometry(), &slot)) {
    // In the strips the band reaches past row 0's page: it selects on every page it meets.
    m_zoomRatio.ScaleRect(r);
    const bool vertical = m_nLayout == kLayoutVertical;
    const int ox = vertical ? slot.cross : slot.along, oy = vertical ? slot.along : slot.cross;
    return SelectInStripRect({r.left + ox, r.top + oy, r.right + ox, r.bottom + oy}, replace);
  }
  const bool selected = vuvoze::SelectInRect(*ed, kEditRow, &r, replace, kAllVoices);
  if (r.Width() > 0 || r.Height() > 0) RedrawPageArea(r);
  return selected;
}

bool CEMFView::SelectInStripRect(const Rect& layout, bool replace) {
  CScoreEditor* ed = Editor();
  const PageStripGeometry g = StripGeometry();
  const bool vertical = m_nLayout == kLayoutVertical;
  const int lead = vertical ? layout.top : layout.left, trail = vertical ? layout.bottom : layout.right;
  CRecordPosition keep(ed, kEditRow, true);
  // Replacing clears every score-part's selection first.
  int cleared = 0;
  PageSlot slot;
  if (replace && FindPageSlot(*ed, kEditRow, g, -1, 0, &slot)) {
    int lastPart = -1;
    do {
      if (slot.part == lastPart) continue;
      lastPart = slot.part;
      Rect area;
      cleared += std::max(0, ClearSelection(*ed, kEditRow, &area) - 1);
      if (!area.IsEmpty()) ++cleared;
    } while (NextPageSlot(*ed, kEditRow, g, &slot));
  }
  // The pages from the one under the band's leading edge while their slots start before its
  // trailing edge, in that page's score-part.
  int selected = 0;
  if (FindPageSlot(*ed, kEditRow, g, std::max(0, lead), 0, &slot)) {
    const int part = slot.part;
    do {
      if (slot.part != part || slot.along >= trail) break;
      const int ox = vertical ? slot.cross : slot.along, oy = vertical ? slot.along : slot.cross;
      const int width = vertical ? slot.crossSize : slot.pageAlong, height = vertical ? slot.pageAlong : slot.crossSize;
      Rect piece{std::clamp(layout.left - ox, 0, width - 1), std::clamp(layout.top - oy, 0, height - 1),
                 std::clamp(layout.right - ox, 0, width - 1), std::clamp(layout.bottom - oy, 0, height - 1)};
      m_zoomRatio.UnscaleRect(piece);
      // A band that goes on beyond the page takes its systems whole.
      if (trail > slot.along + slot.pageAlong)
        SelectSystemsInRect(*ed, kEditRow, &piece);
      else
        vuvoze::SelectInRect(*ed, kEditRow, &piece, false, kAllVoices);
      selected += ed->m_nSelectedCount;
    } while (NextPageSlot(*ed, kEditRow, g, &slot));
  }
  ed->m_nSelectedCount = selected;
  // What is drawn as selected can change on any page of the strip.
  if (cleared > 0 || selected > 0) RedrawPageArea({});
  return selected > 0;
}

// ---- moves -------------------------------------------------------------------------------------------

void CEMFView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint client = e->position().toPoint();
  if (IsImagePane()) return;
  // With the hint box on, the image pane frames the place of the page under the pointer.
  if (CEMFView* partner = GetPartnerPane();
      partner != this && m_env.appSettings && (BlockDword(m_env.appSettings, 0) & kAppHintBoxBit))
    partner->DrawHintBox(
        QRect(client.x() - kHintBoxHalf, client.y() - kHintBoxHalf, 2 * kHintBoxHalf + 1, 2 * kHintBoxHalf + 1));
  CScoreEditor* ed = Editor();
  const bool left = e->buttons() & Qt::LeftButton;
  if (ed && ed->IsOperationPending() && !left && !(e->buttons() & Qt::RightButton)) {
    Release(e);
    return;
  }
  // While M picks a spanner's ends the pointer only points.
  if (SpannerAnchorPress()) return;
  const QPoint previous = m_ptLast;
  m_ptLast = client;
  m_autoScroll.stop();
  // Only a drag belongs to the hand: a hovering pointer still steers the Zoom Window, follows
  // the staves and shows its place.
  if (m_palettes.HasMode(kModeHand) && left) {
    // The grabbed point stays under the pointer.
    const QPoint moved = client - m_ptHandAnchor;
    m_ptHandAnchor = client;
    ScrollToDevicePoint(m_scroll.TrueX() - moved.x(), m_scroll.TrueY() - moved.y());
    m_palettes.RefreshCursor(true);
    return;
  }
  (void)previous;
  TrackLedgerFeedback(client);
  if (!ed || IsBuilding()) return;
  Point page;
  const bool onPage = MapPoint(client, &page);
  if (onPage) ShowPointStatus(page);
  if (onPage && ZoomWindow() && (ZoomWindow()->Options() & kZoomMouseTrack)) SteerZoomWindow(page);
  if (!onPage && !m_bBandActive && !ed->IsOperationPending() && !m_changeTracker.IsActive()) return;
  const uint32_t mode = m_palettes.Mode();
  const bool shapeMode = (mode & kModeEditShape) && !(mode & kModeShiftChange);
  // A drag inside an open text edit selects from the caret to the pointer.
  if (ed->m_textEditor.IsOpen()) {
    const int tool = m_palettes.GetCurrentTool();
    const uint32_t editMode = mode & kEditModeMask;
    if ((tool == kToolText || tool == kToolLyric) && (editMode == kModeInsert || editMode == kModeChange)) {
      if (left && onPage) {
        CInPlaceTextEditor& t = ed->m_textEditor;
        t.SetClickPoint(page.x, page.y, false, e->modifiers() & Qt::ShiftModifier);
        if (t.PlaceCaretAtPoint(ed->TextEditFont(&m_zoomRatio), m_zoomRatio)) RedrawTextEdit();
      }
      return;
    }
  }
  if (m_headingTracker.IsActive()) {
    if (m_headingTracker.Move(page.y)) update();
    return;
  }
  if (m_shapeTracker.IsActive()) {
    if (m_shapeTracker.Move(page.y)) update();
    return;
  }
  if (shapeMode || ed->IsOperationPending()) {
    if (!left && !ed->IsOperationPending()) {
      Rect area;
      if (onPage && !FollowingHeldBack() && FollowStaffUnderPointer(page, &area)) RedrawPageArea(area);
      return;
    }
    Rect area;
    CStaffGeometry geometry;
    ed->GetStaffGeometry(kEditRow, &geometry, &m_zoomRatio);
    bool moved = false;
    if (ed->m_dragMove.IsActive())
      moved = ed->m_dragMove.Move(*ed, page.x, page.y, geometry, &area);
    else
      moved = ed->TrackInsertion(page.x, page.y, &area, &geometry, nullptr);
    if (moved) RedrawPageArea(Grow(area, kDragMargin, kDragMargin));
    return;
  }
  if (m_changeTracker.IsActive()) {
    if (m_changeTracker.Move(page.y)) RedrawPageArea(m_changeTracker.RedrawRect());
    return;
  }
  if (m_chordSymbolTracker.IsActive() || m_textTracker.IsActive()) {
    CTextDragTracker& t = m_chordSymbolTracker.IsActive() ? m_chordSymbolTracker : m_textTracker;
    if (t.Move(page.y)) RedrawPageArea(t.RedrawRect());
    return;
  }
  if (m_bBandActive && (left || (e->buttons() & Qt::RightButton))) {
    const QRect before = m_tracker.m_rect.IsEmpty() ? QRect() : PageToClient(BandPageRect());
    m_tracker.MoveTo(int(client.x() + m_scroll.TrueX()), int(client.y() + m_scroll.TrueY()));
    const Rect band = BandPageRect();
    if (CWinApp* app = CWinApp::Current(); app && app->m_pMainWnd && app->m_pMainWnd->GetActiveView() == this)
      ShowBandStatus(band);
    if (m_dwToolClass & kPressSelectsLive) {
      SelectInRect(band, !(e->modifiers() & Qt::ControlModifier));
    } else if ((mode & kEditModeMask) == kModeChange && m_palettes.GetCurrentTool() == kToolTrill) {
      // The stems a trill will cover follow the band as it is dragged.
      Rect marked = band;
      MarkTrillStems(*ed, kEditRow, &marked);
      Rect system;
      if (ed->GetSystemRect(kEditRow, &system)) RedrawPageArea(Grow(system, 0, kTrillBandMargin));
    }
    update(before.united(PageToClient(band)).adjusted(-4, -4, 4, 4));
    AutoScrollStep(client);
    return;
  }
  if (!left && onPage && !FollowingHeldBack()) {
    Rect area;
    if (FollowStaffUnderPointer(page, &area)) {
      if (area.Width() > 0 || area.Height() > 0) RedrawPageArea(area);
      HandStaffToThru();
    }
    // Over the active staff a new note's stem side follows the pointer.
    CStaffGeometry geometry;
    if (ed->GetStaffGeometry(kEditRow, &geometry, &m_zoomRatio) && geometry.m_bEditStaff) {
      const uint32_t before = m_palettes.Mode();
      m_palettes.SetMode(0x02, ed->StemSideAt(geometry, page.x, page.y) ? 0x02 : 0);
      if ((before & 0x03) != (m_palettes.Mode() & 0x03)) m_palettes.RefreshCursor();
    }
  }
}

bool CEMFView::FollowingHeldBack() const {
  // Caps Lock on, or Tab held, keeps the active staff where it is while the pointer wanders.
  return m_bTabHeld || m_bCapsLock;
}

bool CEMFView::AutoScrollStep(const QPoint& client) {
  const QRect c = ClientRect();
  m_ptOvershoot = QPoint(0, 0);
  const bool wasShown = m_bBandShown;
  m_bBandShown = true;
  bool scrolled = false;
  auto axis = [&](int pos, int low, int high, bool vertical) {
    int distance = 0;
    if (pos < low) distance = pos - low;
    if (pos >= high) distance = pos - high + 1;
    if (distance == 0) return;
    (vertical ? m_ptOvershoot.ry() : m_ptOvershoot.rx()) = pos;
    const ScrollAxis& a = vertical ? m_scroll.Y() : m_scroll.X();
    if ((distance < 0 && a.pos > 0) || (distance > 0 && a.pos < a.Limit())) {
      m_bBandShown = false;
      const int64_t x = m_scroll.TrueX() + (vertical ? 0 : distance);
      const int64_t y = m_scroll.TrueY() + (vertical ? distance : 0);
      ScrollToDevicePoint(std::max<int64_t>(0, x), std::max<int64_t>(0, y));
      scrolled = true;
    }
  };
  axis(client.x(), c.left(), c.right() + 1, false);
  axis(client.y(), c.top(), c.bottom() + 1, true);
  if (scrolled) {
    m_tracker.MoveTo(int(client.x() + m_scroll.TrueX()), int(client.y() + m_scroll.TrueY()));
    if (m_dwToolClass & kPressSelectsLive) SelectInRect(BandPageRect(), true);
    m_autoScroll.start(0, this);
  }
  if (wasShown != m_bBandShown) update();
  return scrolled;
}

void CEMFView::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_caretBlink.timerId()) {
    BlinkCaret();
    return;
  }
  if (e->timerId() != m_autoScroll.timerId()) {
    CView::timerEvent(e);
    return;
  }
  if (!m_bBandActive || m_ptOvershoot == QPoint(0, 0)) {
    m_autoScroll.stop();
    return;
  }
  const QPoint at(m_ptOvershoot.x() ? m_ptOvershoot.x() : m_ptLast.x(),
                  m_ptOvershoot.y() ? m_ptOvershoot.y() : m_ptLast.y());
  if (!AutoScrollStep(at)) m_autoScroll.stop();
}

// ---- the release ---------------------------------------------------------------------------------------

void CEMFView::leaveEvent(QEvent* e) {
  if (CEMFView* partner = GetPartnerPane(); partner != this) partner->DrawHintBox(QRect());
  // The ledger strokes belong to the pointer: they go with it.
  if (const QRect ledger = LedgerArea(); !ledger.isEmpty()) {
    m_ledgerPage.reset();
    update(ledger);
  }
  CView::leaveEvent(e);
}

void CEMFView::mouseReleaseEvent(QMouseEvent* e) {
  if (IsImagePane()) return;
  if (m_palettes.HasMode(kModeHand)) {
    m_palettes.RefreshCursor(false);
    m_bDragging = false;
    return;
  }
  if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) Release(e);
}

void CEMFView::Release(QMouseEvent* e) {
  const QPoint client = e->position().toPoint();
  m_bDragging = false;
  m_autoScroll.stop();
  CScoreEditor* ed = Editor();
  if (!ed || IsBuilding()) return;
  // A drag that changes the score and ends outside the window changes nothing.
  const bool outside = !ClientRect().contains(client);
  if (outside && !m_bBandActive) {
    CancelDrag();
    m_dwToolClass = 0;
    return;
  }
  Point page;
  const bool onPage = MapPoint(client, &page);
  if (onPage) ShowPointStatus(page);
  if (m_headingTracker.End() | m_shapeTracker.End()) {
    m_doc.SetModifiedFlag(true);
    m_doc.UpdateAllViews(nullptr, kHintRepaint, nullptr);
  }
  const uint32_t mode = m_palettes.Mode();
  const bool shapeMode = (mode & kModeEditShape) && !(mode & kModeShiftChange);
  if (!m_bShapePress && !ed->IsOperationPending() && !shapeMode && SpannerAnchorPress()) {
    m_dwToolClass = 0;
    return;
  }
  if (m_bShapePress || ed->IsOperationPending() || (shapeMode && !m_bBandActive)) {
    Rect area;
    bool done;
    if (ed->m_dragMove.IsActive())
      done = ed->m_dragMove.End(*ed, page.x, page.y, &area, &m_zoomRatio);
    else
      done = ed->FinishInsertion(&area, false, &m_zoomRatio);
    m_bShapePress = false;
    if (done) {
      m_doc.SetModifiedFlag(true);
      m_doc.UpdateAllViews(nullptr, kHintRepaint, nullptr);
    }
    m_dwToolClass = 0;
    return;
  }
  if (m_bBandActive) {
    const Rect band = BandPageRect();
    // The tools that bend to a side learn which way the band was dragged: a band dragged
    // upwards reaches them with its top below its bottom.
    const bool upwards = m_tracker.m_rect.top > m_tracker.m_rect.bottom;
    m_tracker.End(true);
    m_bBandActive = false;
    if (m_dwToolClass & kPressAppliesTool) {
      // A line goes to the staff it was dragged beside: the one nearest the band's middle.
      TakeStaffBeside({(band.left + band.right) / 2, (band.top + band.bottom) / 2}, PlacesBesideStaff());
      // Slurs and hairpins span the chords selected on their staff, and are drawn beside the
      // staff, clear of its notes: the chords they take are those of the band's width on the
      // staff it was dragged beside, whether or not it reached down (or up) to them. A band
      // that lies over another staff's room is left as it is.
      Rect staff;
      if (TakesChordsOfBandWidth(m_palettes.GetCurrentTool()) && BandMeetsActiveStaff(band) &&
          ed->GetStaffRect(kEditRow, &staff))
        SelectInRect({band.left, std::min(band.top, staff.top), band.right, std::max(band.bottom, staff.bottom)},
                     !(e->modifiers() & Qt::ControlModifier));
      if (!InsertAtRect(upwards ? Rect{band.left, band.bottom, band.right, band.top} : band) &&
          m_palettes.GetCurrentTool() == kToolLegato && !BandMeetsActiveStaff(band))
        // A slur belongs to the active staff: one dragged over another (grey) staff is not
        // drawn, and the user is told why.
        MessageBoxId(kIdsSlurOnInactiveStaff, kMbOk | kMbIconInformation);
    }
    if (m_dwToolClass & kPressSelectsAtEnd) SelectInRect({0, 0, 0, 0}, !(e->modifiers() & Qt::ControlModifier));
    if (!(m_dwToolClass & kPressKeepsBand)) {
      if (m_dwToolClass & kPressSelectsLive) FixTupletSelection(*ed, kEditRow);
      m_tracker.m_rect = {};
      m_doc.UpdateAllViews(nullptr, kHintRepaint, nullptr);
    }
    update();
    m_dwToolClass = 0;
    return;
  }
  const Point press = m_changeTracker.IsActive() ? Point{} : page;
  (void)press;
  const int changed = m_changeTracker.End();
  if (changed == 0) {
    m_doc.SetModifiedFlag(true);
    m_doc.UpdateAllViews(nullptr, kHintRepaint, nullptr);
  } else if (changed == 1 && onPage) {
    // The tool at the release point makes the dragged note's move real.
    InsertAtRect({page.x, page.y, page.x, page.y});
    m_doc.UpdateAllViews(nullptr, kHintRepaint, nullptr);
  }
  if (m_chordSymbolTracker.End() | m_textTracker.End()) {
    m_doc.SetModifiedFlag(true);
    m_doc.UpdateAllViews(nullptr, kHintRepaint, nullptr);
  }
  m_dwToolClass = 0;
}

bool CEMFView::CancelDrag() {
  CScoreEditor* ed = Editor();
  if (!ed) return false;
  bool cancelled = false;
  Rect area;
  if (ed->m_dragMove.IsActive()) cancelled |= ed->m_dragMove.Cancel(*ed, &area);
  if (ed->m_nShapeItem >= 0) cancelled |= ed->CancelShapeEdit(&area);
  cancelled |= m_changeTracker.Cancel();
  cancelled |= m_chordSymbolTracker.Cancel();
  cancelled |= m_textTracker.Cancel();
  cancelled |= m_shapeTracker.Cancel();
  cancelled |= m_headingTracker.Cancel();
  if (m_bBandActive) {
    m_tracker.End(false);
    m_tracker.m_rect = {};
    m_bBandActive = false;
    cancelled = true;
  }
  m_bShapePress = false;
  m_bDragging = false;
  m_autoScroll.stop();
  m_dwToolClass = 0;
  if (cancelled) m_doc.UpdateAllViews(nullptr, kHintRepaint, nullptr);
  return cancelled;
}

// ---- the ledger strokes of note entry ------------------------------------------------------------------

void CEMFView::TrackLedgerFeedback(const QPoint& client) {
  QRect dirty = LedgerArea();
  m_ledgerPage.reset();
  const int tool = m_palettes.GetCurrentTool();
  CScoreEditor* ed = Editor();
  if (ed && !IsBuilding() && m_nLayout == kLayoutPage && tool >= kFirstEntryTool && tool <= kLastEntryTool &&
      (m_palettes.Mode() & kEditModeMask) == kModeInsert) {
    // The staff nearest the pointer is found on row 0, which stays where the user left it.
    CRowPosition keep(ed, kEditRow, true);
    Point page;
    if (EditRowToPageAt(client, &page) && FindStaffAtY(ed->GetScore(), page) &&
        ed->GetStaffGeometry(kEditRow, &m_ledgerStaff, &m_zoomRatio))
      m_ledgerPage = page;
  }
  dirty |= LedgerArea();
  if (!dirty.isEmpty()) update(dirty);
}

QRect CEMFView::LedgerArea() const {
  if (!m_ledgerPage) return {};
  const CStaffGeometry& g = m_ledgerStaff;
  const int spacing = std::max(1, g.m_nDevSpacing), height = g.m_nDevHeight;
  const int x = m_zoomRatio.Scale(m_ledgerPage->x) - int(m_scroll.TrueX());
  const int top = g.m_nDevTop - int(m_scroll.TrueY());
  // The strokes reach a staff height and a line spacing beyond the staff on either side.
  return QRect(x - spacing - 1, top - height - 2 * spacing, 2 * spacing + 3, 3 * height + 4 * spacing);
}

void CEMFView::DrawLedgerFeedback(QPainter& p) {
  if (!m_ledgerPage) return;
  CDrawContext dc(&p);
  // Each paint draws the page afresh, so the strokes of this position are drawn anew.
  m_ledger.Clear();
  m_ledger.Draw(&dc, &*m_ledgerPage, &m_ledgerStaff, 0, 0);
}

}  // namespace vuvoze
