/*
 * Paints a guitar-chord record as a text label and a fretboard grid. DrawGuitarChord shrinks the
 * box, cuts its height into eighths and hands the parts to DrawChordDiagram and DrawLabel. The
 * diagram has to come first, because it writes the grid it used back into its box and the label is
 * placed from that grid. LayoutChordGrid does the arithmetic of the spacing without painting.
 * Font, text colour and smoothing are put back afterwards.
 */
#include "editor/guitar_chord_drawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/gfx/draw_context.h"
#include "platform/gfx/units.h"
#include "platform/core/mul_div.h"
#include "platform/gfx/windows1252.h"
#include "store/staff_block.h"

namespace vuvoze {
namespace {

constexpr int kMarkPercent = 64;  // marks are 64% of the smaller spacing
constexpr int kMinMark = 4;
constexpr int kNutLinesPerHeight = 64;  // the nut is a band of height/64 lines
constexpr int kBarreCurves = 5, kFewBarreCurves = 3;
constexpr int kShortBarre = 96;  // a barre above the nut this short keeps a low arc
constexpr int kOpenBarreMark = 6;
constexpr ColorRef kMagenta = 0xFF00FF, kSilver = 0xC0C0C0;
constexpr int kMinPositionTenths = 80, kPositionTenthsPerMark = 20;

// The diagram of a chord into box; the box becomes the grid used. The substitute of a chord
// whose grid cannot be laid out is an empty grid of 6 strings and 5 lines.
bool DrawDiagram(CDrawContext& dc, const SymbolRecord* chord, Rect* box, ColorRef gridColour, ColorRef markColour,
                 bool substitute) {
  const GuitarChordDef& def = *ChordDefOf(chord);
  int spacing[2] = {};
  Rect grid = *box;
  if (!LayoutChordGrid(chord, &grid, spacing)) {
    if (substitute) return false;
    // The substitute keeps the chord's header and zeroes the rest before its grid size and
    // position are set. Passing true stops the recursion after one level. The result is false even
    // when the empty grid was painted, and box then holds that grid.
    uint8_t empty[kGuitarChordBytes] = {};
    std::memcpy(empty, chord, kRecordHeaderBytes);
    GuitarChordDef* substituteDef = ChordDefOf(reinterpret_cast<SymbolRecord*>(empty));
    substituteDef->m_nGrid = kChordDefaultGrid;
    substituteDef->m_nPosition = 1;
    DrawDiagram(dc, reinterpret_cast<const SymbolRecord*>(empty), box, gridColour, markColour, true);
    return false;
  }
  *box = grid;
  const int strings = def.Strings(), frets = def.FretLines();
  const int dx = spacing[0], dy = spacing[1];
  {
    CPenSelector pen(dc, Qt::SolidLine, 0, ColorFromRef(gridColour));
    const int nut = std::max(1, grid.Height() / kNutLinesPerHeight);
    for (int k = 1; k <= nut; ++k) {
      dc.MoveTo(grid.left, grid.top - k);
      dc.LineTo(grid.right - 1, grid.top - k);
    }
    for (int f = 0; f < frets; ++f) {
      dc.MoveTo(grid.left, grid.top + f * dy);
      dc.LineTo(grid.right - 1, grid.top + f * dy);
    }
    for (int s = 0; s < strings; ++s) {
      dc.MoveTo(grid.left + s * dx, grid.top);
      dc.LineTo(grid.left + s * dx, grid.bottom);
    }
  }
  const QColor mark = ColorFromRef(markColour);
  CPenSelector pen(dc, Qt::SolidLine, 0, mark);
  CBrushSelector brush(dc, mark);
  const int t = std::max(kMinMark, MulDiv(kMarkPercent, std::min(dx, dy), 100));
  auto square = [&](int string, int row) {
    const int x = grid.left + string * dx;
    // Row 0 lies above the nut, a full mark size up. A higher row is centred between two fret
    // lines: with dy 20, row 2 sits at top + 30, halfway between the lines at 20 and 40.
    const int y = row == 0 ? grid.top - t : grid.top + row * dy - dy / 2;
    return Rect{x - t / 2, y - t / 2, x - t / 2 + t, y - t / 2 + t};
  };
  const bool smooth = dc.SetSmoothing(true);
  for (int s = 0; s < strings && s < kChordMaxStrings; ++s) {
    const uint16_t word = def.Word(s);
    const int row = word & kChordRowMask;
    const uint16_t kind = word & kChordMarkerMask;
    if (row < frets && kind == kChordStringMarker) {
      const Rect r = square(s, row);
      if (row > 0) {
        dc.Ellipse(r);
      } else {
        QPainter* p = dc.Painter();
        const QBrush old = p->brush();
        p->setBrush(Qt::NoBrush);
        dc.Ellipse(r);
        p->setBrush(old);
      }
    } else if (row < frets && kind == kChordMuteMarker) {
      const Rect r = square(s, row);
      dc.MoveTo(r.left + 1, r.top + 1);
      dc.LineTo(r.right, r.bottom);
      dc.MoveTo(r.right - 1, r.top + 1);
      dc.LineTo(r.left, r.bottom);
    }
    if (!(word & kChordBarre)) continue;
    const int barreRow = word >> kChordBarreRowShift & 0x0F;
    const int end = std::min(int(word >> kChordBarreEndShift & 0x0F), strings - 1);
    if (barreRow >= frets) continue;
    const int y = grid.top + barreRow * dy - dy / 2;
    const int x1 = grid.left + s * dx;
    // With no bits left from the end-string field upward there is no span to arch over, so a small
    // square marks the barre on this string.
    if ((word >> kChordBarreEndShift) == 0) {
      dc.FillSolidRect(
          {x1 - kOpenBarreMark / 2, y - kOpenBarreMark / 2, x1 + kOpenBarreMark / 2, y + kOpenBarreMark / 2},
          Qt::black);
      continue;
    }
    const int x2 = grid.left + end * dx;
    int h = dy / 2;
    // The arc rises half a fret space, or a quarter of its span if that is more: with dy 20 and a
    // span of 120 the height goes from 10 to 30.
    if ((x2 - x1) / 4 > h && !(barreRow == 0 && x2 - x1 <= kShortBarre)) h = (x2 - x1) / 4;
    const int w = x2 - x1;
    const int curves = h < 4 ? kFewBarreCurves : kBarreCurves;
    for (int c = 0; c < curves; ++c) {
      // The curves share both end points, while each next one has its control points one unit
      // higher and further inward. The strokes therefore part in the middle, and the barre is
      // thickest there and tapers to its ends.
      const Point p[] = {{x1, y}, {x1 + w / 3 + c, y - h - c}, {x2 - w / 3 - c, y - h - c}, {x2, y}};
      dc.PolyBezier(p, 4);
    }
  }
  dc.SetSmoothing(smooth);
  const int base = def.BaseFret();
  if (base > 1) {
    QFont font;
    if (CreateStyledPointFont(font, std::max(kMinPositionTenths, kPositionTenthsPerMark * t), "Times New Roman",
                              nullptr)) {
      QPainter* p = dc.Painter();
      p->save();
      p->setFont(font);
      const QString text = QStringLiteral("%1fr.").arg(base);
      GlyphMetrics first;
      if (GetGlyphMetrics(dc, text[0].unicode(), &first)) {
        const QColor old = dc.SetTextColor(ColorFromRef(gridColour));
        const TextAlign align = dc.SetTextAlign(TextAlign::BaselineLeft);
        // Lowering the baseline by the first digit's originY hangs the text from the top fret line
        // instead of standing it on that line.
        dc.TextOut(grid.right + 2 * t / 3, grid.top + first.originY, text);
        dc.SetTextAlign(align);
        dc.SetTextColor(old);
      }
      p->restore();
    }
  }
  return true;
}

bool DrawLabel(CDrawContext& dc, const SymbolRecord* chord, const Rect& box, int size, ColorRef colour,
               const GuitarChordLook& look) {
  const std::string bytes = ComposeChordLabel(*ChordDefOf(chord), look.flags);
  const QString label = FromWindows1252(bytes.data(), int(bytes.size()));
  if (label.isEmpty()) return false;
  std::string face = LogFontFace(look.font).toStdString();
  if (face.empty()) face = "Times New Roman";
  if (look.font.m_bItalic) face += " Italic";
  if (look.font.m_nWeight == 700) face += " Bold";
  QFont font;
  if (!CreateStyledPointFont(font, std::max(1, std::abs(size)), face, nullptr)) return false;
  ColorRef c = colour == kMagenta || colour == kSilver ? colour : look.labelColour;
  if (look.blackLabels) c = 0;
  QPainter* p = dc.Painter();
  p->save();
  p->setFont(font);
  const QColor old = dc.SetTextColor(ColorFromRef(c));
  dc.DrawTextCenteredBottom(box, label);
  dc.SetTextColor(old);
  p->restore();
  return true;
}

}  // namespace

Rect ScaleChordBox(const Rect& box, int scale) {
  scale = std::clamp(scale, 1, 100);
  const int w = MulDiv(box.Width(), scale, 100), h = MulDiv(box.Height(), scale, 100);
  return {box.left, box.bottom - h, box.left + w, box.bottom};
}

bool LayoutChordGrid(const SymbolRecord* chord, Rect* box, int spacing[2]) {
  const int strings = ChordDefOf(chord)->Strings(), frets = ChordDefOf(chord)->FretLines();
  if (strings < 2 || frets < 2) return false;
  Rect r = *box;
  int dx = (r.right - r.left) / (strings - 1), dy = (r.bottom - r.top) / frets;
  // The first spacings only size the margins and are worked out again from what remains. For six
  // strings and five lines in a box of 125 by 125, m is 16; left becomes 16, top 32, right 72 and
  // bottom 124, which gives a string spacing of 11 and a fret spacing of 23.
  const int m = MulDiv(kMarkPercent, std::min(dx, dy), 100);
  r.top += 2 * m;
  r.left += m;
  // The one and a half fret spaces taken off the right leave room for the fret number that
  // DrawDiagram writes beyond the grid.
  r.right = r.right - m - dy * 150 / 100;
  r.bottom -= 1;
  dx = (r.right - r.left) / (strings - 1);
  dy = (r.bottom - r.top) / (frets - 1);
  // The edges are pulled in to whole multiples of the spacing, so the last string and fret line
  // fall on them; right is one past the last string.
  r.right = r.left + dx * (strings - 1) + 1;
  r.bottom = r.top + dy * (frets - 1);
  if (dx <= 0 || dy <= 0) return false;
  *box = r;
  spacing[0] = dx;
  spacing[1] = dy;
  return true;
}

bool DrawChordDiagram(CDrawContext& dc, const SymbolRecord* chord, Rect* box, ColorRef gridColour,
                      ColorRef markColour) {
  return chord && chord->m_nLength >= kGuitarChordBytes && dc.Painter() &&
         DrawDiagram(dc, chord, box, gridColour, markColour, false);
}

bool DrawGuitarChord(CDrawContext& dc, const SymbolRecord* chord, const Rect& box, ColorRef colour,
                     const GuitarChordLook& look) {
  if (!chord || chord->m_nLength < kGuitarChordBytes || !dc.Painter()) return false;
  const Rect r = ScaleChordBox(box, look.scale);
  const int e = (r.bottom - r.top) >> 3;
  // The size is in tenths of a point and follows the symbol's height: a box 72 high gives e = 9,
  // so a font height of -16 ends as a label of 14.4 points once DrawLabel drops the sign.
  const int size = look.font.m_nHeight * e;
  if (look.flags & kChordShowDiagram) {
    Rect grid{r.left, r.top + 2 * e, r.right, r.bottom};
    const bool drawn = DrawChordDiagram(dc, chord, &grid, colour, colour);
    // The label box is as tall as the grid and ends one eighth above it. Since the diagram rewrote
    // grid, the text is centred over the strings and not over the whole box.
    if (look.flags & kChordShowLabel)
      return DrawLabel(dc, chord, {grid.left, 2 * grid.top - grid.bottom - e, grid.right, grid.top - e}, size, colour,
                       look);
    return drawn;
  }
  if (look.flags & kChordShowLabel)
    return DrawLabel(dc, chord, {r.left, r.top + 2 * e, r.right, r.bottom}, 3 * size / 2, colour, look);
  return false;
}

}  // namespace vuvoze
