// Clefs, key and time signatures, barlines with repeats and endings, repeat marks, tempo
// words, dynamics, trills, hairpins, chord symbols, pedal lines, arpeggios, tuplets, tempo
// marks, line marks and the palette marks.

#include <QString>
#include <algorithm>
#include <vector>

#include "editor/curve_band.h"
#include "editor/guitar_chord_drawing.h"
#include "editor/palette_state.h"
#include "editor/palette_symbols.h"
#include "editor/record_ops.h"
#include "editor/score_drawer.h"
#include "editor/tempo_mark_drawing.h"
#include "notation/symbol_tables.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/music_glyphs.h"
#include "platform/gfx/units.h"
#include "scorecontext/default_curve.h"
#include "store/record_tags.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr ColorRef kSelectedColour = 0xFF00FF;
// As a COLORREF the low byte is red, so this is red 0xB5, green 0x6A, blue 0x46.
constexpr ColorRef kShapeColour = 0x466AB5;
constexpr int kCopyRow = 3;
// The fonts of the font selector used here.
constexpr int kTextSymbolFont = 1;  // Times New Roman Bold Italic
// Text in this font is placed by its middle, so callers pass the centre x and not a left edge.
constexpr int kNumberFont = 2;      // Arial, centred
constexpr int kEndingFont = 6;      // Arial Bold

// Clefs.
constexpr int kClefCodeByte = 16;
constexpr uint8_t kSmallClef = 0x80;
constexpr int kSmallClefPercent = 66;  // the small clefs' size in percent of their full forms
constexpr int kOttavaDigitGlyph = 86;
// Key signatures: the row of the step table of each clef code 0-11, and the tables.
constexpr int kKeyRowOfClef[12] = {0, 0, 1, 2, 3, 4, 0, 0, 1, 1, 0, 0};
// Indexed by clef row, then 0 for sharps or 1 for flats, then the accidental's place in the
// signature. The order within a row matters, because a signature of n accidentals uses the first n
// entries. Sharps go 3 steps down or 4 up from one to the next (treble 136, 133, 137), flats 3 up
// or 4 down (treble 132, 135, 131).
constexpr int kKeySteps[5][2][7] = {
    {{136, 133, 137, 134, 131, 135, 132}, {132, 135, 131, 134, 130, 133, 129}},  // treble, percussion
    {{134, 131, 135, 132, 129, 133, 130}, {130, 133, 129, 132, 128, 131, 127}},  // bass
    {{133, 130, 134, 131, 135, 132, 136}, {129, 132, 128, 131, 134, 137, 133}},  // mezzo-soprano
    {{135, 132, 136, 133, 137, 134, 131}, {131, 134, 130, 133, 129, 132, 128}},  // alto
    {{130, 134, 131, 135, 132, 136, 133}, {133, 136, 132, 135, 131, 134, 130}},  // tenor
};
// The kind byte of a sharp signature; DrawKeySignature treats other values as flats.
constexpr int kKeySharps = 16;
constexpr int kSharpGlyph = 31, kFlatGlyph = 35, kNaturalGlyph = 39;
// Time signatures.
constexpr int kCommonTimeGlyph = 41, kAllaBreveGlyph = 42;
// Barlines.
constexpr int kBarNumberByte = 20, kBarTypeByte = 22, kBarEndingByte = 24, kBarEndingCountByte = 25;
constexpr int kDotGlyph = 52;
// Marks.
constexpr int kTrillWaveGlyph = 94;
constexpr int kArpeggioGlyph = 128;
constexpr int kSmallDigitGlyph = 78;
constexpr int kCodaGlyph = 117;
constexpr int kToCodaSubtype = 9;
constexpr int kHandleSize = 6;
// Pedal lines.
constexpr int kPedalStyleByte = 20;
constexpr int kPedalLineStyle = 16, kPedalMarksStyle = 32;
// Tuplets.
constexpr int kTupletReversedByte = 19;
constexpr uint8_t kTupletReversed = 0x20;
// The heights are two signed 16-bit values, the left end at 20 and the right end at 22, so they
// end just before the count at 24.
constexpr int kTupletHeights = 20, kTupletCount = 24, kTupletInTimeOf = 25, kTupletPlaceByte = 29;
constexpr uint8_t kTupletBelow = 0x80;
constexpr int kTupletCurveThickness = 6;  // page units

// Without a zoom object the logical value passes through unchanged.
int X(const CStaffGeometry& g, int v) { return g.m_pZoom ? g.m_pZoom->Scale(v) : v; }
int Y(const CStaffGeometry& g, int v) { return g.ScaleY(v); }

// The record's point (its left and top edges) in staff-relative device units.
Point RecordPoint(const CStaffGeometry& g, const SymbolRecord* r) {
  return g.ScalePoint(r->m_rcBounds.left, r->m_rcBounds.top);
}

// The key-step row of a clef code: a small clef takes the row of its full form.
int KeyRowOf(int clef) {
  // Clearing the small bit turns 0x82 into 2, which gives row 1. Codes from 12 up fall back to row
  // 0, so the table is not read past its end.
  const int plain = clef & ~kSmallClef;
  return plain >= 0 && plain < 12 ? kKeyRowOfClef[plain] : 0;
}

// The clef's glyph and offset; a small clef missing from the table takes its full form's, to
// be drawn small (*small set).
void ClefGlyphOf(int code, int32_t* glyph, int32_t* offset, bool* small) {
  int32_t out[kMaxLookupColumns] = {};
  *small = false;
  // The table is searched for the exact code first, because a small clef with an entry of its own
  // must keep that glyph and offset. For example, 0x82 is looked up as 2 and flagged small just
  // when 0x82 itself is absent.
  bool found = false;
  for (int16_t key : lookup_data::kClefCodes) found |= key == code;
  if (!found && (code & kSmallClef)) {
    code &= ~kSmallClef;
    *small = true;
  }
  LookupSymbolColumn(code, ClefGlyphLookup, out);
  *glyph = out[0];
  *offset = out[1];
}

// The members of a "^" group of the begin record at `begin`: their offsets by member index
// (the begin record first); empty when the group is not whole.
std::vector<int> CaretGroup(const CScoreDrawer::StaffDraw& s, int begin) {
  const SymbolRecord* r = s.At(begin);
  // The record must reach past the 16-bit count before that is read.
  if (r->m_nLength < kGroupCountOffset + 2) return {};
  const int count = RecU16(r, kGroupCountOffset);
  const uint16_t id = RecU16(r, kGroupIdOffset);
  // The count comes from the record and sizes the vector below, so it is held to 1 to 1024 before
  // memory is taken for it.
  if (count < 1 || count > 1024) return {};
  // A slot of -1 means that the member has not been found yet; the check at the end relies on it.
  std::vector<int> members(size_t(count), -1);
  members[0] = begin;
  // The walk starts after the begin record and goes from record to record by length, up to and
  // including the one at s.last.
  for (int at = begin + r->m_nLength; at <= s.last;) {
    const SymbolRecord* m = s.At(at);
    // A length of zero or less would keep the walk on the same record or send it backwards.
    if (m->m_nLength <= 0) break;
    const uint32_t tag = m->m_dwTag;
    // A member has '^' as the top byte of its tag, the begin record's lower three tag bytes, and
    // the same group id. The id tells apart groups of one kind that overlap on the staff.
    if (char(tag >> 24) == '^' && (tag & 0xFFFFFF) == (r->m_dwTag & 0xFFFFFF) && RecU16(m, kCaretGroupIdOffset) == id) {
      // Index 0 belongs to the begin record, so a member may fill slots 1 to count - 1. If two
      // members carry the same index, the later one in the staff takes the slot.
      const int index = RecU16(m, kCaretIndexOffset);
      if (index >= 1 && index < count) members[size_t(index)] = at;
    }
    at += m->m_nLength;
  }
  // One missing member empties the whole result, so callers can use the offsets without testing
  // them one by one.
  for (int m : members)
    if (m < 0) return {};
  return members;
}

}  // namespace

// ---- clefs and signatures ---------------------------------------------------------------------

int CScoreDrawer::DrawClef(const StaffDraw& s, int offset) {
  // Draws the clef glyph at the record's left edge, at a height taken from the clef table and not
  // from the record's top. The record's rectangle places just the ottava digit that codes 6 to 9
  // add.
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  ColorRef colour = 0;
  Rect device;
  if (!Begin(s, r, 0, &colour, &device)) return 1;
  const int code = RecU8(r, kClefCodeByte);
  int32_t glyph = 0, percent = 0;
  bool small = false;
  ClefGlyphOf(code, &glyph, &percent, &small);
  const int x = X(g, r->m_rcBounds.left);
  const int height = g.m_nDevHeight;
  // The offset is a percentage of the staff height, and the 50 rounds to the nearest unit: height
  // 42 at 25 percent gives (1050 + 50) / 100 = 11.
  int y = (height * percent + 50) / 100;
  // With the entry flag set the table's offset is replaced: half of the logical height left over
  // by the glyph serves as the percentage.
  if (g.m_bEntryFlag) y = (height * ((g.m_nLogHeight - s.metrics.GetHeight(glyph, 0)) >> 1) + 50) / 100;
  if (small) {
    // A small form of its own: the full glyph at the small clefs' size, on the same middle.
    const Size full = s.metrics.GetGlyphSize(&m_dc, glyph);
    // A full glyph of 30 by 60 shrinks to 19 by 39, and the call below moves it down by (60 - 39)
    // / 2 = 10 to keep the middle in place.
    const int w = full.cx * kSmallClefPercent / 100, h = full.cy * kSmallClefPercent / 100;
    s.metrics.DrawGlyphInBox(&m_dc, x, y + (full.cy - h) / 2, glyph, w, h);
  } else {
    s.metrics.DrawGlyph(&m_dc, x, y, glyph, nullptr);
  }
  const int plain = code & ~kSmallClef;
  // The small bit is cleared first, so small ottava clefs get their digit too. Codes 6 and 8 have
  // it at the rectangle's top left, 7 and 9 at its bottom right.
  if (plain == 6 || plain == 8) s.metrics.DrawGlyph(&m_dc, x, Y(g, r->m_rcBounds.top), kOttavaDigitGlyph, nullptr);
  if (plain == 7 || plain == 9) {
    // The digit's own size is subtracted so that its box ends at the corner instead of starting
    // there.
    const Size eight = s.metrics.GetGlyphSize(&m_dc, kOttavaDigitGlyph);
    s.metrics.DrawGlyph(&m_dc, X(g, r->m_rcBounds.right) - eight.cx, Y(g, r->m_rcBounds.bottom) - eight.cy,
                        kOttavaDigitGlyph, nullptr);
  }
  return 1;
}

// Draws the naturals that cancel the old signature and then the new accidentals in one row from
// left to right. Both runs move the same x, so their order is the order on the page.
int CScoreDrawer::DrawKeySignature(const StaffDraw& s, int offset) {
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  ColorRef colour = 0;
  Rect device;
  // 23 is one more than the last byte read here, the clef code at 22.
  if (!Begin(s, r, 23, &colour, &device)) return 1;
  const int row = KeyRowOf(RecU8(r, 22));
  // Both counts are capped at 7, the length of a step row, so a larger stored count cannot index
  // past it.
  const int previousKind = RecU8(r, 18), previousCount = std::min<int>(RecU8(r, 19), 7);
  const int newKind = RecU8(r, 20), newCount = std::min<int>(RecU8(r, 21), 7);
  int x = X(g, r->m_rcBounds.left);
  // Draws entries from to count - 1 of the clef's step row and leaves x after the last one;
  // nothing is drawn when from is not below count. The lift raises the glyph so that the right
  // part of it sits on the step: half its height for naturals and sharps, two thirds for flats.
  auto run = [&](int kind, int from, int count, int glyph, int lift, int advance) {
    const int* steps = kKeySteps[row][kind == kKeySharps ? 0 : 1];
    for (int k = from; k < count; ++k) {
      s.metrics.DrawGlyph(&m_dc, x, g.StepToY(steps[k], 1) - lift, glyph, nullptr);
      x += advance;
    }
  };
  // Naturals cancel what the previous signature had and this one drops.
  const Size natural = s.metrics.GetGlyphSize(&m_dc, kNaturalGlyph);
  // With the same kind, the accidentals that stay are skipped: going from 4 sharps to 2 draws
  // naturals for the third and fourth, then the 2 sharps. A change of kind cancels the old
  // signature from its first accidental, and a signature that grows draws no naturals.
  run(previousKind, newKind == previousKind ? newCount : 0, previousCount, kNaturalGlyph, natural.cy / 2,
      natural.cx * 3 / 2);
  if (newKind == kKeySharps) {
    const Size sharp = s.metrics.GetGlyphSize(&m_dc, kSharpGlyph);
    run(newKind, 0, newCount, kSharpGlyph, sharp.cy / 2, sharp.cx);
  } else {
    const Size flat = s.metrics.GetGlyphSize(&m_dc, kFlatGlyph);
    run(newKind, 0, newCount, kFlatGlyph, flat.cy * 2 / 3, flat.cx);
  }
  return 1;
}

// Draws either a single symbol or two stacked numbers, depending on whether the numerator is 0.
int CScoreDrawer::DrawTimeSignature(const StaffDraw& s, int offset) {
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  ColorRef colour = 0;
  Rect device;
  if (!Begin(s, r, 20, &colour, &device)) return 1;
  const int numerator = RecU8(r, 18), denominator = RecU8(r, 19);
  const int height = g.m_nDevHeight;
  // A numerator of 0 marks the symbol forms: with denominator 4 it is common time, with another
  // denominator alla breve. The glyph is centred on the staff height.
  if (numerator == 0) {
    const int glyph = denominator == 4 ? kCommonTimeGlyph : kAllaBreveGlyph;
    s.metrics.DrawGlyph(&m_dc, X(g, r->m_rcBounds.left), (height - s.metrics.GetGlyphHeight(&m_dc, glyph)) / 2, glyph,
                        nullptr);
    return 1;
  }
  // The numerator fills the upper half of the staff, the denominator the lower, each centred
  // on the record's middle, in the music font's digits.
  const int centre = X(g, (r->m_rcBounds.left + r->m_rcBounds.right) / 2);
  // Measures the whole number before drawing, since a value such as 12 must be centred as one
  // unit. With staff height 40 and digits 18 high, the numerator lands at y = (20 - 18) / 2 = 1
  // and the denominator at 21.
  auto number = [&](int value, int top) {
    const std::string digits = std::to_string(value);
    int width = 0, digitHeight = 0;
    for (char c : digits) {
      // The digit's value is also its glyph number, so glyphs 0 to 9 of the music font must be the
      // digits.
      width += s.metrics.GetGlyphWidth(&m_dc, c - '0');
      digitHeight = std::max(digitHeight, s.metrics.GetGlyphHeight(&m_dc, c - '0'));
    }
    int x = centre - width / 2;
    const int y = top + (height / 2 - digitHeight) / 2;
    for (char c : digits) {
      s.metrics.DrawGlyph(&m_dc, x, y, c - '0', nullptr);
      x += s.metrics.GetGlyphWidth(&m_dc, c - '0');
    }
  };
  number(numerator, 0);
  number(denominator, height / 2);
  return 1;
}

// ---- barlines -------------------------------------------------------------------------------

int CScoreDrawer::DrawBarline(const StaffDraw& s, int offset) {
  // Draws the strokes and repeat dots on the record's own staff, and on the system's first staff
  // also the ending bracket or the measure number. Calls on m_dc need the staff origin
  // (m_nDevLeft, m_nDevTop) added, while s.metrics takes staff-relative points.
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  Rect device;
  int deviceAnchor = 0;
  if (r->m_nLength < kBarEndingCountByte + 1 || !Cull(s, r, &device, &deviceAnchor)) return 1;
  // Later tests override earlier ones, so their order is the priority. A selected barline turns to
  // the print colour while the panes cover the staves, the copy row goes back to the notation
  // colour, and plainColour wins over the rest.
  ColorRef colour = m_settings.m_crDefault;
  if (CanEditShape(m_state.paletteMode, r->m_dwTag)) colour = kShapeColour;
  if ((r->m_bFlags & kRecordSelected) || LevelSelected(s.row)) colour = kSelectedColour;
  if (m_settings.PrintColourMode()) colour = m_settings.m_crPrint;
  if (s.row == kCopyRow) colour = m_settings.m_crDefault;
  if (m_state.plainColour) colour = m_settings.m_crPrint;
  m_dc.SetTextColor(ColorFromRef(colour));
  DrawLayoutFrame(m_dc, device, deviceAnchor, m_settings.m_dwViewOptions);
  CPenSelector pen(m_dc, Qt::NoPen, 0, ColorFromRef(colour));
  CBrushSelector brush(m_dc, ColorFromRef(colour));

  int32_t partsOut[kMaxLookupColumns] = {};
  LookupSymbolColumn(RecU8(r, kBarTypeByte), BarlinePartsLookup, partsOut);
  // Bits 0 and 1 stand for repeat dots on the left and right; bits 2 to 15 are strokes, each one
  // unit wide and placed by its bit number.
  const uint32_t parts = uint32_t(partsOut[0]);
  // The highest stroke bit sets the width. Bits 2 and 4 give highest = 4 and a width of 3 units: a
  // stroke, a gap of one unit and a stroke. Starting at 2 keeps the width at one unit when no
  // stroke bit is set.
  int highest = 2;
  for (int k = 2; k < 16; ++k)
    if (parts & (1u << k)) highest = k;
  const int unit = g.m_nDevUnit, spacing = g.m_nDevSpacing, height = g.m_nDevHeight;
  const int width = unit * (highest - 1);
  int x = X(g, r->m_nAnchorOffset + r->m_rcBounds.left);
  // A barline that starts less than one space before the staff's end is moved flush with it: staff
  // width 500, x = 495, spacing 8 and width 3 give x = 497.
  if (g.m_nDevWidth - x < spacing) x = g.m_nDevWidth - width;

  // The vertical extent: into the neighbouring staves as far as the layout set the record's
  // rectangle, but not above the system's first staff nor below its last.
  ScoreHeader* h = m_score.GetScore();
  const int index = GetStaffIndex(h, s.row);
  const int staves = GetStaffCount(h, s.row);
  // In f, bit value 2 stops the barline at this staff's top and 4 stops it at this staff's bottom.
  uint32_t f = 0;
  if (m_settings.m_wDocOptions38 & kDocBarlinesFollowGroups) {
    const StaffList* list = m_score.GetRowStaffList(s.row);
    if (list && index >= 0 && index < list->Count()) f = list->m_aEntry[index].m_wGroups & kGroupBits;
    // Group limits are dropped for a barline less than one staff height from the left, so the one
    // at the start of a system can run through group borders.
    if ((f & 7) == 0 || r->m_rcBounds.left < g.m_nLogHeight) f &= ~7u;
  }
  // The system's outer staves get their limits after the group bits are cleared, so these hold
  // with or without the group option.
  if (index == 0) f |= 2;
  if (index == staves - 1) f |= 4;
  const int zoomedTop = g.m_pZoom ? g.m_pZoom->Scale(r->m_rcBounds.top) : r->m_rcBounds.top;
  const int zoomedBottom = g.m_pZoom ? g.m_pZoom->Scale(r->m_rcBounds.bottom) : r->m_rcBounds.bottom;
  // Without a limit the stroke reaches one space beyond the record's rectangle. The min keeps it
  // from starting below the staff's top line.
  const int top = (f & 2) ? 0 : std::min(0, zoomedTop - spacing);
  // The lower edge of the bottom line: 4 spaces of 8 with a unit of 1 give 33. The stroke goes
  // down at least this far.
  const int base = unit + g.m_nSpaces * spacing;
  const int bottom = (f & 4) || base > zoomedBottom + spacing ? base : zoomedBottom + spacing;
  for (int k = 2; k <= highest; ++k)
    if (parts & (1u << k))
      m_dc.FillSolidRect({g.m_nDevLeft + x + (k - 2) * unit, g.m_nDevTop + top, g.m_nDevLeft + x + (k - 1) * unit,
                          g.m_nDevTop + bottom},
                         ColorFromRef(colour));
  if (!g.m_bEntryFlag && (parts & 3)) {
    const Size dot = s.metrics.GetGlyphSize(&m_dc, kDotGlyph);
    // Keeps the division below valid for a staff without spaces.
    const int spaces = std::max(1, int(g.m_nSpaces));
    // Centres the upper dot one and a half spaces down: height 32 with 4 spaces gives (96 + 4) / 8
    // = 12. The lower dot is one space further, at 20, so the pair straddles the middle line at
    // 16.
    const int y1 = (3 * height + spaces) / (2 * spaces) - dot.cy / 2;
    for (int side = 0; side < 2; ++side) {
      if (!(parts & (1u << side))) continue;
      // Both sides leave two units between the strokes and the dots; on the left the dot's own
      // width is taken off as well.
      const int dx = side == 0 ? x - 2 * unit - dot.cx : x + width + 2 * unit;
      s.metrics.DrawGlyph(&m_dc, dx, y1, kDotGlyph, nullptr);
      s.metrics.DrawGlyph(&m_dc, dx, y1 + spacing, kDotGlyph, nullptr);
    }
  }
  if (index != 0) return 1;

  // Endings and measure numbers above the system's first staff.
  const uint8_t ending = RecU8(r, kBarEndingByte);
  // The low four bits open a bracket and give its first number, the high four bits close one. A
  // byte with both parts set draws a hook at each edge of the barline.
  if (ending) {
    const int hookTop = top - 2 * spacing;
    if (ending & 0x0F) {
      m_dc.FillSolidRect({g.m_nDevLeft + x, g.m_nDevTop + hookTop, g.m_nDevLeft + x + unit, g.m_nDevTop + top - unit},
                         ColorFromRef(colour));
      m_dc.FillSolidRect(
          {g.m_nDevLeft + x, g.m_nDevTop + hookTop, g.m_nDevLeft + x + 2 * spacing, g.m_nDevTop + hookTop + unit},
          ColorFromRef(colour));
      // The count byte extends the label with the numbers that follow: first number 1 and count 2
      // give "1. 2.". A count of 0 or 1 leaves the first number alone.
      QString label = QStringLiteral("%1.").arg(ending & 0x0F);
      for (int more = 1; more < RecU8(r, kBarEndingCountByte); ++more)
        label += QStringLiteral(" %1.").arg((ending & 0x0F) + more);
      DrawNumberText(kEndingFont, spacing, colour, g.m_nDevLeft + x + 2 * unit, g.m_nDevTop + hookTop + unit, label);
    }
    if (ending & 0xF0) {
      const int right = x + width;
      m_dc.FillSolidRect(
          {g.m_nDevLeft + right - unit, g.m_nDevTop + hookTop, g.m_nDevLeft + right, g.m_nDevTop + top - unit},
          ColorFromRef(colour));
      m_dc.FillSolidRect({g.m_nDevLeft + right - 2 * spacing, g.m_nDevTop + hookTop, g.m_nDevLeft + right,
                          g.m_nDevTop + hookTop + unit},
                         ColorFromRef(colour));
    }
    // A barline with an ending shows no measure number, since the bracket takes that place.
    return 1;
  }
  const int bar = RecI16(r, kBarNumberByte);
  // The score's offset shifts the printed number: bar 5 with offset 10 shows 15. Bar 1 with offset
  // -1 would show 0 and is left out by the test below.
  const int shown = bar + (h ? h->m_nMeasureOffset : 0);
  const int mode = m_settings.MeasureNumbers();
  // Mode 2 numbers the barlines throughout, mode 0 none, and the other modes just those within one
  // staff height of the system's start.
  const bool here = mode == 2 || (mode != 0 && r->m_rcBounds.left <= g.m_nLogHeight);
  if (bar > 0 && shown > 0 && here)
    DrawNumberText(kNumberFont, spacing, colour, g.m_nDevLeft + x + width / 2, g.m_nDevTop + top - height / 2,
                   QString::number(std::abs(bar) + (h ? h->m_nMeasureOffset : 0)));
  return 1;
}

// ---- marks drawn from the palette tables ---------------------------------------------------------

namespace {

// Draws a symbol at a staff point: a text symbol in the text-symbol font, a glyph in the music
// font selected for the staff.
void DrawSymbolAt(CDrawContext& dc, const CScoreDrawer::StaffDraw& s, int x, int y, int symbol, ColorRef colour) {
  if (IsTextSymbol(symbol)) {
    CFontSelector font(dc, kTextSymbolFont, s.g->m_nDevSpacing, ColorFromRef(colour), Qt::TransparentMode);
    if (font.IsSelected()) s.metrics.DrawGlyph(&dc, x, y, symbol, nullptr);
  } else {
    s.metrics.DrawGlyph(&dc, x, y, symbol, nullptr);
  }
}

}  // namespace

// Draws the table symbol for the record's subtype. A subtype missing from the table draws nothing
// but still returns 1, unlike DrawPaletteMark, which returns 0 then.
int CScoreDrawer::DrawRepeatMark(const StaffDraw& s, int offset) {
  const SymbolRecord* r = s.At(offset);
  ColorRef colour = 0;
  Rect device;
  if (!Begin(s, r, 0, &colour, &device)) return 1;
  const int subtype = RecU8(r, 16);
  const PaletteSymbol* entry = FindInTable(g_RepeatSymbols, r->m_dwTag, subtype);
  if (!entry) return 1;
  const Point p = RecordPoint(*s.g, r);
  // This subtype consists of words and a coda sign. The sign is set to end where the symbol's
  // width ends: widths 60 and 20 put it 40 to the right of the record's point.
  if (subtype == kToCodaSubtype)
    s.metrics.DrawGlyph(&m_dc, p.x + s.metrics.GetWidth(entry->symbol, 1) - s.metrics.GetWidth(kCodaGlyph, 1), p.y,
                        kCodaGlyph, nullptr);
  DrawSymbolAt(m_dc, s, p.x, p.y, entry->symbol, colour);
  return 1;
}

// Works like DrawDynamic, but takes the symbol from a lookup by code and so has no table entry to
// test.
int CScoreDrawer::DrawTempoWord(const StaffDraw& s, int offset) {
  const SymbolRecord* r = s.At(offset);
  ColorRef colour = 0;
  Rect device;
  if (!Begin(s, r, 0, &colour, &device)) return 1;
  int32_t symbol[kMaxLookupColumns] = {};
  LookupSymbolColumn(RecU8(r, 16), TempoTextLookup, symbol);
  const Point p = RecordPoint(*s.g, r);
  DrawSymbolAt(m_dc, s, p.x, p.y, symbol[0], colour);
  return 1;
}

int CScoreDrawer::DrawDynamic(const StaffDraw& s, int offset) {
  const SymbolRecord* r = s.At(offset);
  ColorRef colour = 0;
  Rect device;
  if (!Begin(s, r, 0, &colour, &device)) return 1;
  const PaletteSymbol* entry = FindInTable(g_DynamicSymbols, r->m_dwTag, RecU8(r, 16));
  if (!entry) return 1;
  const Point p = RecordPoint(*s.g, r);
  DrawSymbolAt(m_dc, s, p.x, p.y, entry->symbol, colour);
  return 1;
}

// Returns 1 when the mark was drawn and 0 when it was too short, culled or not in the palette. The
// palette is searched before the layout frame is drawn, so an unknown mark leaves no frame behind.
int CScoreDrawer::DrawPaletteMark(const StaffDraw& s, int offset) {
  const SymbolRecord* r = s.At(offset);
  Rect device;
  int anchor = 0;
  if (r->m_nLength < 18 || !Cull(s, r, &device, &anchor)) return 0;
  int subtype = RecU16(r, 16);
  // Letter forms lie 10 subtypes after the plain ones: subtype 3 becomes 13. The shift must come
  // before the palette lookup.
  if (r->m_dwTag == kTagFingering && m_settings.m_bRehearsalLetters) subtype += 10;
  const PaletteSymbol* entry = FindPaletteSymbol(r->m_dwTag, subtype);
  if (!entry) return 0;
  const ColorRef colour = GetRecordColour(s.row, r, *s.g);
  m_dc.SetTextColor(ColorFromRef(colour));
  DrawLayoutFrame(m_dc, device, anchor, m_settings.m_dwViewOptions);
  const Point p = RecordPoint(*s.g, r);
  DrawSymbolAt(m_dc, s, p.x, p.y, entry->symbol, colour);
  return 1;
}

// Draws the symbol at the start of a line and, when it applies, the dashed extension to its end.
// The return value follows DrawPaletteMark.
int CScoreDrawer::DrawTextMark(const StaffDraw& s, int offset) {
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  Rect device;
  int anchor = 0;
  if (r->m_nLength < 22 || !Cull(s, r, &device, &anchor)) return 0;
  // Only a whole line of two members (its begin and end records) is drawn.
  const std::vector<int> members = CaretGroup(s, offset);
  if (members.size() != 2) return 0;
  const PaletteSymbol* entry = FindInTable(g_LineSymbols, r->m_dwTag, RecU16(r, 20));
  if (!entry) return 0;
  const ColorRef colour = GetRecordColour(s.row, r, g);
  m_dc.SetTextColor(ColorFromRef(colour));
  DrawLayoutFrame(m_dc, device, anchor, m_settings.m_dwViewOptions);
  const Point p = RecordPoint(g, r);
  DrawSymbolAt(m_dc, s, p.x, p.y, entry->symbol, colour);
  const bool ottava = r->m_dwTag == kTagOttava;
  const bool shaping = (m_state.paletteMode & kModeEditShape) != 0;
  const bool hiddenShown = !m_dc.IsPrinting() && (m_state.paletteMode & kModeHiddenSymbols);
  // An ottava shows its extension at all times. Other line marks show it just while shapes are
  // edited, or on screen while hidden symbols are shown; that last case does not hold in print.
  if (!ottava && !shaping && !hiddenShown) return 1;
  // The dashed extension from the symbol's end to the line's end, hooked up or down there.
  int symbolWidth = s.metrics.GetWidth(entry->symbol, 1);
  // A text symbol is as wide as its text in the selected font, so the width from the metrics is
  // replaced by a measured one when its text is found.
  if (IsTextSymbol(entry->symbol)) {
    CFontSelector font(m_dc, kTextSymbolFont, g.m_nDevSpacing, ColorFromRef(colour), Qt::TransparentMode);
    if (const TextSymbol* t = FindTextSymbol(entry->symbol))
      symbolWidth = m_dc.GetTextExtent(QString::fromLatin1(t->text)).cx;
  }
  // The device rectangle already includes the staff origin, so these points go to m_dc without
  // adding it.
  const int startX = device.left + symbolWidth + g.m_nDevSpacing;
  const int middle = (device.top + device.bottom) / 2;
  // When the symbol and one space after it fill the rectangle, there is no room for a line and the
  // symbol stands alone.
  if (startX >= device.right) return 1;
  // An extension other than an ottava's takes the hidden-record colour in place of the plain
  // notation colour; special colours such as that of a selection are kept.
  const ColorRef lineColour = colour == m_settings.m_crDefault && !ottava ? m_settings.m_crHidden : colour;
  CPenSelector pen(m_dc, Qt::DashLine, 0, ColorFromRef(lineColour));
  m_dc.MoveTo(startX, middle);
  m_dc.LineTo(device.right, middle);
  // The sign of the 16-bit value at byte 10 picks the hook: negative goes up to the rectangle's
  // top, zero or positive down to its bottom.
  m_dc.LineTo(device.right, RecI16(r, 10) < 0 ? device.top : device.bottom);
  return 1;
}

// ---- trills, hairpins, chord symbols, pedal lines ----------------------------------------------

int CScoreDrawer::DrawTrill(const StaffDraw& s, int offset) {
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  ColorRef colour = 0;
  Rect device;
  if (!Begin(s, r, 19, &colour, &device)) return 1;
  int32_t glyph[kMaxLookupColumns] = {};
  LookupSymbolColumn(RecU8(r, 18), TrillGlyphLookup, glyph);
  const Point p = RecordPoint(g, r);
  s.metrics.DrawGlyph(&m_dc, p.x, p.y, glyph[0], nullptr);
  const Size mark = s.metrics.GetGlyphSize(&m_dc, glyph[0]);
  const Size wave = s.metrics.GetGlyphSize(&m_dc, kTrillWaveGlyph);
  // The step is a little less than the glyph's width, so neighbouring waves overlap and join:
  // width 32 gives 30. It is at least 1, or the loop below would not end.
  const int step = std::max(1, wave.cx * 15 / 16);
  const int start = p.x + mark.cx + g.m_nDevSpacing / 2, end = X(g, r->m_rcBounds.right);
  const int y = p.y + mark.cy / 2 - wave.cy / 2;
  int x = start;
  // One wave is drawn even when the rectangle leaves no room for it.
  s.metrics.DrawGlyph(&m_dc, x, y, kTrillWaveGlyph, nullptr);
  // With start 40, step 30 and end 160 the waves stand at 40, 70 and 100, and x stops at 130,
  // which is where the right handle goes.
  for (x += step; x < end - step; x += step) s.metrics.DrawGlyph(&m_dc, x, y, kTrillWaveGlyph, nullptr);
  if (InsertionPending()) {
    DrawHandle(g.m_nDevLeft + x - kHandleSize / 2, g.m_nDevTop + y - kHandleSize / 2);
    DrawHandle(g.m_nDevLeft + p.x - kHandleSize / 2, g.m_nDevTop + y - kHandleSize / 2);
  }
  return 1;
}

// Draws the wedge as one line through three points: an open end, the tip and the other open end.
// Begin's rectangle already includes the staff origin.
int CScoreDrawer::DrawHairpin(const StaffDraw& s, int offset) {
  const SymbolRecord* r = s.At(offset);
  ColorRef colour = 0;
  Rect d;
  if (!Begin(s, r, 19, &colour, &d)) return 1;
  CPenSelector pen(m_dc, Qt::SolidLine, 0, ColorFromRef(colour));
  const int middle = (d.top + d.bottom) / 2;
  // A value of 1 opens to the right; other values are drawn as a decrescendo.
  const bool crescendo = RecU8(r, 18) == 1;
  const Point crescendoPoints[] = {{d.right, d.top}, {d.left, middle}, {d.right, d.bottom}};
  const Point decrescendoPoints[] = {{d.left, d.top}, {d.right, middle}, {d.left, d.bottom}};
  const bool smooth = m_dc.SetSmoothing(true);
  m_dc.Polyline(crescendo ? crescendoPoints : decrescendoPoints, 3);
  // The earlier smoothing state is put back, so later drawing on the same context is not affected.
  m_dc.SetSmoothing(smooth);
  if (InsertionPending()) {
    const Point* p = crescendo ? crescendoPoints : decrescendoPoints;
    for (int i = 0; i < 3; ++i) DrawHandle(p[i].x - kHandleSize / 2, p[i].y - kHandleSize / 2);
  }
  return 1;
}

// Scales the record's rectangle, moves it to the staff's place and one space up, and hands it to
// DrawGuitarChord with the look taken from this paint's settings.
int CScoreDrawer::DrawChordSymbol(const StaffDraw& s, int offset) {
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  ColorRef colour = 0;
  Rect device;
  if (!Begin(s, r, kGuitarChordBytes, &colour, &device)) return 1;
  Rect box;
  r->m_rcBounds.ToRect(&box);
  g.ScaleRect(box);
  box = OffsetRectCopy(box, g.m_nDevLeft, g.m_nDevTop - g.m_nDevSpacing);
  GuitarChordLook look;
  look.flags = m_settings.m_nChordFlags;
  look.scale = m_settings.m_nChordScale;
  look.font = ReadLogFont(m_settings.m_aChordFont);
  look.labelColour = m_settings.m_crChordLabel;
  look.blackLabels = m_settings.m_dwViewOptions & kViewBlackLyrics;
  DrawGuitarChord(m_dc, r, box, colour, look);
  return 1;
}

// Draws a pedal as a bracketed line or as two strokes, and returns 0 when the group is not whole
// or the style is neither of these.
int CScoreDrawer::DrawPedalLine(const StaffDraw& s, int offset) {
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  Rect d;
  int anchor = 0;
  if (r->m_nLength < kPedalStyleByte + 1 || !Cull(s, r, &d, &anchor)) return 0;
  const std::vector<int> members = CaretGroup(s, offset);
  if (members.empty()) return 0;
  const ColorRef colour = GetRecordColour(s.row, r, g);
  m_dc.SetTextColor(ColorFromRef(colour));
  DrawLayoutFrame(m_dc, d, anchor, m_settings.m_dwViewOptions);
  CPenSelector pen(m_dc, Qt::SolidLine, 0, ColorFromRef(colour));
  const int style = RecU8(r, kPedalStyleByte);
  const int spacing = g.m_nDevSpacing;
  if (style == kPedalLineStyle) {
    std::vector<Point> line{{d.left, d.top}, {d.left, d.bottom}};
    // The members between begin and end make a notch in the line. With the left edge at 100, a
    // scaled distance of 50 and spacing 8, the line leaves the bottom at 142, peaks at half height
    // at 150 and is back at 158. Writing i + 1 avoids an unsigned wrap for a group of one.
    for (size_t i = 1; i + 1 < members.size(); ++i) {
      const int xi = g.ScaleY(RecI16(s.At(members[i]), kCaretDistanceOffset)) + d.left;
      line.push_back({xi - spacing, d.bottom});
      line.push_back({xi, d.bottom - (d.bottom - d.top) / 2});
      line.push_back({xi + spacing, d.bottom});
    }
    line.push_back({d.right, d.bottom});
    line.push_back({d.right, d.top});
    m_dc.Polyline(line.data(), int(line.size()));
    return 1;
  }
  if (style == kPedalMarksStyle) {
    // The press and the release, each a stroke at its end of the line.
    const Point press[] = {{d.left, d.top}, {d.left, d.bottom}};
    const Point release[] = {{d.right, d.top}, {d.right, d.bottom}};
    m_dc.Polyline(press, 2);
    m_dc.Polyline(release, 2);
    return 1;
  }
  return 0;
}

// ---- arpeggios ---------------------------------------------------------------------------------------

int CScoreDrawer::DrawArpeggio(const StaffDraw& s, int offset) {
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  Rect device;
  int anchor = 0;
  if (r->m_nLength < 21 || !Cull(s, r, &device, &anchor)) return 1;
  const int first = RecU8(r, kArpeggioFirstStaffOffset), last = RecU8(r, kArpeggioLastStaffOffset);
  if (first != last) {
    // A chord spread over staves is drawn once, from the record the editing staff selects.
    ScoreHeader* h = m_score.GetScore();
    const int e = GetStaffIndex(h, 0), here = GetStaffIndex(h, s.row);
    // If the editing staff is the first or the last of the spread, the record on that staff draws;
    // otherwise the one on the last staff gives way. For staves 0 to 1, editing staff 1 draws from
    // staff 1 and editing staff 5 draws from staff 0.
    if ((e == first && here != first) || (e == last && here != last) || (e != first && e != last && here == last))
      return 1;
  }
  const ColorRef colour = GetRecordColour(s.row, r, g);
  m_dc.SetTextColor(ColorFromRef(colour));
  DrawLayoutFrame(m_dc, device, anchor, m_settings.m_dwViewOptions);
  const Size wave = s.metrics.GetGlyphSize(&m_dc, kArpeggioGlyph);
  // At least 1, since it divides the height below.
  const int e = std::max(1, int(wave.cy));
  const Point p = RecordPoint(g, r);
  const int bottom = Y(g, r->m_rcBounds.bottom);
  Rect clip;
  r->m_rcBounds.ToRect(&clip);
  g.ScaleRect(clip);
  int y = p.y;
  const MusicGlyph* glyph = FindMusicGlyph(kArpeggioGlyph);
  if (glyph && glyph->fit == kGlyphTurnedSegment) {
    // The music font's wave is a segment that joins the next at its advance: one continuous
    // wave down the whole rectangle.
    y = s.metrics.DrawGlyphColumn(&m_dc, p.x, p.y, bottom, kArpeggioGlyph, &clip);
    y = std::min(y, bottom);
  } else {
    // Whole waves are stacked and y ends after the last one: a height of 100 with waves of 30
    // gives 3 waves and leaves y 90 below the start.
    const int n = (bottom - p.y) / e;
    for (int k = 0; k < std::max(1, n); ++k, y += e) s.metrics.DrawGlyph(&m_dc, p.x, y, kArpeggioGlyph, &clip);
  }
  // The arrowhead points down from where the wave ended, as wide as the wave and half that high,
  // so y must be final before this step.
  if (RecU8(r, 20) == 1) {
    CPenSelector pen(m_dc, Qt::SolidLine, 1, ColorFromRef(colour));
    CBrushSelector brush(m_dc, ColorFromRef(colour));
    const Point head[] = {{g.m_nDevLeft + p.x, g.m_nDevTop + y},
                          {g.m_nDevLeft + p.x + wave.cx, g.m_nDevTop + y},
                          {g.m_nDevLeft + p.x + wave.cx / 2, g.m_nDevTop + y + wave.cx / 2}};
    const bool smooth = m_dc.SetSmoothing(true);
    m_dc.Polygon(head, 3);
    m_dc.SetSmoothing(smooth);
  } else if (!(glyph && glyph->fit == kGlyphTurnedSegment)) {
    // Without an arrowhead, stacked waves get one more, unclipped, to cover the remainder that the
    // whole count left; the joined column needs none.
    s.metrics.DrawGlyph(&m_dc, p.x, y, kArpeggioGlyph, nullptr);
  }
  return 1;
}

// ---- tuplets ---------------------------------------------------------------------------------------------

int CScoreDrawer::DrawTuplet(const StaffDraw& s, int offset) {
  // Works out the two ends of the line first, draws the curve or bracket of the chosen style, and
  // then places the number by the line's height at the middle.
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  ColorRef colour = 0;
  Rect d;
  if (!Begin(s, r, kTupletPlaceByte + 1, &colour, &d)) return 1;
  const int count = RecU8(r, kTupletCount), inTimeOf = RecU8(r, kTupletInTimeOf);
  // A triplet reads "3", or "3:2" when ratios are switched on or the tuplet is a custom one.
  const QString text = (m_settings.m_dwViewOptions & kViewTupletRatios) || IsCustomTuplet(r)
                           ? QStringLiteral("%1:%2").arg(count).arg(inTimeOf)
                           : QString::number(count);
  const ColorRef penColour = (r->m_bFlags & kRecordSelected) ? kSelectedColour : colour;
  CPenSelector pen(m_dc, Qt::SolidLine, 0, ColorFromRef(penColour));
  const int spacing = g.m_nDevSpacing;
  const int digitHeight = s.metrics.GetGlyphHeight(&m_dc, kSmallDigitGlyph);
  const bool below = RecU8(r, kTupletPlaceByte) & kTupletBelow;
  // The line's ends: the stored heights when there are any, else the rectangle's diagonal; the
  // rectangle leaves room for the number on its side of the line.
  Rect line = d;
  if (below)
    line.bottom -= digitHeight + spacing / 2;
  else
    line.top += digitHeight + spacing / 2;
  int yLeft = line.top, yRight = line.bottom;
  const int storedLeft = RecI16(r, kTupletHeights), storedRight = RecI16(r, kTupletHeights + 2);
  // Both heights 0 means that none are stored, so a real height of 0 is written as -1 and turned
  // back here.
  if (storedLeft != 0 || storedRight != 0) {
    yLeft = g.m_nDevTop + Y(g, storedLeft == -1 ? 0 : storedLeft);
    yRight = g.m_nDevTop + Y(g, storedRight == -1 ? 0 : storedRight);
  }
  // Runs after the stored heights are read, so the swap applies to them as well as to the
  // diagonal.
  if (RecU8(r, kTupletReversedByte) & kTupletReversed) std::swap(yLeft, yRight);
  // Height of the straight line at x: ends at (0, 10) and (100, 30) give 20 at x = 50. A line
  // without width returns the left height instead of dividing by zero.
  auto lineY = [&](int x) {
    return line.right == line.left ? yLeft : yLeft + (yRight - yLeft) * (x - line.left) / (line.right - line.left);
  };
  // The number is centred on the rectangle's middle by its own width as drawn.
  CFontSelector font(m_dc, kNumberFont, spacing, ColorFromRef(colour), Qt::TransparentMode);
  const int textWidth = m_dc.GetTextExtent(text).cx;
  const int textHeight = m_dc.GetTextExtent(text).cy;
  const int numberX = (d.left + d.right) / 2;
  int numberLineY = lineY(numberX);
  // Style 1 is a curve, 2 a level bracket and 4 a sloping one. Other values draw the number alone,
  // at the height of the undrawn line.
  const int style = m_settings.TupletStyle();
  const int hook = below ? -spacing : spacing;  // the hooks point toward the notes
  const bool smooth = m_dc.SetSmoothing(true);
  if (style == 1) {
    const int thickness = std::max(1, Y(g, kTupletCurveThickness));
    Point p[4] = {{line.left, yLeft}, {}, {}, {line.right, yRight}};
    if (below) std::swap(p[0], p[3]);
    // If no control points can be found, no curve is drawn and the number keeps the straight
    // line's height.
    if (CalcBezierControlPoints(p, kCurveRound)) {
      DrawCurveBand(&m_dc, p, thickness, true, ColorFromRef(penColour));
      numberLineY = CurveYAtX(numberX, p, thickness);
    }
  } else if (style == 2 || style == 4) {
    // Style 2 flattens the bracket at the mean of its two ends; style 4 keeps the slope.
    const int level = (yLeft + yRight) / 2;
    const int y1 = style == 2 ? level : yLeft, y2 = style == 2 ? level : yRight;
    // The gap is the text's width plus half a space on each side: text 20 wide at x = 100 with
    // spacing 8 leaves 86 to 114 open.
    const int gapLeft = numberX - textWidth / 2 - spacing / 2, gapRight = numberX + textWidth / 2 + spacing / 2;
    auto y = [&](int x) { return y1 + (y2 - y1) * (x - line.left) / std::max(1, line.right - line.left); };
    // Thickness is built from lines one device unit apart. They are shifted in the direction of
    // the hooks, so the bracket's outer edge stays where the ends put it.
    for (int k = 0; k < std::max(1, int(g.m_nDevUnit)); ++k) {
      const int o = below ? -k : k;
      const Point leftPart[] = {{line.left, y1 + hook + o}, {line.left, y1 + o}, {gapLeft, y(gapLeft) + o}};
      const Point rightPart[] = {{gapRight, y(gapRight) + o}, {line.right, y2 + o}, {line.right, y2 + hook + o}};
      m_dc.Polyline(leftPart, 3);
      m_dc.Polyline(rightPart, 3);
    }
    numberLineY = style == 2 ? level : y(numberX);
  }
  m_dc.SetSmoothing(smooth);
  // The number stands above the line (or below it), clear of it by half a space.
  const int numberTop = below
                            ? numberLineY + spacing / 2
                            : numberLineY - textHeight + (style == 2 || style == 4 ? textHeight / 2 : 0) - spacing / 4;
  // With text 12 high, spacing 8 and the line at 100, a number above a curve starts at 86, one in
  // a bracket's gap at 92, so that it straddles the line, and one below at 104.
  m_dc.TextOut(numberX, numberTop, text);
  if (InsertionPending()) DrawEditHandles({line.left, yLeft, line.right, yRight});
  return 1;
}

// ---- tempo marks ---------------------------------------------------------------------------------------------

int CScoreDrawer::DrawTempoMark(const StaffDraw& s, int offset) {
  // Passes the record's box in device coordinates, with the staff origin added, and the paper
  // colour to DrawTempoMarkRecord, and turns its result into 1 or 0. A failed Begin also returns 0
  // here.
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  ColorRef colour = 0;
  Rect device;
  if (!Begin(s, r, 0, &colour, &device)) return 0;
  Rect box;
  r->m_rcBounds.ToRect(&box);
  g.ScaleRect(box);
  return DrawTempoMarkRecord(m_dc, r, OffsetRectCopy(box, g.m_nDevLeft, g.m_nDevTop), colour, true,
                             ColorFromRef(m_settings.m_crPaper))
             ? 1
             : 0;
}

}  // namespace vuvoze
