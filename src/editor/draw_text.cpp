// Text records: the first verse of the record's string in its text style's font.

#include "editor/lyric_verses.h"
#include "editor/record_ops.h"
#include "editor/score_drawer.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/font_faces.h"
#include "platform/gfx/windows1252.h"
#include "store/store.h"
#include "store/text_pool.h"

#include <QPainter>

namespace vuvoze {

bool CScoreDrawer::DrawTextObject(const StaffDraw& s, int offset) {
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  if (r->m_nLength < kTextRecordBytes) return true;
  CTextPool pool(&m_score, s.row);
  const int id = RecI16(r, kTextIdOffset);
  const char* string = id > 0 ? pool.GetText(id) : nullptr;
  const TextStyle* style = id > 0 ? pool.GetStyle(id) : nullptr;
  if (!style) style = m_score.m_TextStyles.Get(kStyleDefault);
  ColorRef colour = GetRecordColour(s.row, r, g);
  if (colour == m_settings.m_crDefault && style) colour = style->m_dwColor;
  Rect device;
  int anchor = 0;
  if (!Cull(s, r, &device, &anchor)) return true;
  DrawLayoutFrame(m_dc, device, anchor, m_settings.m_dwViewOptions);
  if (!string || !style) return true;
  if (m_settings.PrintColourMode() || m_state.plainColour) colour = m_settings.m_crPrint;
  const std::string text = FirstVerse(string) + ' ';
  const Point p = g.ScalePoint(r->m_rcBounds.left, r->m_rcBounds.top);
  QPainter* painter = m_dc.Painter();
  painter->save();
  painter->setFont(MakeFont(ScaleFont(*style, m_score, s.row, g.m_pZoom)));
  const QColor oldColour = m_dc.SetTextColor(ColorFromRef(colour));
  const TextAlign oldAlign = m_dc.SetTextAlign(TextAlign::TopLeft);
  m_dc.TextOut(p.x + g.m_nDevLeft, p.y + g.m_nDevTop, FromWindows1252(text.data(), int(text.size())));
  m_dc.SetTextAlign(oldAlign);
  m_dc.SetTextColor(oldColour);
  painter->restore();
  return true;
}

}  // namespace vuvoze
