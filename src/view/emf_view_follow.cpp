// The playback follow display of the score view: while the score's sequence plays, each
// played note lights its chord and each sung syllable its verse (the editor's follow queue,
// which the drawing asks); the page layout turns to the page being played, the strips
// scroll to it; the stop puts everything back unlit and leaves the edit row where playback
// was.

#include <QScrollBar>
#include <algorithm>

#include "document/emf_doc.h"
#include "editor/record_ops.h"
#include "editor/score_selection.h"
#include "platform/core/follow_messages.h"
#include "store/record_stream.h"
#include "store/store.h"
#include "store/symbol_kinds.h"
#include "view/emf_frame.h"
#include "view/emf_view.h"
#include "view/zoom_wnd.h"
#include "view/view_environment.h"

namespace vuvoze {
namespace {

// The levels MoveRowToPosition reports as stepped.
constexpr int kMovedPart = 32, kMovedPage = 64, kMovedSystem = 128;
// A lyric message without a verse is taken as the last verse.
constexpr int kNoVerse = 7;
constexpr int kVerseCount = 8;
// Pixels around a chord that its redraw takes in (its ledger lines and lyric reach out).
constexpr int kChordRedrawMargin = 8;

}  // namespace

intptr_t CEMFView::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_FOLLOW_NOTEON:
      // The image pane passes the follow on to the score pane, which takes the whole window.
      if (CEMFView* partner = GetPartnerPane(); IsImagePane() && partner != this)
        return partner->OnMessage(message, wParam, lParam);
      TakeWindowForPlayback();
      [[fallthrough]];
    case WM_FOLLOW_NOTEON2:
    case WM_FOLLOW_MARK:
      ShowFollowEvent(int(wParam & 0xFFFF), uint32_t(lParam), true);
      AckFollow(message);
      return 0;
    case WM_FOLLOW_NOTEOFF:
    case WM_FOLLOW_NOTEOFF2:
      ShowFollowEvent(int(wParam & 0xFFFF), uint32_t(lParam), false);
      AckFollow(message);
      return 0;
    case WM_FOLLOW_STOP:
      StopFollow();
      return 0;
    case WM_ZOOM_QUERYSOURCE:
      return wParam && ZoomPaintsAll() ? 1 : 0;
    case WM_ZOOM_PAINT:
      return wParam && PaintZoom(*reinterpret_cast<QPainter*>(wParam), lParam) ? 1 : 0;
    case WM_COMMAND:
      return OnCmdMsg(uint32_t(wParam), nullptr) ? 1 : 0;
    default:
      return CView::OnMessage(message, wParam, lParam);
  }
}

void CEMFView::AckFollow(uint32_t message) {
  if (m_env.ackFollowMessage) m_env.ackFollowMessage(m_doc, message);
}

void CEMFView::ForgetFollowSlot() {
  m_ptFollowSlot = QPoint();
  m_nFollowPage = -1;
}

void CEMFView::ShowFollowEvent(int offset, uint32_t lParam, bool on) {
  CScoreEditor* ed = Editor();
  if (!ed || IsBuilding()) return;
  const int verseBits = int(lParam >> kFollowVerseShift);
  const int verse = verseBits ? verseBits - 1 : kNoVerse;
  const ScorePos pos = lParam & kFollowPositionMask;
  const int row = m_nRow;
  ScoreHeader* h = ed->GetScore();
  // Another score-part than the one the view works on is not shown.
  if (ed->DiffRowPosition(row, pos) == kPositionRefused) return;
  ed->m_nFollowPosition = pos;
  m_bFollowing = true;

  // A note ending on a page that is not shown: whatever was lit there is forgotten.
  if (!on && GetPageIndex(h, row) != ScorePosPage(pos)) {
    ed->m_followQueue.DropPage(ScorePosPage(pos));
    return;
  }
  const int moved = ed->MoveRowToPosition(row, pos);
  if (moved == kPositionRefused) return;
  const bool pageChanged = moved & (kMovedPart | kMovedPage);
  const bool levelChanged = moved & (kMovedPart | kMovedPage | kMovedSystem);

  const StaffBlock* block = ed->GetStaffBlock(row);
  const uint8_t* area = ed->GetStaffRecords(row);
  if (!block || !area || offset <= 0 || offset + int(sizeof(SymbolRecord)) > block->m_nUsed) return;
  const auto* record = reinterpret_cast<const SymbolRecord*>(area + offset);
  FollowEntry entry;
  entry.position = pos;
  entry.partStaff = uint16_t(std::max(0, ed->GetStaffPart(row, ed->GetStaffIndex(row))));
  int column = 0, stem = 0, note = 0;
  bool changed = false;
  if (record->m_dwTag == kTagNote) {
    GetChordParts(*ed, row, offset, &column, &stem, &note);
    if (column <= 0 || stem <= 0) return;
    entry.column = uint16_t(column);
    entry.stem = uint16_t(stem);
    changed = ed->m_followQueue.AddNote(entry, on);
  } else if (record->m_dwTag == kTagChordColumn) {
    if (verse < 0 || verse >= kVerseCount) return;
    column = offset;
    GetFirstStemAndNote(*ed, row, column, &stem, &note);
    entry.column = uint16_t(column);
    entry.stem = uint16_t(std::max(0, stem));
    changed = ed->m_followQueue.SetMark(entry, verse);
  } else {
    return;
  }
  if (!changed && !levelChanged) return;

  CStaffGeometry g;
  if (!ed->GetStaffGeometry(row, &g, &m_zoomRatio)) return;
  SetChordPosition(h, row, column, stem, note);

  // Where the played page lies in the layout.
  if (m_nLayout != kLayoutPage) {
    const int page = int(pos >> 16);
    if (page != m_nFollowPage || m_ptFollowSlot.isNull()) {
      PageSlot slot;
      if (SlotOfRowPage(*ed, row, StripGeometry(), &slot))
        m_ptFollowSlot = m_nLayout == kLayoutVertical ? QPoint(slot.cross, slot.along) : QPoint(slot.along, slot.cross);
      m_nFollowPage = page;
    }
  } else {
    m_ptFollowSlot = QPoint();
  }

  // The page layout turns the page: the new page's size, shown whole.
  if (pageChanged && m_nLayout == kLayoutPage) LayOutRowPage();

  if (on) {
    const QRect client = ClientRect();
    const int64_t left = m_scroll.TrueX(), top = m_scroll.TrueY();
    int64_t x = left, y = top;
    if (levelChanged) {
      Rect system;
      if (ed->GetSystemRect(row, &system)) {
        m_zoomRatio.ScaleRect(system);
        const int64_t sTop = system.top + m_ptFollowSlot.y(), sBottom = system.bottom + m_ptFollowSlot.y();
        if (sTop < top || sBottom > top + client.height()) y = sTop - g.m_nDevHeight;
      }
    }
    Rect stemRect;
    if (stem > 0) {
      GetRecordDeviceRect(reinterpret_cast<const SymbolRecord*>(area + stem), &stemRect, g);
      const int64_t sLeft = stemRect.left + m_ptFollowSlot.x(), sRight = stemRect.right + m_ptFollowSlot.x();
      if (!stemRect.IsEmpty() && (sLeft < left || sRight > left + client.width()))
        x = levelChanged ? m_ptFollowSlot.x() : sLeft;
    }
    if (x != left || y != top) ScrollToDevicePoint(std::max<int64_t>(0, x), std::max<int64_t>(0, y));
  }

  if (pageChanged) {
    ShowStatus();
    update();
    return;
  }
  // The chord's column (or the syllable's) is drawn again as the queue now says, with the
  // syllable a later one replaced, when it lies on this staff.
  Rect area2;
  GetRecordDeviceRect(reinterpret_cast<const SymbolRecord*>(area + column), &area2, g);
  QRect redraw = area2.IsEmpty() ? QRect() : QRect(area2.left, area2.top, area2.Width(), area2.Height());
  // The column's stems and notes and its lyric lie across the staff's band.
  const QRect band(g.m_nDevLeft, g.m_nDevTop - g.m_nDevHeight, g.m_nDevWidth, 3 * g.m_nDevHeight);
  redraw = redraw.isNull() ? band : QRect(redraw.left(), band.top(), redraw.width(), band.height());
  FollowMark replaced;
  if (ed->m_followQueue.Replaced().position == pos && ed->m_followQueue.TakeReplaced(&replaced)) {
    Rect r;
    GetRecordDeviceRect(reinterpret_cast<const SymbolRecord*>(area + replaced.column), &r, g);
    if (!r.IsEmpty()) redraw = redraw.united(QRect(r.left, band.top(), r.Width(), band.height()));
  }
  const QPoint origin = m_ptFollowSlot - QPoint(int(m_scroll.TrueX()), int(m_scroll.TrueY()));
  update(redraw.translated(origin).adjusted(-kChordRedrawMargin, -kChordRedrawMargin, kChordRedrawMargin,
                                            kChordRedrawMargin));
}

void CEMFView::StopFollow() {
  CScoreEditor* ed = Editor();
  AckFollow(WM_FOLLOW_STOP);
  if (!ed) return;
  // Whatever was lit is drawn unlit by the repaint below.
  ed->m_followQueue.Reset();
  // The edit row goes where playback was, each level it cannot reach at its first item.
  ScoreHeader* h = ed->GetScore();
  if (m_bFollowing) ed->GoToPosition(ed->m_nFollowPosition, kEditRow);
  if (GetPartIndex(h, kEditRow) < 0) GoToPart(h, kEditRow, 0);
  if (GetPageIndex(h, kEditRow) < 0) GoToPage(h, kEditRow, 0);
  if (GetSystemIndex(h, kEditRow) < 0) GoToSystem(h, kEditRow, 0);
  if (GetStaffIndex(h, kEditRow) < 0) GoToStaff(h, kEditRow, 0);
  const bool wasFollowing = m_bFollowing;
  m_bFollowing = false;
  if (wasFollowing) {
    const int64_t x = m_scroll.TrueX(), y = m_scroll.TrueY();
    Relayout();
    ScrollToDevicePoint(x, y);
  }
  // A window that gave up its image pane for playback gets it back once the sequence is idle
  // (not after a pause).
  auto* splitter = dynamic_cast<CEMFSplitter*>(parentWidget());
  if (splitter && splitter->m_nPlaySplitState == CEMFSplitter::kImagePaneRemoved && splitter->count() == 1 &&
      (!m_env.isSequenceIdle || m_env.isSequenceIdle(m_doc))) {
    splitter->m_nPlaySplitState = CEMFSplitter::kNoFollow;
    PostMessage(splitter, WM_SPLITSCOREVIEW, uintptr_t(splitter->height() / 2));
  }
  m_doc.UpdateAllViews(nullptr, kHintRepaint);
  update();
}

void CEMFView::TakeWindowForPlayback() {
  auto* splitter = dynamic_cast<CEMFSplitter*>(parentWidget());
  if (!splitter) return;
  if (splitter->count() >= 2) {
    splitter->m_nPlaySplitState = CEMFSplitter::kImagePaneRemoved;
    splitter->RemoveImagePane();
  } else if (splitter->m_nPlaySplitState == CEMFSplitter::kNoFollow) {
    splitter->m_nPlaySplitState = CEMFSplitter::kFollowing;
  }
}

}  // namespace vuvoze
