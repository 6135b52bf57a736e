// Text records: the first verse of the record's string in its text style's font.

#include "editor/inplace_text_editor.h"
#include "editor/lyric_verses.h"
#include "editor/record_ops.h"
#include "editor/score_drawer.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/font_faces.h"
#include "platform/gfx/windows1252.h"
#include "store/store.h"
#include "store/text_pool.h"

#include <QPainter>
#include <algorithm>

namespace vuvoze {
namespace {

constexpr ColorRef kEditBackground = 0xD0D0D0;
constexpr ColorRef kSelectionBackground = 0x2F2F2F;

}  // namespace

// An offset is only unique within one staff, so the row position must match the editor's row key
// as well.
bool CScoreDrawer::IsEditedRecord(const StaffDraw& s, int offset) const {
  const CInPlaceTextEditor* ed = m_state.textEdit;
  return ed && ed->IsOpen() && ed->m_nOffset == offset && m_score.GetRowPosition(s.row) == ed->m_nRowKey;
}

// Expects the record's font and colour to be selected already and the editor to be open, since it
// uses textEdit unchecked. Returns the box of the whole text in the same coordinates as x and y.
Rect CScoreDrawer::DrawEditedText(int x, int y, const std::string& bytes, int caretBase) {
  const CInPlaceTextEditor& ed = *m_state.textEdit;
  const QString text = FromWindows1252(bytes.data(), int(bytes.size()));
  const Size extent = m_dc.GetTextExtent(text);
  const Rect box{x, y, x + extent.cx, y + extent.cy};
  m_dc.FillSolidRect(box, ColorFromRef(kEditBackground));
  m_dc.TextOut(x, y, text);
  // An anchor of -1 means no selection, and an anchor equal to the caret selects nothing.
  if (ed.m_nAnchor != -1 && ed.m_nAnchor != ed.m_nCaret) {
    const int length = int(text.size());
    // Editor positions count from the start of the stored string, so caretBase turns them into
    // indexes of the drawn text. With a caretBase of 4, anchor 9 and caret 6 give from 2 and to 5,
    // whichever end was set first. Clamping keeps positions outside the drawn text from reaching
    // past it.
    const int from = std::clamp(std::min(ed.m_nAnchor, ed.m_nCaret) - caretBase, 0, length);
    const int to = std::clamp(std::max(ed.m_nAnchor, ed.m_nCaret) - caretBase, 0, length);
    if (from < to) {
      const int left = x + m_dc.GetTextExtent(text.left(from)).cx;
      const int right = x + m_dc.GetTextExtent(text.left(to)).cx;
      m_dc.FillSolidRect({left, y, right, y + extent.cy}, ColorFromRef(kSelectionBackground));
      const QColor colour = m_dc.GetTextColor();
      // Flipping the bits turns black text (0, 0, 0) into white (255, 255, 255), which stands out
      // on the dark selection.
      const QColor inverted(colour.red() ^ 0xFF, colour.green() ^ 0xFF, colour.blue() ^ 0xFF);
      const QColor old = m_dc.SetTextColor(inverted);
      m_dc.TextOut(left, y, text.mid(from, to - from));
      m_dc.SetTextColor(old);
    }
  }
  return box;
}

bool CScoreDrawer::DrawTextObject(const StaffDraw& s, int offset, int* deferred) {
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  if (r->m_nLength < kTextRecordBytes) return true;
  CTextPool pool(&m_score, s.row);
  const int id = RecI16(r, kTextIdOffset);
  const char* string = id > 0 ? pool.GetText(id) : nullptr;
  const TextStyle* style = id > 0 ? pool.GetStyle(id) : nullptr;
  if (!style) style = m_score.m_TextStyles.Get(kStyleDefault);
  ColorRef colour = GetRecordColour(s.row, r, g);
  // A record colour equal to the default counts as no colour of its own, so the style's colour
  // takes over.
  if (colour == m_settings.m_crDefault && style) colour = style->m_dwColor;
  Rect device;
  int anchor = 0;
  if (!Cull(s, r, &device, &anchor)) return true;
  DrawLayoutFrame(m_dc, device, anchor, m_settings.m_dwViewOptions);
  const bool edited = IsEditedRecord(s, offset);
  // With a deferred pointer the caller receives the offset and draws the edited record later; with
  // null it is drawn here.
  if (edited && deferred) {
    *deferred = offset;
    return true;
  }
  if (edited) string = m_state.textEdit->GetString().c_str();
  if (!string || !style) return true;
  if (m_settings.PrintColourMode() || m_state.plainColour) colour = m_settings.m_crPrint;
  // The added blank also widens the edit box past the last character.
  const std::string text = FirstVerse(string) + ' ';
  const Point p = g.ScalePoint(r->m_rcBounds.left, r->m_rcBounds.top);
  QPainter* painter = m_dc.Painter();
  painter->save();
  painter->setFont(MakeFont(ScaleFont(*style, m_score, s.row, g.m_pZoom)));
  const QColor oldColour = m_dc.SetTextColor(ColorFromRef(colour));
  const TextAlign oldAlign = m_dc.SetTextAlign(TextAlign::TopLeft);
  if (edited) {
    CInPlaceTextEditor& ed = *m_state.textEdit;
    Rect box = DrawEditedText(p.x + g.m_nDevLeft, p.y + g.m_nDevTop, text, kVerseHeaderBytes);
    // The box was measured in zoomed units; the editor gets it with the zoom taken out.
    if (g.m_pZoom) g.m_pZoom->UnscaleRect(box);
    ed.m_rcText = box;
    // Must run before painter->restore(), while the scaled font is still set.
    ed.MeasureCaret(painter->font());
  } else {
    m_dc.TextOut(p.x + g.m_nDevLeft, p.y + g.m_nDevTop, FromWindows1252(text.data(), int(text.size())));
  }
  m_dc.SetTextAlign(oldAlign);
  m_dc.SetTextColor(oldColour);
  painter->restore();
  return true;
}

}  // namespace vuvoze
