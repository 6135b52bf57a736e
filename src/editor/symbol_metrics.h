#pragma once
// CSymbolMetrics: symbol sizes at the scale of one staff, glyph measuring in the drawing
// context's music font, and glyph drawing at staff-relative device points.
//
// A CSymbolMetrics is built on the stack next to its CStaffGeometry (Attach) and owns
// nothing. The extent scaling (GetWidth, GetHeight, GetSize) is CSymbolExtents'
// (notation/symbol_extents.h), which layout uses without the drawing layer.
//
// Measuring. Every glyph is drawn into its design box: the symbol's extents scaled to the
// device staff height (the extents stay the truth for layout and hit tests). The black box a
// glyph reports is that box, and the font's own glyph is fitted into it: scaled down when it
// is larger, stretched for the bar glyphs the glyph table marks so, and centred
// (FitGlyphToBox). Text symbols measure their word in the context's current font.
//
// A glyph is measured in the font the context has selected when it is asked: the context keeps
// the glyphs of its current font (CDrawContext), so two scores drawn at one staff height in
// different fonts, or at once in two contexts, each get the metrics of their own.

#include <cstdint>

#include "notation/staff_geometry.h"
#include "notation/symbol_extents.h"
#include "notation/symbol_tables.h"
#include "platform/gfx/device_units.h"

namespace vuvoze {

class CDrawContext;
struct GlyphMetrics;
struct SymbolRecord;

class CSymbolMetrics : public CSymbolExtents {
 public:
  // ---- measuring and drawing (editor library) ---------------------------------------------
  // The metrics of the symbol at the geometry's device height in the context's current font,
  // into out when given; true when they are available. Fails for an invalid symbol number,
  // without a context, or when the context's font lacks the glyph.
  bool LoadGlyphMetrics(CDrawContext* dc, int symbol, GlyphMetrics* out = nullptr) const;
  // The black-box size, origin, width and height; zeros when measuring fails.
  Size GetGlyphSize(CDrawContext* dc, int symbol) const;
  Point GetGlyphOrigin(CDrawContext* dc, int symbol) const;
  int GetGlyphWidth(CDrawContext* dc, int symbol) const;
  int GetGlyphHeight(CDrawContext* dc, int symbol) const;

  // Draws the symbol with the top-left corner of its black box at the staff-relative device
  // point (x, y), clipped to clip (staff-relative device coordinates) when given. A glyph that
  // cannot be measured is drawn at the uncorrected point. A text symbol is drawn with the
  // context's current font and alignment, moved by its table offsets.
  void DrawGlyph(CDrawContext* dc, int x, int y, int symbol, const Rect* clip) const;
  void DrawGlyphNoClip(CDrawContext* dc, int x, int y, int symbol) const { DrawGlyph(dc, x, y, symbol, nullptr); }
  // Draws the symbol with its black box centred on (x, y): at (x - (w + 1) / 2, y - (h + 1) /
  // 2), w and h its black box (0 when unavailable).
  void DrawGlyphCentered(CDrawContext* dc, int x, int y, int symbol) const;
  // Tiles a segment glyph (kGlyphTurnedSegment, a wave) down a vertical run from top to
  // bottom at x (staff-relative), each tile its scaled advance below the last, clipped to the
  // run and to clip when given. The y where the last tile ends.
  int DrawGlyphColumn(CDrawContext* dc, int x, int top, int bottom, int symbol, const Rect* clip) const;
  // Draws a music glyph fitted into a box of its own (w x h device units, top-left corner at
  // the staff-relative point), as its table entry fits it to its design box: for a glyph
  // drawn at another size than its design's (a small form that the font lacks).
  void DrawGlyphInBox(CDrawContext* dc, int x, int y, int symbol, int w, int h) const;
};

// A note glyph at the note record's step (editor library): with w, h the symbol's black box,
// left = x when the note lies right of the stem line (placement 0x80), else x + unit - w (the
// glyph ends one unit right of x); top = the line or space of the step (lines being one unit
// thick below their y) minus (h - unit) / 2, so the glyph is centred on it. The glyph is drawn
// at (left + dx, top + dy); the rectangle (left, top, left + w, top + h) is returned without
// that offset.
Rect DrawNoteGlyph(const SymbolRecord* note, CDrawContext* dc, const CStaffGeometry& geometry, int symbol, int x,
                   int dx, int dy);

// The extent of length bytes of a Windows-1252 string in the context's current font.
Size GetTextExtent(CDrawContext* dc, const char* text, int length);

}  // namespace vuvoze
