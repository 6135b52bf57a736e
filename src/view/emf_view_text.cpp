// The score view's side of a text or lyric typed on the page: the keys and characters of an
// open edit, the clipboard commands inside it, its caret, and closing it when the user leaves
// its tool.

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>

#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "platform/core/ui.h"
#include "platform/gfx/windows1252.h"
#include "view/emf_view.h"
#include "view/palette_set.h"
#include "view/palette_tools.h"

namespace vuvoze {
namespace {

constexpr int kEditMargin = 10;                // page units repainted around an edit
constexpr uint32_t kSavedModeMask = 0x30BFF8;  // the mode bits the Text tool saved

Rect GrowBy(const Rect& r, int d) { return {r.left - d, r.top - d, r.right + d, r.bottom + d}; }

}  // namespace

bool CEMFView::HasOpenTextEdit() const {
  CScoreEditor* ed = Editor();
  return ed && ed->m_textEditor.IsOpen();
}

bool CEMFView::LetsAcceleratorThrough(uint32_t id) const {
  // Inside an edit only the clipboard commands keep their keys (they act on its text).
  return id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE || id == ID_EDIT_PASTE_REPLACE;
}

void CEMFView::RedrawTextEdit() {
  // The caret shows at once where it went, then blinks again.
  RestartCaretBlink();
  if (CScoreEditor* ed = Editor()) RedrawPageArea(GrowBy(ed->m_textEditor.m_rcRedraw, kEditMargin));
}

void CEMFView::RestartCaretBlink() {
  m_bCaretOn = true;
  const int flash = QApplication::cursorFlashTime();
  if (flash > 0 && HasOpenTextEdit())
    m_caretBlink.start(flash / 2, this);
  else
    m_caretBlink.stop();
}

void CEMFView::BlinkCaret() {
  if (!HasOpenTextEdit()) {
    m_caretBlink.stop();
    m_bCaretOn = true;
    return;
  }
  m_bCaretOn = !m_bCaretOn;
  if (!m_rcCaret.isEmpty()) update(m_rcCaret);
}

bool CEMFView::CommitTextEditAndRedraw() {
  CScoreEditor* ed = Editor();
  if (!ed || !ed->m_textEditor.IsOpen()) return false;
  const Rect area = GrowBy(ed->m_textEditor.m_rcRedraw, kEditMargin);
  if (!ed->CommitTextEdit()) return false;
  m_doc.SetModifiedFlag(true);
  RedrawPageArea(area);
  return true;
}

void CEMFView::CloseTextEditOutsideItsTool() {
  CScoreEditor* ed = Editor();
  if (!ed || !ed->m_textEditor.IsOpen()) return;
  const int tool = m_palettes.GetCurrentTool();
  const uint32_t mode = m_palettes.Mode() & kEditModeMask;
  const bool keep = ed->m_textEditor.m_bLyric ? tool == kToolLyric && (mode == kModeInsert || mode == kModeChange)
                                              : tool == kToolText && mode == kModeChange;
  if (!keep) CommitTextEditAndRedraw();
}

bool CEMFView::TypeTextCharacters(const QString& text) {
  CScoreEditor* ed = Editor();
  if (!ed || !ed->m_textEditor.IsOpen() || text.isEmpty()) return false;
  CInPlaceTextEditor& t = ed->m_textEditor;
  std::string bytes;
  QString refused;
  if (!EncodeWindows1252(text, &bytes, &refused)) {
    // Never stored as something else: the user sees which character the score cannot hold.
    MessageBoxId(kIdsCharacterNotStorable, kMbOk | kMbIconWarning, 0, refused.toStdString());
    return false;
  }
  bool taken = false;
  for (const char c : bytes) {
    if (!t.IsOpen()) break;
    const auto byte = uint8_t(c);
    if (t.m_bLyric && ed->TypeTextChar(kEditRow, byte, true)) {
      taken = true;
      continue;
    }
    if (!t.InsertChar(byte)) continue;
    taken = true;
    if (t.m_bLyric)
      ed->MeasureLyricColumn(kEditRow, t.m_nOffset);
    else
      ed->MeasureTextObject(kEditRow, t.m_nOffset);
  }
  if (taken) m_doc.SetModifiedFlag(true);
  return taken;
}

bool CEMFView::TextEditKeyPress(QKeyEvent* e) {
  CScoreEditor* ed = Editor();
  if (!ed || !ed->m_textEditor.IsOpen()) return false;
  CInPlaceTextEditor& t = ed->m_textEditor;
  const int tool = m_palettes.GetCurrentTool();
  const bool shift = e->modifiers() & Qt::ShiftModifier, ctrl = e->modifiers() & Qt::ControlModifier;
  const int key = e->key();
  if (tool == kToolText && !t.m_bLyric) {
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (CommitTextEditAndRedraw()) {
        // A new text was typed from Insert mode: back there for the next one.
        if (ed->m_nSavedMode & kModeInsert) {
          m_palettes.SetMode(kSavedModeMask, ed->m_nSavedMode);
          m_palettes.RefreshCursor(false);
        }
        ed->m_nSavedMode = 0;
        return true;
      }
    }
    if (t.HandleKey(key, shift, ctrl)) {
      ed->MeasureTextObject(kEditRow, t.m_nOffset);
      m_doc.SetModifiedFlag(true);
    } else {
      TypeTextCharacters(e->text());
    }
    RedrawTextEdit();
    return true;
  }
  if (tool == kToolLyric && t.m_bLyric) {
    const Rect before = GrowBy(t.m_rcRedraw, kEditMargin);
    if (ed->TypeTextChar(kEditRow, key, false, shift, ctrl)) {
      m_doc.SetModifiedFlag(true);
      RedrawPageArea(before);
      if (t.IsOpen()) RedrawTextEdit();
      return true;
    }
    if (!t.IsOpen()) {
      RedrawPageArea(before);
      return true;
    }
    if (t.HandleKey(key, shift, ctrl)) {
      ed->MeasureLyricColumn(kEditRow, t.m_nOffset);
      m_doc.SetModifiedFlag(true);
    } else {
      TypeTextCharacters(e->text());
    }
    RedrawPageArea(before);
    if (t.IsOpen()) RedrawTextEdit();
    return true;
  }
  return false;
}

void CEMFView::inputMethodEvent(QInputMethodEvent* e) {
  // Text composed by an input method (dead keys, compose sequences) arrives here in one piece.
  if (HasOpenTextEdit() && !e->commitString().isEmpty()) {
    TypeTextCharacters(e->commitString());
    RedrawTextEdit();
    e->accept();
    return;
  }
  CView::inputMethodEvent(e);
}

bool CEMFView::TextEditClipboard(uint32_t id) {
  CScoreEditor* ed = Editor();
  if (!ed || !ed->m_textEditor.IsOpen()) return false;
  CInPlaceTextEditor& t = ed->m_textEditor;
  switch (id) {
    case ID_EDIT_COPY:
      t.CopyToClipboard();
      return true;
    case ID_EDIT_CUT:
      t.Cut();
      break;
    case ID_EDIT_CLEAR:
      t.DeleteSelection();
      break;
    case ID_EDIT_PASTE:
    case ID_EDIT_PASTE_REPLACE:
      t.Paste();
      break;
    default:
      return false;
  }
  if (t.m_bLyric)
    ed->MeasureLyricColumn(kEditRow, t.m_nOffset);
  else
    ed->MeasureTextObject(kEditRow, t.m_nOffset);
  m_doc.SetModifiedFlag(true);
  RedrawTextEdit();
  return true;
}

void CEMFView::DrawTextCaret(QPainter& p) {
  CScoreEditor* ed = Editor();
  if (!ed || !ed->m_textEditor.IsOpen() || !hasFocus()) return;
  CInPlaceTextEditor& t = ed->m_textEditor;
  const ScorePos shown = ed->GetRowPosition(m_nRow);
  if (ScorePosPart(shown) != ScorePosPart(t.m_nRowKey) || ScorePosPage(shown) != ScorePosPage(t.m_nRowKey)) return;
  // The text box was placed by this paint's drawing of the edited text; the caret stands after
  // the characters before it, offset by where this page lies in the window.
  const QPointF slot = p.transform().map(QPointF(0, 0));
  t.SetOrigin(m_zoomRatio.Unscale(int(slot.x())), m_zoomRatio.Unscale(int(slot.y())));
  const Rect caret = t.CaretRect(ed->TextEditFont(&m_zoomRatio), m_zoomRatio);
  m_rcCaret = QRect(caret.left, caret.top, std::max(1, caret.Width()), caret.Height());
  if (!m_caretBlink.isActive()) RestartCaretBlink();
  if (!m_bCaretOn) return;
  p.save();
  p.resetTransform();
  p.fillRect(m_rcCaret, Qt::black);
  p.restore();
}

}  // namespace vuvoze
