// Chord columns: note heads, ledger lines, accidentals, dots, stems, flags and articulations
// of each stem; rests and multi-measure rests; beams with their stems; the lines that join a
// note shown on a neighbouring staff to the chords of its voice.

#include <QString>
#include <algorithm>
#include <climits>

#include "editor/follow_queue.h"
#include "editor/record_ops.h"
#include "editor/score_drawer.h"

#include "editor/staff_drawing.h"
#include "notation/symbol_tables.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/units.h"
#include "store/chord_cursors.h"
#include "store/note_heads.h"
#include "store/store.h"

namespace vuvoze {
namespace {

// Stem record fields.
constexpr int kStemValueByte = 16;  // note value code 1-9; a rest's bit 7: multi-measure rest
constexpr int kStemDotsByte = 17;   // low nibble
constexpr int kStemVoiceByte = 19;
constexpr int kStemLevelsByte = 20;  // beam levels: high nibble to the left, low to the right
constexpr int kStemBreakByte = 31;   // 0xF0 beam from the previous system, 0x0F on to the next
constexpr uint8_t kStemFlagDrawn = 0x01;
constexpr uint8_t kMultiMeasureRest = 0x80;
constexpr uint8_t kVoiceBits = 0x3F;
// Note record fields.
constexpr int kNoteAccidentalByte = 12;
constexpr int kNoteAccidentalOffset = 16;  // signed 16-bit: how far left of the heads
constexpr uint8_t kNoteBelowStaff = 0x10;  // the head is shown on the next staff
constexpr uint8_t kNoteAboveStaff = 0x20;  // on the previous staff
constexpr uint8_t kNoteDotNibble = 0x0F;
// Beam record fields.
constexpr int kBeamLevelsByte = 19;  // low nibble: levels; bit 5: the line rises to the right
constexpr uint8_t kBeamReversed = 0x20;
constexpr int kBeamEndHeights = 20;  // two signed 16-bit stored end heights
constexpr int kBeamContIdOffset = 8;
constexpr int kMaxBeamLevels = 16;

constexpr ColorRef kSelectedColour = 0xFF00FF;
// The chord that playback is sounding now: red, apart from the selection's magenta.
constexpr ColorRef kPlayedColour = 0x0000E0;
constexpr int kDotGlyph = 52;
constexpr int kMultiRestGlyph = 91;
constexpr int kWholeRestGlyph = 44;
constexpr int kHalfRestGlyph = 45;
constexpr int kSmallHeadGlyph = 88;
constexpr int kNumberFontIndex = 2;  // Arial, centred
constexpr int kHandleSize = 6;
// Percentages of the staff height.
constexpr int kDotGapPercent = 10;   // from the chord to its first dot
constexpr int kDotStepPercent = 16;  // from dot to dot
constexpr int kBeamThicknessPercent = 13, kGraceBeamThicknessPercent = 7;
constexpr int kBeamGapPercent = 8, kGraceBeamGapPercent = 4;
constexpr int kStemIntoBeamPercent = 6, kGraceStemIntoBeamPercent = 3;
constexpr int kBreakOverhang = 20;  // page units a beam reaches past a system break

// Adding 50 rounds a non-negative result to the nearest unit instead of cutting it off: 16 percent
// of 33 is (528 + 50) / 100 = 5.
int Percent(int percent, int height) { return (percent * height + 50) / 100; }

// A logical x through the geometry's zoom, a logical y through its height ratio.
int X(const CStaffGeometry& g, int v) { return g.m_pZoom ? g.m_pZoom->Scale(v) : v; }
int Y(const CStaffGeometry& g, int v) { return g.ScaleY(v); }

const uint8_t* StreamEnd(const CScoreDrawer::StaffDraw& s) { return s.area + s.block->m_nUsed; }

// The flat glyphs hang a quarter of their height higher than the head's middle.
bool IsFlatGlyph(int glyph) {
  return (glyph >= 35 && glyph <= 38) || glyph == 97 || glyph == 98 || glyph == 102 || glyph == 103;
}

// The offsets of a column's stems, in stored order.
template <class F>
void ForEachStem(const CScoreDrawer::StaffDraw& s, int column, F f) {
  const SymbolRecord* col = s.At(column);
  if (ColumnStemCount(col) == 0) return;
  int at = column + col->m_nLength;
  // Other records may stand between a column and its first stem, so they are stepped over by their
  // length. Meeting another column first means there is no stem to report, and a length of zero or
  // less ends the walk, which would otherwise never advance.
  while (at < s.last && s.At(at)->m_dwTag != kTagStem) {
    const SymbolRecord* r = s.At(at);
    if (r->m_nLength <= 0 || IsColumnTag(r->m_dwTag)) return;
    at += r->m_nLength;
  }
  while (at < s.last && s.At(at)->m_dwTag == kTagStem) {
    f(at);
    const int span = StemSpanLength(s.At(at), StreamEnd(s));
    if (span <= 0) return;
    // The span takes the walk past the stem and what belongs to it. It is measured after the
    // callback, so a callback that changed the record would change where the walk goes on.
    at += span;
  }
}

// The offsets of a stem's notes, in stored order.
template <class F>
void ForEachNote(const CScoreDrawer::StaffDraw& s, int stem, F f) {
  if (StemNoteCount(s.At(stem)) == 0) return;
  int at = stem + s.At(stem)->m_nLength;
  // Reaching the next stem or column ends this search, so a stem whose note count is wrong cannot
  // take the notes of the stem after it.
  while (at < s.last) {
    const SymbolRecord* r = s.At(at);
    if (r->m_dwTag == kTagNote || r->m_dwTag == kTagStem || IsColumnTag(r->m_dwTag) || r->m_nLength <= 0) break;
    at += r->m_nLength;
  }
  while (at < s.last && s.At(at)->m_dwTag == kTagNote) {
    f(at);
    const int span = NoteSpanLength(s.At(at), StreamEnd(s));
    if (span <= 0) return;
    at += span;
  }
}

// The last record of the tag before `offset`, -1 when none.
int LastBefore(const CScoreDrawer::StaffDraw& s, int offset, bool (*match)(uint32_t)) {
  // Records hold a length but no link back, so the nearest match before an offset is found by
  // walking from the start of the area and keeping the last hit. The record at the offset itself
  // is not considered.
  int found = -1;
  for (int at = 0; at < offset && at <= s.last;) {
    const SymbolRecord* r = s.At(at);
    if (r->m_nLength <= 0) break;
    if (match(r->m_dwTag)) found = at;
    at += r->m_nLength;
  }
  return found;
}
bool IsStemTag(uint32_t tag) { return tag == kTagStem; }
bool IsAnyColumnTag(uint32_t tag) { return IsColumnTag(tag); }

// The y of the beam line (the rectangle's diagonal from its left-top to its right-bottom) at x.
int LineYAt(const Rect& line, int x) {
  // The ends are returned exactly and a zero width never reaches the division. Multiplying first
  // keeps the precision: for a line from (0, 10) to (100, 30), x = 25 gives 10 + 20 * 25 / 100 =
  // 15. An x past either end continues the slope, so x = 120 gives 34.
  const int w = line.right - line.left;
  if (w == 0 || x == line.left) return line.top;
  if (x == line.right) return line.bottom;
  return line.top + (line.bottom - line.top) * (x - line.left) / w;
}

// A head's rectangle at its step (staff-relative device units) as DrawNoteGlyph places it.
Rect HeadRect(const SymbolRecord* note, const CStaffGeometry& g, int x, Size size) {
  const int step = RecU8(note, kNoteStepByte);
  // A head right of the stem line begins at x. The other kind ends at x plus one line width, so it
  // overlaps the stem instead of leaving a gap.
  const int left = RecU8(note, kNoteSideOffset) & kHeadRightOfStemLine ? x : x + g.m_nDevUnit - size.cx;
  // Two steps make one spacing and an odd step adds half of one. With an even kTopLineStep, three
  // steps under the top line gives 1.5 spacings; one step over it gives -1 + 0.5 = -0.5, which
  // works because the shift rounds down for negative values.
  int top = ((kTopLineStep - step) >> 1) * g.m_nDevSpacing + (step & 1 ? g.m_nDevSpacing / 2 : 0);
  top -= (size.cy - g.m_nDevUnit) >> 1;
  return {left, top, left + size.cx, top + size.cy};
}

// The flag marks whether anything has been collected yet. Without it the first rectangle would be
// merged with the initial zero rectangle and the result would stretch to the origin.
void Unite(Rect* into, const Rect& r, bool* any) {
  if (!*any) {
    *into = r;
    *any = true;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

// The small accidental of an ornament's byte: 0x02 sharp, 0x04 flat, 0x08 natural.
int GetOrnamentAccidental(uint8_t b) {
  // The bits are tested in this order, so a byte with several set gives the sharp before the flat
  // and the flat before the natural. Zero tells the caller to draw no accidental.
  if (b & 0x02) return 95;
  if (b & 0x04) return 97;
  if (b & 0x08) return 99;
  return 0;
}

}  // namespace

// ---- chord columns ----------------------------------------------------------------------------

int CScoreDrawer::DrawChordColumn(const StaffDraw& s, int column) {
  Rect r;
  int anchor = 0;
  // A column rejected by Cull returns 1 just as a drawn one does, so the result does not tell
  // whether anything was painted.
  if (!Cull(s, s.At(column), &r, &anchor)) return 1;
  DrawLayoutFrame(m_dc, r, anchor, m_settings.m_dwViewOptions);
  ForEachStem(s, column, [&](int stem) {
    if (IsRecordVisible(s.At(stem)->m_bFlags)) DrawNoteColumn(s, column, stem, 0, 0);
  });
  return 1;
}

// Rests are drawn first and return early. For notes the order matters: drawing the heads builds
// their union in `chord`, which then places the dots and the stem, and the stem places the flag.
// Positions are worked out relative to the staff without dx and dy, which are added only when
// something is drawn.
int CScoreDrawer::DrawNoteColumn(const StaffDraw& s, int column, int stemAt, int dx, int dy) {
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* stem = s.At(stemAt);
  ColorRef colour = GetStemColour(s.row, stem, g);
  // Later assignments win: the playback colour replaces the stem's own, and the plain print colour
  // replaces both.
  if (m_state.follow && m_state.follow->IsLit(uint16_t(stemAt), s.position)) colour = kPlayedColour;
  if (m_state.plainColour) colour = m_settings.m_crPrint;
  m_dc.SetTextColor(ColorFromRef(colour));
  Rect frame;
  const int frameAnchor = GetRecordDeviceRect(stem, &frame, g);
  DrawLayoutFrame(m_dc, frame, frameAnchor, m_settings.m_dwViewOptions);

  const bool grace = s.At(column)->m_dwTag == kTagGraceColumn;
  const CSymbolMetrics& m = s.metrics;
  const int headsX = X(g, stem->m_rcBounds.left + stem->m_nAnchorOffset);
  const int dots = RecU8(stem, kStemDotsByte) & 0x0F;
  const uint8_t flags = RecU8(stem, kStemFlagsOffset);
  const int value = RecU8(stem, kStemValueByte);
  const int spacing = g.m_nDevSpacing, unit = g.m_nDevUnit, height = g.m_nDevHeight;

  // A flags byte of zero is what marks a rest. Clearing the flags of a stem that has notes would
  // therefore send it through this branch and leave its heads undrawn.
  if (flags == 0) {
    // A rest.
    if (value & kMultiMeasureRest) {
      const int x = X(g, stem->m_rcBounds.left);
      // Centres the glyph on the staff, taken as four spacings plus one line width: with a line of
      // 1, a spacing of 8 and a glyph 13 high, y is (1 + 32 - 13) >> 1 = 10.
      const int y = (unit + 4 * spacing - m.GetGlyphHeight(&m_dc, kMultiRestGlyph)) >> 1;
      m.DrawGlyph(&m_dc, x + dx, y + dy, kMultiRestGlyph, nullptr);
      // The low seven bits hold the count, so 0x84 shows 4. The number is given in page device
      // units, hence the staff's left and top added here but not for the glyph above.
      DrawNumberText(kNumberFontIndex, spacing, colour,
                     X(g, (stem->m_rcBounds.left + stem->m_rcBounds.right) / 2) + g.m_nDevLeft + dx,
                     Y(g, stem->m_rcBounds.top) + g.m_nDevTop + dy, QString::number(value & 0x7F));
      // The number font replaced the music font's selection for its own step only.
    } else {
      const Point p = g.ScalePoint(stem->m_rcBounds.left, stem->m_rcBounds.top);
      int x = p.x, y = p.y;
      int32_t glyph[kMaxLookupColumns] = {};
      LookupSymbolColumn(value, RestGlyphLookup, glyph);
      // A whole rest near the second line from the top is snapped onto it, and a half rest in the
      // upper half is set so that its bottom meets the middle line. With a spacing of 8 and a
      // height of 33, a whole rest with y from 5 to 11 becomes 8. Rests outside these ranges keep
      // their stored height.
      if (glyph[0] == kWholeRestGlyph && y > spacing / 2 && y < (height - spacing) / 2) y = spacing;
      if (glyph[0] == kHalfRestGlyph && y > spacing && y < height / 2)
        y = unit + 2 * spacing - m.GetGlyphHeight(&m_dc, kHalfRestGlyph);
      m.DrawGlyph(&m_dc, x + dx, y + dy, glyph[0], nullptr);
    }
    for (int i = 0; i < dots; ++i)
      m.DrawGlyph(
          &m_dc,
          Percent(kDotGapPercent, height) + X(g, stem->m_rcBounds.right) + i * Percent(kDotStepPercent, height) + dx,
          Y(g, stem->m_rcBounds.top) + dy, kDotGlyph, nullptr);
    // The length is tested before byte 25 is read, since shorter stem records do not reach that
    // far. For a rest the other marks are also skipped unless these two bits are set.
    if (stem->m_nLength > 25 && (RecU8(stem, 25) & 0x03)) DrawStemArticulations(s, stem, 0, dx, dy);
    return 1;
  }

  int32_t glyphs[kMaxLookupColumns] = {};
  // The first column of the table is the head and the second the flag, where -1 means that the
  // value has no flag.
  LookupSymbolColumn(value, grace ? GraceGlyphLookup : NoteGlyphLookup, glyphs);
  const int head = glyphs[0], flagGlyph = glyphs[1];
  const Size headSize = m.GetGlyphSize(&m_dc, head);
  const int stemX = GetStemX(stem, headsX, headSize.cx);
  Rect chord;
  bool any = false;

  ForEachNote(s, stemAt, [&](int noteAt) {
    const SymbolRecord* note = s.At(noteAt);
    const uint8_t placement = RecU8(note, kNoteSideOffset);
    const int step = RecU8(note, kNoteStepByte);
    const CStaffGeometry* ng = &g;
    CStaffGeometry other;
    int shift = 0;  // the neighbouring staff's top below this staff's, device units
    if (placement & (kNoteBelowStaff | kNoteAboveStaff)) {
      // Returning here leaves the lambda, not the method: a note whose neighbouring staff cannot
      // be opened is skipped and does not widen `chord`, while the stem's other notes are still
      // drawn.
      if (OpenNeighbourStaff(s.row, placement & kNoteBelowStaff ? 1 : -1, g, &other) < 0) return;
      ng = &other;
      // Brings heights on the neighbour into this staff's terms. If this staff's top is at 100 and
      // the neighbour's at 180, the shift is 80 and a head top of 10 there counts as 90 here.
      shift = other.m_nDevTop - g.m_nDevTop;
    }
    const bool magenta = m_state.insertionItems > 1 && (note->m_bFlags & kRecordSelected);
    QColor previous;
    if (magenta) previous = m_dc.SetTextColor(ColorFromRef(kSelectedColour));
    const Rect headRect = DrawNoteGlyph(note, &m_dc, *ng, head, stemX + g.m_nDevLeft - ng->m_nDevLeft, dx, dy);
    // The colour is put back at once, so the selection colour marks the head alone and the
    // accidental keeps the colour of the chord.
    if (magenta) m_dc.SetTextColor(previous);
    // The head was drawn relative to the neighbour's left and top, so it is converted back before
    // joining `chord`. Dots and stem would otherwise be placed from mixed origins.
    Unite(&chord, OffsetRectCopy(headRect, ng->m_nDevLeft - g.m_nDevLeft, shift), &any);
    // Lines lie on even steps, so the loops move by two from the first ledger line outward to the
    // head. Step 141 draws 138 and 140, step 123 draws 126 and 124, and steps 127 to 137 draw
    // none.
    for (int st = 138; step >= 138 && st <= step; st += 2) DrawLedgerLine(m_dc, *ng, st, headRect, colour, dx, dy);
    for (int st = 126; step <= 126 && st >= step; st -= 2) DrawLedgerLine(m_dc, *ng, st, headRect, colour, dx, dy);

    const int code = RecU8(note, kNoteAccidentalByte);
    if (code > 3) {
      int32_t accidental[kMaxLookupColumns] = {};
      LookupSymbolColumn(code, grace ? SmallAccidentalGlyphLookup : AccidentalGlyphLookup, accidental);
      const int hA = m.GetGlyphHeight(&m_dc, accidental[0]);
      // The accidental is centred on the head, then a flat is raised: for a head from 10 to 18 and
      // a flat 16 high, y is 6 and then 2.
      int y = (headRect.top + headRect.bottom - hA) >> 1;
      if (IsFlatGlyph(accidental[0])) y -= hA / 4;
      // Records too short for this field count as offset 0. The distance is horizontal but is
      // scaled through Y, so it follows the height of the staff and not the horizontal zoom. A
      // positive value moves the accidental left.
      const int offset = note->m_nLength >= kNoteAccidentalOffset + 2 ? RecI16(note, kNoteAccidentalOffset) : 0;
      m.DrawGlyph(&m_dc, headsX + dx - Y(g, offset), y + shift + dy, accidental[0], nullptr);
    }
  });

  // Dots: in the space of the head, or on a line's space above; a placement nibble moves them.
  if (dots > 0 && any) {
    // Measured from the right edge of the whole chord, so the dots of its notes line up in one
    // column even when heads stand on both sides of the stem.
    const int x0 = chord.right + Percent(kDotGapPercent, height);
    const int dotStep = Percent(kDotStepPercent, height);
    const int dotHeight = m.GetGlyphHeight(&m_dc, kDotGlyph);
    ForEachNote(s, stemAt, [&](int noteAt) {
      const SymbolRecord* note = s.At(noteAt);
      const uint8_t placement = RecU8(note, kNoteSideOffset);
      const int step = RecU8(note, kNoteStepByte);
      const int n = placement & kNoteDotNibble;
      int y;
      // A nibble of 0 asks for automatic placement. Otherwise 4 is neutral and each unit above it
      // raises the dot by a quarter spacing: with a spacing of 8, a nibble of 6 moves the dot up
      // by 4.
      if (n != 0)
        y = (68 - step / 2) * spacing - (dotHeight - unit) / 2 - (spacing / 4) * (n - 4);
      else
        y = g.StepToY(step, 1) - (2 * spacing + 1) / 3 + (step & 1 ? spacing / 2 : 0);
      if (placement & (kNoteBelowStaff | kNoteAboveStaff)) {
        CStaffGeometry other;
        if (OpenNeighbourStaff(s.row, placement & kNoteBelowStaff ? 1 : -1, g, &other) < 0) return;
        y += other.m_nDevTop - g.m_nDevTop;
      }
      for (int i = 0; i < dots; ++i) m.DrawGlyph(&m_dc, x0 + i * dotStep + dx, y + dy, kDotGlyph, nullptr);
    });
  }

  // The stem of a half note or shorter, and its flag.
  Rect stemRect;
  bool stemDrawn = false;
  if (value > 2 && any) {
    // Five eighths of the head height, rounded: 5 for a head 8 high. The stem starts this far
    // inside the outermost head at its head end, so it passes along the other heads and leaves no
    // gap.
    const int into = (5 * headSize.cy + 4) / 8;
    if (flags & kStemDown) {
      stemRect = {stemX, chord.top + into, stemX + unit, Y(g, stem->m_rcBounds.bottom)};
      // A beamed stem stops a quarter spacing short of its stored end. DrawBeam fills the piece up
      // to the sloping line itself, because the height needed there depends on x.
      if (flags & kStemBeamed) stemRect.bottom -= spacing / 4;
      stemDrawn = true;
    } else if (flags & kStemUp) {
      stemRect = {stemX, Y(g, stem->m_rcBounds.top), stemX + unit, chord.bottom - into};
      if (flags & kStemBeamed) stemRect.top += spacing / 4;
      stemDrawn = true;
    }
    if (stemDrawn) FillStaffRect(m_dc, g, OffsetRectCopy(stemRect, dx, dy), colour);
  }
  if (stemDrawn && (flags & kStemFlagDrawn) && flagGlyph != -1) {
    const bool down = flags & kStemDown;
    // The table gives the upward flag. The matching downward glyph is 5 further on in full size
    // and 1 further on for grace notes.
    const int glyph = flagGlyph + (down ? (grace ? 1 : 5) : 0);
    // The music font's small flags attach at the stem's left edge as its full-size flags do,
    // so grace flags are not moved left of the stem.
    const int x = stemRect.left;
    // Both flags grow from the free end of the stem: an upward one hangs from its top, and a
    // downward one has its lower edge on the stem's bottom.
    const int y = down ? stemRect.bottom - m.GetGlyphHeight(&m_dc, glyph) : stemRect.top;
    m.DrawGlyph(&m_dc, x + dx, y + dy, glyph, nullptr);
  }
  DrawStemArticulations(s, stem, stemX, dx, dy);
  // A single note linked across a barline: the line to its partner (a grace note has none).
  const uint8_t link = stem->m_nLength > kStemLinkOffset ? RecU8(stem, kStemLinkOffset) : 0;
  if (!grace && (link == kStemLinkNext || link == kStemLinkPrevious))
    CStemCursor(&m_score, s.row, stemAt).DrawLink(m_dc, g, dx, dy);
  return 1;
}

// Two running heights, one above and one below the stem's bounds, each move a spacing outward
// after a mark on their side. The order of the calls is therefore the stacking order, from the
// chord outward, and moving a call changes which mark is nearer.
int CScoreDrawer::DrawStemArticulations(const StaffDraw& s, const SymbolRecord* stem, int xs, int dx, int dy) {
  const CStaffGeometry& g = *s.g;
  const CSymbolMetrics& m = s.metrics;
  // Byte 26 is the last one read below, so a record needs at least 27 bytes.
  if (stem->m_nLength < 27) return 1;
  const int d = g.m_nDevSpacing, height = g.m_nDevHeight;
  const uint8_t flags = RecU8(stem, kStemFlagsOffset);
  const bool down = flags & kStemDown;
  // With a drawn flag on an upward stem the right bound is left out, so width beyond the stem does
  // not pull the centre aside. For a left of 10, a stem at 20 and a right of 28, the centre is 15
  // instead of 19.
  const int centre = (flags & kStemUp) && (flags & kStemFlagDrawn)
                         ? (X(g, stem->m_rcBounds.left) + xs) / 2
                         : X(g, (stem->m_rcBounds.left + stem->m_rcBounds.right) / 2);
  const int a = xs + dx, e = centre + dx;
  // Marks at the head end are centred on the chord, and marks at the free end of the stem line up
  // with the stem.
  const int xAbove = down ? e : a, xBelow = down ? a : e;
  int up = Y(g, stem->m_rcBounds.top) - d + dy;
  int below = Y(g, stem->m_rcBounds.bottom) + d + dy;
  auto mark = [&](bool above, int glyph, int xa, int xb) {
    if (above) {
      m.DrawGlyphCentered(&m_dc, xa, up, glyph);
      up -= d;
    } else {
      m.DrawGlyphCentered(&m_dc, xb, below, glyph);
      below += d;
    }
  };
  // Pushes both heights at least one spacing outside the staff and never back towards it. With a
  // spacing of 8, a staff height of 33 and dy 0, 5 becomes -8 and 20 becomes 41. Staccato and
  // tenuto come before the first call, so they may stand inside the staff.
  auto clamp = [&] {
    up = std::min(up, dy - d);
    below = std::max(below, dy + d + height);
  };
  // A two-bit field of byte 21: 2 above, 3 below.
  auto field = [&](int byte, int shift) { return RecU8(stem, byte) >> shift & 0x03; };
  // Values 0 and 1 draw nothing. A byte of 0x98 splits into 2, 1, 2, 0: staccato above, no tenuto,
  // accent above, and nothing for the last field.
  const int staccato = field(21, 6), tenuto = field(21, 4), accent = field(21, 2), soft = field(21, 0);
  if (staccato >= 2) mark(staccato == 2, 52, xAbove, xBelow);
  if (tenuto >= 2) mark(tenuto == 2, 53, xAbove, xBelow);
  clamp();
  if (accent >= 2) mark(accent == 2, 56, xAbove, xBelow);
  if (soft >= 2) mark(soft == 2, soft == 2 ? 54 : 55, xAbove, xBelow);
  const int fermata = RecU8(stem, 25) & 0x03;
  if (fermata >= 2) {
    clamp();
    const int value = RecU8(stem, kStemValueByte);
    // A rest or a value code below 3 gets no stem, so a fermata above it stands over the centre
    // instead of at the stem's x.
    const bool atCentre = flags == 0 || value < 3 || down;
    mark(fermata == 2, fermata == 2 ? 68 : 69, atCentre ? e : a, atCentre ? a : e);
  }
  // Mordents and the turn: above for 0x80-0xBF, below for 0xC0-0xFF, each with its small
  // accidental one step further out.
  auto ornament = [&](int byte, int glyph, bool clamped) {
    const uint8_t b = RecU8(stem, byte);
    if (b < 0x80) return;
    if (clamped) clamp();
    const bool above = b < 0xC0;
    mark(above, glyph, xAbove, xBelow);
    // The first mark has already moved the height outward, so the accidental lands beyond the
    // ornament: 0xC4 draws the ornament below and a small flat one spacing under it.
    if (const int accidental = GetOrnamentAccidental(b)) mark(above, accidental, xAbove, xBelow);
  };
  ornament(22, 57, true);
  ornament(23, 58, true);
  ornament(24, 120, false);
  const int strokes = RecU8(stem, 26) & 0x07;
  // Counts 1 to 4 select glyphs 74 to 77, and 5 to 7 draw nothing. The strokes sit on the stem, a
  // third of a spacing in from its free end, and do not move the stacking heights.
  if (strokes >= 1 && strokes <= 4) {
    const int glyph = 73 + strokes;
    const int y = down ? Y(g, stem->m_rcBounds.bottom) + dy - d / 3 - m.GetGlyphHeight(&m_dc, glyph)
                       : Y(g, stem->m_rcBounds.top) + dy + d / 3;
    m.DrawGlyph(&m_dc, a - m.GetGlyphWidth(&m_dc, glyph) / 2, y, glyph, nullptr);
  }
  if (RecU8(stem, 25) & 0x40) mark(true, 122, xAbove, xBelow);
  if (RecU8(stem, 25) & 0x80) mark(true, 121, xAbove, xBelow);
  return 1;
}

// ---- beams ------------------------------------------------------------------------------------

namespace {

// The line of a beam and what it is drawn with (device units, staff-relative).
struct BeamInfo {
  // A line and not a box: top is the height at the left end and bottom the height at the right
  // end, so top may be the larger of the two.
  Rect line;
  int firstColumn = -1;
  int firstStem = -1;
  int direction = -1;  // the first stem's direction bits; -1 when the record is no usable beam
  int thickness = 0;
  int gap = 0;
  int levels = 0;
  bool grace = false;
};

// The beam's first stem and column, its thickness, gap and line, with the stored end heights
// when it has them (drawing never stores computed ones).
BeamInfo GetBeamGeometry(const CScoreDrawer::StaffDraw& s, int beam) {
  BeamInfo info;
  const SymbolRecord* r = s.At(beam);
  // The length is checked because both end heights are read below. Returning early leaves
  // direction at -1, which makes DrawBeam stop.
  if (r->m_dwTag != kTagBeam || r->m_nLength < kBeamEndHeights + 4) return info;
  const int stem = LastBefore(s, beam, IsStemTag);
  const int column = stem >= 0 ? LastBefore(s, stem, IsAnyColumnTag) : -1;
  if (stem < 0 || column < 0) return info;
  const CStaffGeometry& g = *s.g;
  info.firstStem = stem;
  info.firstColumn = column;
  info.grace = s.At(column)->m_dwTag == kTagGraceColumn;
  const int h = g.m_nDevHeight;
  info.thickness = Percent(info.grace ? kGraceBeamThicknessPercent : kBeamThicknessPercent, h);
  info.gap = Percent(info.grace ? kGraceBeamGapPercent : kBeamGapPercent, h);
  info.levels = RecU8(r, kBeamLevelsByte) & 0x0F;
  info.direction = RecU8(s.At(stem), kStemFlagsOffset) & kStemDirections;
  r->m_rcBounds.ToRect(&info.line);
  const int top = RecI16(r, kBeamEndHeights), bottom = RecI16(r, kBeamEndHeights + 2);
  // Two zeros mean that no heights are stored, so a stored -1 stands for a real height of 0: the
  // pair -1, -1 is a level beam at 0 and not a request to compute one.
  if (top != 0 || bottom != 0) {
    info.line.top = top == -1 ? 0 : top;
    info.line.bottom = bottom == -1 ? 0 : bottom;
    info.line.left = X(g, info.line.left);
    info.line.right = X(g, info.line.right);
    info.line.top = Y(g, info.line.top);
    info.line.bottom = Y(g, info.line.bottom);
    return info;
  }
  g.ScaleRect(info.line);
  // The bounds enclose all levels, so the stack's depth is taken off before the slope is read. Two
  // levels of thickness 5 with a gap of 3 take off 2 * 8 - 3 = 13, from the bottom for upward
  // stems and from the top for downward ones.
  if (info.direction & kStemUp)
    info.line.bottom += info.gap - (info.thickness + info.gap) * info.levels;
  else
    info.line.top += (info.thickness + info.gap) * info.levels - info.gap;
  // A slope under 1 in 1024 is made level at the outer edge. This also catches a box shallower
  // than the stack, where the difference has become negative.
  if ((info.line.bottom - info.line.top) * 1024 < info.line.Width()) {
    if (info.direction & kStemUp)
      info.line.bottom = info.line.top;
    else
      info.line.top = info.line.bottom;
  }
  // The box alone describes a line that falls to the right, so a rising one swaps its ends. Stored
  // heights already carry their direction and have returned earlier.
  if (RecU8(r, kBeamLevelsByte) & kBeamReversed) std::swap(info.line.top, info.line.bottom);
  return info;
}

}  // namespace

// The member stems are gathered first and then walked from left to right. Each is extended to the
// beam line, while `start` and `end` hold one open run per level. A run is drawn when a stem no
// longer has that level, and the remaining runs are drawn after the last stem. The result is 0 for
// an unusable beam record and 1 otherwise, culled beams included.
int CScoreDrawer::DrawBeam(const StaffDraw& s, int beam) {
  const CStaffGeometry& g = *s.g;
  Rect device;
  int anchor = 0;
  if (!Cull(s, s.At(beam), &device, &anchor)) return 1;
  DrawLayoutFrame(m_dc, device, anchor, m_settings.m_dwViewOptions);
  const BeamInfo info = GetBeamGeometry(s, beam);
  if (info.direction < 0) return 0;
  const SymbolRecord* first = s.At(info.firstStem);
  const ColorRef colour = GetStemColour(s.row, first, g);
  CPenSelector pen(m_dc, Qt::SolidLine, 0, ColorFromRef(colour));
  const int hw = s.metrics.GetGlyphWidth(&m_dc, info.grace ? kSmallHeadGlyph : kGlyphBlackHead);
  const int unit = g.m_nDevUnit;
  const int spacing = info.grace ? g.m_nDevSpacing / 2 : g.m_nDevSpacing;
  const int height = g.m_nDevHeight;
  const bool firstUp = RecU8(first, kStemFlagsOffset) & kStemUp;

  // The member stems: the first, then the stem before each continuation of the beam's id.
  std::vector<int> stems{info.firstStem};
  const uint16_t id = RecU16(s.At(beam), kGroupIdOffset);
  int lastStem = info.firstStem;
  for (int at = beam + s.At(beam)->m_nLength; at < s.last;) {
    const SymbolRecord* r = s.At(at);
    if (r->m_nLength <= 0) break;
    if (r->m_dwTag == kTagStem) lastStem = at;
    // A beam record with the same id ends the search, so stems of a later beam that reuses the id
    // are not collected. A continuation with no new stem before it adds nothing, which keeps the
    // list free of repeats.
    if (r->m_dwTag == kTagBeam && RecU16(r, kGroupIdOffset) == id) break;
    if (r->m_dwTag == kTagBeamCont && RecU16(r, kBeamContIdOffset) == id && lastStem != stems.back())
      stems.push_back(lastStem);
    at += r->m_nLength;
  }
  const int breakShift = Y(g, kBreakOverhang);
  const bool fromPrevious = first->m_nLength > kStemBreakByte && RecU8(first, kStemBreakByte) == 0xF0;
  const SymbolRecord* lastRecord = s.At(stems.back());
  const bool toNext = lastRecord->m_nLength > kStemBreakByte && RecU8(lastRecord, kStemBreakByte) == 0x0F;

  auto stemToBeam = [&](int x, const SymbolRecord* stem, int offset) {
    const int y = LineYAt(info.line, x);
    // Stems more than a spacing away from both ends reach a little further into the beam, 2 units
    // at a height of 33 in full size. Stems near the ends do not get this extra length.
    const bool inner = info.line.left + spacing < x && x < info.line.right - spacing;
    const int into = inner ? Percent(info.grace ? kGraceStemIntoBeamPercent : kStemIntoBeamPercent, height) : 0;
    Rect r{x, 0, x + unit, 0};
    if (RecU8(stem, kStemFlagsOffset) & kStemUp) {
      r.top = y + spacing / 4 - into - offset;
      r.bottom = Y(g, stem->m_rcBounds.bottom) - spacing;
    } else {
      r.top = Y(g, stem->m_rcBounds.top) + spacing;
      r.bottom = y - spacing / 4 + 1 + into + offset;
    }
    FillStaffRect(m_dc, g, r, colour);
  };
  auto segment = [&](int level, int x1, int x2, int xOffset) {
    const int y1 = LineYAt(info.line, x1), y2 = LineYAt(info.line, x2);
    const int count = info.thickness;
    const int direction = info.direction & kStemUp ? 1 : -1;
    // Further levels stack from the outer line towards the heads. With a thickness of 5 and a gap
    // of 3, level 1 starts 8 away, downward for upward stems and upward for downward ones.
    const int shift = direction * level * (count + info.gap);
    // The thickness is built from single lines, one unit apart, all with the same slope.
    for (int k = 0; k < count; ++k)
      DrawStaffSegment(m_dc, g, x1 + xOffset, y1 + shift + direction * k, x2 + xOffset, y2 + shift + direction * k);
  };

  int start[kMaxBeamLevels] = {}, end[kMaxBeamLevels] = {};
  auto levelsOf = [](const SymbolRecord* stem, int* left, int* right) {
    *left = RecU8(stem, kStemLevelsByte) >> 4;
    *right = RecU8(stem, kStemLevelsByte) & 0x0F;
    return std::min(std::max(*left, *right), kMaxBeamLevels);
  };
  auto begin = [&](int i, int x, int left, int right) {
    // A level present on one side only becomes a stub of one head width. For a stem at 100, a head
    // width of 10, 2 levels left and 1 right, level 0 opens as 90 to 110 and level 1 as 90 to 100.
    start[i] = i < left ? x - hw : x;
    end[i] = i < right ? x + hw : x;
  };
  int L = 0, R = 0;
  int n = levelsOf(first, &L, &R);
  int x = GetStemRecordX(first, hw, &g);
  stemToBeam(x, first, 0);
  for (int i = 0; i < n; ++i) begin(i, x, L, R);
  const int innerShift = fromPrevious ? breakShift : 0;
  for (size_t k = 1; k < stems.size(); ++k) {
    const SymbolRecord* stem = s.At(stems[k]);
    int l = 0, r = 0;
    const int m = levelsOf(stem, &l, &r);
    x = GetStemRecordX(stem, hw, &g);
    const bool same = bool(RecU8(stem, kStemFlagsOffset) & kStemUp) == firstUp;
    // A stem pointing the other way meets the beam from its far side and must cross the whole
    // stack, 13 units for two levels of 5 with a gap of 3.
    stemToBeam(x, stem, same ? 0 : (info.gap + info.thickness) * m - info.gap);
    // Levels shared with the stem before stay open and only move their end here. This has to come
    // before `n` is replaced by this stem's count.
    for (int i = 0; i < std::min(n, m); ++i) end[i] = i < r ? x + hw : x;
    if (m > n) {
      for (int i = n; i < m; ++i) begin(i, x, l, r);
    } else {
      // Levels that this stem lacks are drawn up to the end set at the stem before it. Going from
      // 2 levels to 1 closes level 1 there while level 0 runs on.
      for (int i = m; i < n; ++i) {
        segment(i, start[i], end[i] + unit, innerShift);
        begin(i, x, l, r);
      }
    }
    n = m;
  }
  for (int i = 0; i < n; ++i)
    segment(i, start[i] - (fromPrevious ? breakShift : 0), end[i] + unit + (toNext ? breakShift : 0), 0);

  if (InsertionPending()) {
    const int gapShift = info.direction & kStemDown ? info.gap : 0;
    DrawHandle(info.line.left + g.m_nDevLeft - kHandleSize / 2,
               info.line.top + g.m_nDevTop + gapShift - kHandleSize / 2);
    DrawHandle(info.line.right + g.m_nDevLeft - 5, info.line.bottom + g.m_nDevTop + gapShift - kHandleSize / 2);
  }
  return 1;
}

// ---- notes shown on a neighbouring staff -----------------------------------------------------------

int CScoreDrawer::DrawCrossStaffLines(const StaffDraw& s, int noteAt) {
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* note = s.At(noteAt);
  const uint8_t placement = RecU8(note, kNoteSideOffset);
  // A note shown on its own staff needs no joining line, and neither does one on a beamed stem,
  // tested below.
  if (!(placement & (kNoteBelowStaff | kNoteAboveStaff))) return 0;
  const int half = g.m_nDevSpacing / 2;
  const int direction = placement & kNoteBelowStaff ? -1 : 1;
  const int stemAt = LastBefore(s, noteAt, IsStemTag);
  if (stemAt < 0) return 0;
  const SymbolRecord* stem = s.At(stemAt);
  if (RecU8(stem, kStemFlagsOffset) & kStemBeamed) return 0;
  const int voice = RecU8(stem, kStemVoiceByte) & kVoiceBits;
  // The stems of the same voice before and after the note's stem.
  int previous = -1, next = -1;
  // The walk covers the whole area, keeping the last match before the stem and the first one after
  // it. Rests are stem records too, so a rest of the same voice can be the partner.
  for (int at = 0; at <= s.last;) {
    const SymbolRecord* r = s.At(at);
    if (r->m_nLength <= 0) break;
    if (r->m_dwTag == kTagStem && (RecU8(r, kStemVoiceByte) & kVoiceBits) == voice) {
      if (at < stemAt) previous = at;
      if (at > stemAt && next < 0) next = at;
    }
    at += r->m_nLength;
  }
  CStaffGeometry other;
  if (OpenNeighbourStaff(s.row, placement & kNoteBelowStaff ? 1 : -1, g, &other) < 0) return 0;
  const int column = LastBefore(s, stemAt, IsAnyColumnTag);
  const bool grace = column >= 0 && s.At(column)->m_dwTag == kTagGraceColumn;
  int32_t glyphs[kMaxLookupColumns] = {};
  LookupSymbolColumn(RecU8(stem, kStemValueByte), grace ? GraceGlyphLookup : NoteGlyphLookup, glyphs);
  const Size headSize = s.metrics.GetGlyphSize(&m_dc, glyphs[0]);
  const int stemX = GetStemX(stem, X(g, stem->m_rcBounds.left + stem->m_nAnchorOffset), headSize.cx);
  // The note's head in page device units.
  Rect head = HeadRect(note, other, stemX + g.m_nDevLeft - other.m_nDevLeft, headSize);
  // HeadRect works relative to the neighbouring staff, so its left and top are added to give page
  // units, the same units as the rectangles of the chords to be joined.
  head = OffsetRectCopy(head, other.m_nDevLeft, other.m_nDevTop);
  const int y1 = (direction < 0 ? head.top : head.bottom) + direction * half;

  const ColorRef colour = GetStemColour(s.row, stem, g);
  const bool solid = m_settings.m_wDocOptions38 & kDocSolidStaffChangeLines;
  CPenSelector pen(m_dc, solid ? Qt::SolidLine : Qt::DotLine, 0, ColorFromRef(colour));
  const int times = std::max(1, int(g.m_nDevUnit));
  auto join = [&](int x1, int xEnd, const SymbolRecord* to, bool atLeft) {
    Rect r;
    if (GetRecordDeviceRect(to, &r, g), r.IsEmpty()) return;
    const int y2 = (direction < 0 ? r.bottom : r.top) - direction * half;
    // Skips a partner that is not clear of the head on the expected side. For a head on the staff
    // below, direction is -1: y1 = 200 and y2 = 150 give 50 and draw, while y2 = 210 gives -10 and
    // does not.
    if ((y2 - y1) * direction <= 0) return;
    const int x2 = atLeft ? r.right + half : r.left - half;
    for (int k = 0; k < times; ++k) {
      m_dc.MoveTo(x1, y1 + direction * k);
      m_dc.LineTo(x2, y2 + direction * k);
    }
    (void)xEnd;
  };
  if (previous >= 0) join(head.left - half, 0, s.At(previous), true);
  if (next >= 0) join(head.right + half, 0, s.At(next), false);
  return 1;
}

}  // namespace vuvoze
