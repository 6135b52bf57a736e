// The score view's keys and page navigation.

#include <QApplication>
#include <QKeyEvent>

#include "document/emf_doc.h"
#include "editor/score_selection.h"
#include "platform/gui/messages.h"
#include "platform/gui/winapp.h"
#include "store/store.h"
#include "view/emf_view.h"
#include "view/key_table.h"
#include "view/palette_set.h"

namespace vuvoze {
namespace {

// Palettes shown by F2..F9: Rests, Articulations, Clefs, Barlines & Repeats, Signatures,
// Rhythmic Groups, Dynamics, Tempo.
constexpr int kFirstFunctionKeyPalette = kFirstPaletteId + kPalRests;

// The key of the single-key table a key event stands for ('1'..'9', 'A'..'Z'), 0 for others.
char SingleKeyOf(const QKeyEvent* e) {
  const int k = e->key();
  if (k >= Qt::Key_1 && k <= Qt::Key_9) return char('1' + (k - Qt::Key_1));
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return char('A' + (k - Qt::Key_A));
  // Shifted digits arrive as their punctuation on some layouts; the native key still tells.
  const quint32 native = e->nativeVirtualKey();
  if (native >= '1' && native <= '9') return char(native);
  return 0;
}

// Row 0 (and the score-part selection of its page) step to the next or previous page of the
// score, entering the first (next) or last (previous) system and staff.
bool StepEditRowPage(ScoreHeader* h, bool forward) {
  const int part = GetPartIndex(h, kEditRow), page = GetPageIndex(h, kEditRow);
  if (part < 0 || page < 0) return false;
  int toPart = part, toPage = page + (forward ? 1 : -1);
  LeaveToHeader(h, kEditRow);
  GoToPart(h, kEditRow, part);
  if (toPage < 0 || toPage >= GetPageCount(h, kEditRow)) {
    toPart += forward ? 1 : -1;
    if (toPart < 0 || toPart >= GetPartCount(h)) {
      GoToPage(h, kEditRow, page);
      return false;
    }
    LeaveToHeader(h, kEditRow);
    GoToPart(h, kEditRow, toPart);
    toPage = forward ? 0 : GetPageCount(h, kEditRow) - 1;
  }
  if (!GoToPage(h, kEditRow, toPage)) return false;
  const int system = forward ? 0 : GetSystemCount(h, kEditRow) - 1;
  if (system >= 0 && GoToSystem(h, kEditRow, system)) {
    const int staff = forward ? 0 : GetStaffCount(h, kEditRow) - 1;
    if (staff >= 0) GoToStaff(h, kEditRow, staff);
  }
  return true;
}

}  // namespace

// A row on no page has nowhere to step to: both ends at once.
bool CEMFView::IsFirstPageOfScore() const {
  CScoreEditor* ed = Editor();
  return !ed || GetPageIndex(ed->GetScore(), kEditRow) < 0 || IsFirstPage(ed->GetScore(), kEditRow);
}

bool CEMFView::IsLastPageOfScore() const {
  CScoreEditor* ed = Editor();
  return !ed || GetPageIndex(ed->GetScore(), kEditRow) < 0 || IsLastPage(ed->GetScore(), kEditRow);
}

void CEMFView::NextPage(bool) {
  CScoreEditor* ed = Editor();
  CommitTextEditAndRedraw();
  if (!ed || IsLastPageOfScore()) return;
  setFocus();
  if (!StepEditRowPage(ed->GetScore(), true)) return;
  m_doc.UpdateAllViews(nullptr, kHintRelayout);
  Relayout();
  if (m_scroll.Y().Enabled() || m_nLayout == kLayoutHorizontal) ScrollToRowPoint(m_nRow, 0, 0);
  UpdateLayoutButtons();
}

void CEMFView::PreviousPage(bool shift) {
  CScoreEditor* ed = Editor();
  CommitTextEditAndRedraw();
  if (!ed || IsFirstPageOfScore()) return;
  setFocus();
  if (!StepEditRowPage(ed->GetScore(), false)) return;
  m_doc.UpdateAllViews(nullptr, kHintRelayout);
  Relayout();
  // In the page layout the previous page shows its bottom (its top with Shift held), as a
  // reader going back expects to land where that page ended.
  if (m_nLayout == kLayoutPage)
    ScrollToDevicePoint(0, shift ? 0 : INT64_MAX / 4);
  else
    ScrollToRowPoint(m_nRow, 0, 0);
  UpdateLayoutButtons();
}

void CEMFView::keyPressEvent(QKeyEvent* e) {
  const bool shift = e->modifiers() & Qt::ShiftModifier, ctrl = e->modifiers() & Qt::ControlModifier;
  // Escape ends a drag leaving the score as the press found it.
  if (e->key() == Qt::Key_Escape && CancelDrag()) {
    m_bEscapeCancelled = true;
    return;
  }
  if (TextEditKeyPress(e)) return;
  switch (e->key()) {
    case Qt::Key_Tab:
      m_bTabHeld = true;
      return;
    case Qt::Key_Space:
      if (!e->isAutoRepeat() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        OnCmdMsg(ID_PLAY_FROM_VIEW, nullptr);
        return;
      }
      break;
    case Qt::Key_CapsLock:
      if (!e->isAutoRepeat()) m_bCapsLock = !m_bCapsLock;
      return;
    case Qt::Key_Escape:
      // The release clears the selection (keyReleaseEvent).
      if (!e->isAutoRepeat()) OnCmdMsg(kCmdEscapeMode, nullptr);
      return;
    case Qt::Key_Shift:
      if (!m_palettes.HasMode(kModeShiftChange)) {
        m_palettes.SaveToolState();
        m_palettes.ClearToolSelection(true);
        m_palettes.UpdateButtons();
        m_palettes.SetMode(kShiftModeMask, kModeChange | kModeShiftChange);
        m_palettes.RefreshCursor();
      }
      return;
    case Qt::Key_PageUp:
      PreviousPage(shift);
      return;
    case Qt::Key_PageDown:
      NextPage(ctrl);
      return;
    case Qt::Key_End:
      OnScroll(kScrollEnd | kScrollBottom << 8, 0);
      return;
    case Qt::Key_Home:
      OnScroll(kScrollEnd | kScrollTop << 8, 0);
      return;
    case Qt::Key_Up:
      OnScroll(kScrollEnd | kScrollLineUp << 8, 0);
      return;
    case Qt::Key_Down:
      OnScroll(kScrollEnd | kScrollLineDown << 8, 0);
      return;
    case Qt::Key_Left:
      OnScroll(kScrollLineUp | kScrollEnd << 8, 0);
      return;
    case Qt::Key_Right:
      OnScroll(kScrollLineDown | kScrollEnd << 8, 0);
      return;
    case Qt::Key_M:
    case Qt::Key_Minus:
      if (!e->isAutoRepeat() && !(e->modifiers() & Qt::AltModifier) &&
          (e->key() == Qt::Key_M || (e->modifiers() & Qt::KeypadModifier))) {
        if (CScoreEditor* ed = Editor()) {
          // The page's selection goes; the held key marks spanner anchors.
          ed->SelectScorePart(kEditRow, false);
          update();
        }
        m_bMarkKey = true;
        return;
      }
      break;
    default:
      break;
  }
  if (e->key() >= Qt::Key_F2 && e->key() <= Qt::Key_F9) {
    const int index = kFirstFunctionKeyPalette - kFirstPaletteId + (e->key() - Qt::Key_F2);
    if (!m_palettes.IsPaletteVisible(index)) m_palettes.TogglePalette(kFirstPaletteId + index);
    return;
  }
  const char key = SingleKeyOf(e);
  const KeyCommand k = LookUpSingleKey(key, shift, ctrl);
  if (k.inTable && !(e->modifiers() & Qt::AltModifier)) {
    if (k.command) {
      if (CWinApp* app = CWinApp::Current(); app && app->m_pMainWnd)
        app->m_pMainWnd->PostCommand(uint32_t(k.command));
      else
        OnCmdMsg(uint32_t(k.command), nullptr);
    }
    return;
  }
  CView::keyPressEvent(e);
}

void CEMFView::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && m_bEscapeCancelled) {
    m_bEscapeCancelled = false;
  } else if (e->key() == Qt::Key_Escape && Editor() && !Editor()->IsOperationPending()) {
    // Escape clears the selection; every view redraws what it covered.
    Rect area;
    ClearSelection(*Editor(), kEditRow, &area);
    m_tracker.m_rect = {};
    m_doc.UpdateAllViews(nullptr, kHintRepaint);
    update();
  } else if (e->key() == Qt::Key_Shift && m_palettes.HasMode(kModeShiftChange)) {
    const int tool = m_palettes.FindSelectedTool(kToolCrescendo, kToolDecrescendo)
                         ? 1
                         : m_palettes.FindSelectedTool(kToolRestWhole, kToolRest32);
    if (tool) {
      m_palettes.SetMode(kEditModeMask, m_palettes.SavedMode());
      m_palettes.RefreshCursor();
    } else {
      m_palettes.RestoreToolState();
    }
  } else if (e->key() == Qt::Key_Tab && !e->isAutoRepeat()) {
    m_bTabHeld = false;
  } else if ((e->key() == Qt::Key_M || e->key() == Qt::Key_Minus) && !e->isAutoRepeat()) {
    m_bMarkKey = false;
    // An anchor picked without its other end is forgotten with the key.
    if (CScoreEditor* ed = Editor(); ed && ed->HasSpannerAnchor()) {
      ed->ForgetSpannerAnchor();
      Rect cleared;
      ClearSelection(*ed, kEditRow, &cleared);
      m_doc.UpdateAllViews(nullptr, kHintRepaint);
    }
  }
  CView::keyReleaseEvent(e);
}

}  // namespace vuvoze
