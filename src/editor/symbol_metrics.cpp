/*
 * Measures music glyphs and text symbols in the drawing context's current font and draws them at
 * staff-relative device points. LoadGlyphMetrics is the base of the measuring: the size and origin
 * queries, DrawGlyph and the centred form rest on it. The column and box forms fit the glyph
 * themselves, since they need the raw ink box or another target size. Attach must have supplied
 * the staff geometry before anything is drawn, as its device origin is added to each position.
 */
#include "editor/symbol_metrics.h"

#include <QString>
#include <algorithm>

#include "platform/gfx/draw_context.h"
#include "platform/gfx/music_glyphs.h"
#include "platform/gfx/windows1252.h"
#include "store/note_heads.h"
#include "store/staff_block.h"

namespace vuvoze {

static_assert(kSymbolGlyphCount == kMusicGlyphCount, "the extents and the glyph table cover the same glyphs");

// On failure out is left untouched, so callers that ignore the result keep the defaults of their
// own GlyphMetrics.
bool CSymbolMetrics::LoadGlyphMetrics(CDrawContext* dc, int symbol, GlyphMetrics* out) const {
  if (!dc) return false;
  GlyphMetrics metrics;
  if (IsGlyphSymbol(symbol)) {
    GlyphBox ink;
    if (!dc->GetMusicGlyphBox(symbol, &ink)) return false;
    // The table entry is used without a null test, which relies on the IsGlyphSymbol check above.
    metrics = FitGlyphToBox(ink, GetWidth(symbol, 1), GetHeight(symbol, 1), FindMusicGlyph(symbol)->fit);
  } else if (const TextSymbol* text = FindTextSymbol(symbol)) {
    Size extent = dc->GetTextExtent(QString::fromLatin1(text->text));
    // A word has no separate ink box here: its extent serves as both black box and advance, and
    // its origin keeps the default.
    metrics.blackBoxX = metrics.cellIncX = extent.cx;
    metrics.blackBoxY = extent.cy;
  } else {
    return false;
  }
  if (out) *out = metrics;
  return true;
}

Size CSymbolMetrics::GetGlyphSize(CDrawContext* dc, int symbol) const {
  GlyphMetrics m;
  if (!LoadGlyphMetrics(dc, symbol, &m)) return {};
  return {m.blackBoxX, m.blackBoxY};
}

Point CSymbolMetrics::GetGlyphOrigin(CDrawContext* dc, int symbol) const {
  GlyphMetrics m;
  if (!LoadGlyphMetrics(dc, symbol, &m)) return {};
  return {m.originX, m.originY};
}

int CSymbolMetrics::GetGlyphWidth(CDrawContext* dc, int symbol) const { return GetGlyphSize(dc, symbol).cx; }

int CSymbolMetrics::GetGlyphHeight(CDrawContext* dc, int symbol) const { return GetGlyphSize(dc, symbol).cy; }

void CSymbolMetrics::DrawGlyph(CDrawContext* dc, int x, int y, int symbol, const Rect* clip) const {
  if (!dc) return;
  const CStaffGeometry& g = *m_pGeometry;
  if (IsGlyphSymbol(symbol)) {
    // The origin puts the black box's top-left corner on (x, y); unmeasured, (0, 0) at scale 1.
    GlyphMetrics metrics;
    LoadGlyphMetrics(dc, symbol, &metrics);
    Rect pageClip;
    if (clip)
      pageClip = {clip->left + g.m_nDevLeft, clip->top + g.m_nDevTop, clip->right + g.m_nDevLeft,
                  clip->bottom + g.m_nDevTop};
    // The glyph is placed by its origin, not by its corner. With an origin of (2, 30) it is drawn
    // at x - 2, y + 30, which brings the corner of its box to (x, y).
    dc->DrawMusicGlyph(symbol, x + g.m_nDevLeft - metrics.originX, y + g.m_nDevTop + metrics.originY, metrics.scaleX,
                       metrics.scaleY, clip ? &pageClip : nullptr);
  } else if (const TextSymbol* text = FindTextSymbol(symbol)) {
    // The table offsets are hundredths of the staff height, and the 50 rounds to the nearest unit:
    // offset 30 at height 45 gives (1350 + 50) / 100 = 14.
    const int h = g.m_nDevHeight;
    dc->TextOut(x + g.m_nDevLeft - (text->offsetX * h + 50) / 100, y + g.m_nDevTop - (text->offsetY * h + 50) / 100,
                QString::fromLatin1(text->text));
  }
}

void CSymbolMetrics::DrawGlyphCentered(CDrawContext* dc, int x, int y, int symbol) const {
  Size size = GetGlyphSize(dc, symbol);
  // An odd size puts the extra unit to the left and above: a glyph 7 wide centred on 20 starts at
  // 16.
  DrawGlyph(dc, x - (size.cx + 1) / 2, y - (size.cy + 1) / 2, symbol, nullptr);
}

int CSymbolMetrics::DrawGlyphColumn(CDrawContext* dc, int x, int top, int bottom, int symbol, const Rect* clip) const {
  GlyphBox ink;
  // Returning top tells the caller that no part of the run was covered.
  if (!dc || !IsGlyphSymbol(symbol) || !dc->GetMusicGlyphBox(symbol, &ink) || ink.width <= 0) return top;
  const GlyphMetrics m = FitGlyphToBox(ink, GetWidth(symbol, 1), GetHeight(symbol, 1), FindMusicGlyph(symbol)->fit);
  // The tile distance is the font's advance, applied downward. It stays a double so that fractions
  // add up over a long run instead of being lost at each tile.
  const double period = ink.advance * m.scaleY;
  // A distance near zero would make the loop below run almost without end, and zero would keep it
  // from ending.
  if (period < 1) return top;
  const CStaffGeometry& g = *m_pGeometry;
  // The clip is wider than the glyph, from one width left of x to two widths right, and cuts the
  // last tile at bottom. For x 50 and width 6 it spans 44 to 62 before the staff's left is added.
  Rect run{x + g.m_nDevLeft - m.blackBoxX, top + g.m_nDevTop, x + g.m_nDevLeft + 2 * m.blackBoxX, bottom + g.m_nDevTop};
  if (clip) {
    run.top = std::max(run.top, clip->top + g.m_nDevTop);
    run.bottom = std::min(run.bottom, clip->bottom + g.m_nDevTop);
  }
  double y = top;
  for (; y < bottom; y += period)
    dc->DrawMusicGlyph(symbol, x + g.m_nDevLeft - m.originX, y + g.m_nDevTop - m.scaleY * ink.top, m.scaleX, m.scaleY,
                       &run);
  // The end may lie below bottom: from 0 to 20 with a distance of 7.5, tiles start at 0, 7.5 and
  // 15, and 22 is returned.
  return int(y);
}

void CSymbolMetrics::DrawGlyphInBox(CDrawContext* dc, int x, int y, int symbol, int w, int h) const {
  GlyphBox ink;
  if (!dc || !IsGlyphSymbol(symbol) || !dc->GetMusicGlyphBox(symbol, &ink)) return;
  const GlyphMetrics m = FitGlyphToBox(ink, w, h, FindMusicGlyph(symbol)->fit);
  const CStaffGeometry& g = *m_pGeometry;
  dc->DrawMusicGlyph(symbol, x + g.m_nDevLeft - m.originX, y + g.m_nDevTop + m.originY, m.scaleX, m.scaleY, nullptr);
}

Rect DrawNoteGlyph(const SymbolRecord* note, CDrawContext* dc, const CStaffGeometry& geometry, int symbol, int x,
                   int dx, int dy) {
  CSymbolMetrics metrics;
  metrics.Attach(&geometry);
  Size size = metrics.GetGlyphSize(dc, symbol);
  // Steps count half spaces, even ones being lines. With spacing 10, a step 3 below the top line
  // gives 1 * 10 + 5 = 15; one above it gives -10 + 5 = -5, because the shift rounds down.
  const int step = RecU8(note, kNoteStepByte);
  const int unit = geometry.m_nDevUnit, spacing = geometry.m_nDevSpacing;
  int left = RecU8(note, kNoteSideOffset) & kHeadRightOfStemLine ? x : x + unit - size.cx;
  // The line of the step, or the middle of its space; lines are one unit thick below their y.
  int top = ((kTopLineStep - step) >> 1) * spacing + (step & 1 ? spacing / 2 : 0);
  top -= (size.cy - unit) >> 1;
  metrics.DrawGlyph(dc, left + dx, top + dy, symbol, nullptr);
  return {left, top, left + size.cx, top + size.cy};
}

Size GetTextExtent(CDrawContext* dc, const char* text, int length) {
  if (!dc || !text || length <= 0) return {};
  return dc->GetTextExtent(FromWindows1252(text, length));
}

}  // namespace vuvoze
