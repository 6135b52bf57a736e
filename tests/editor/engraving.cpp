/*
 * Turns musical values into laid-out score records: it computes rectangles from glyph sizes and
 * the staff height, appends tagged records to one staff row, and fills their fields by byte
 * offset. BeamRun works out where each stem meets the beam and passes its chords one by one to
 * Chord, then completes the beam record that Chord began. Chord and Rest remember the column they
 * wrote last, and Lyric attaches its text to that column, so it must follow one of them. The
 * distances given to SetNeighbours feed the cross-staff notes and the barlines, so they must be
 * set before those are written.
 */
#include "engraving.h"

#include <algorithm>
#include <climits>

#include "notation/symbol_tables.h"
#include "scorecontext/default_curve.h"
#include "store/chord_cursors.h"
#include "store/text_pool.h"

namespace vuvoze::test {
namespace {

constexpr int kH = kSceneStaffHeight;
constexpr int kS = kSceneStaffHeight / 4;             // line spacing
// A 32nd of the staff height rounded to nearest: 80 / 32 is 2.5, stored as 3.
constexpr int kUnit = (kSceneStaffHeight + 16) / 32;  // the thickness unit
constexpr int kStemLength = 7 * kS / 2;
constexpr int kGraceStemLength = 5 * kS / 2;

// Symbol extents are percentages of the staff height, rounded to the nearest unit: 13 percent of
// 80 is 10.4 and gives 10.
int Extent(int percent) { return (percent * kH + 50) / 100; }
int GlyphWidth(int glyph) { return Extent(GetSymbolExtentWidth(glyph)); }
int GlyphHeight(int glyph) { return Extent(GetSymbolExtentHeight(glyph)); }

SymbolRecord* Rec(uint8_t* p) { return reinterpret_cast<SymbolRecord*>(p); }

// Right and bottom are one past the largest coordinate, so a single point still has a rectangle
// one unit wide and high. At least one point is needed, or the starting limits remain.
Rect16 Bounds(const Point* p, int n) {
  int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
  for (int i = 0; i < n; ++i) {
    l = std::min(l, p[i].x);
    t = std::min(t, p[i].y);
    r = std::max(r, p[i].x);
    b = std::max(b, p[i].y);
  }
  return Rect16(l, t, r + 1, b + 1);
}

// The rectangle encloses the ends and both inner control points. The four points go into bytes 22
// to 37 as 16-bit x, y pairs in the order end, control, control, end.
void WriteCurve(uint8_t* r, Point e1, Point e2, bool below, bool tie) {
  Point k1, k2;
  ComputeDefaultCurve(e1, e2, below, tie, &k1, &k2);
  const Point p[4] = {e1, k1, k2, e2};
  Rec(r)->m_rcBounds = Bounds(p, 4);
  SetRecI16(r, 22, int16_t(e1.x));
  SetRecI16(r, 24, int16_t(e1.y));
  SetRecI16(r, 26, int16_t(k1.x));
  SetRecI16(r, 28, int16_t(k1.y));
  SetRecI16(r, 30, int16_t(k2.x));
  SetRecI16(r, 32, int16_t(k2.y));
  SetRecI16(r, 34, int16_t(e2.x));
  SetRecI16(r, 36, int16_t(e2.y));
}

}  // namespace

// Steps count upward while y grows downward, 10 units a step: step 136 gives 0, step 132 gives 40
// and step 128 gives 80.
int Engraver::StepY(int step) { return ((136 - step) * kH + 4) / 8; }
int Engraver::HeadWidth(int glyph) { return GlyphWidth(glyph); }

// The x is the middle of a head of glyph 13 whatever the note's value, and the y lies one line
// spacing from the head's centre.
Point Engraver::NotePoint(int x, int step, bool below) {
  return {x + GlyphWidth(13) / 2, StepY(step) + (below ? kS : -kS)};
}

// Records go out in a fixed order: column, stem, beam or its continuation, whatever afterStem
// writes, then each note followed by its own extra records. The chord needs at least one note,
// because the highest and lowest heads set the rectangles.
int Engraver::Chord(const EngravedChord& chord) {
  int32_t glyphs[kMaxLookupColumns] = {};
  LookupSymbolColumn(chord.value, chord.grace ? GraceGlyphLookup : NoteGlyphLookup, glyphs);
  const int w = GlyphWidth(glyphs[0]), h = GlyphHeight(glyphs[0]);
  int highest = INT_MAX, lowest = INT_MIN, widest = 0;
  for (const EngravedNote& n : chord.notes) {
    // A note shown on another staff is measured where it appears: lower by the distance to the
    // next staff's top, or higher by the gap above plus a whole staff height. The stem rectangle
    // then stretches to reach it.
    const int y =
        StepY(n.step) + (n.crossStaff & 0x10 ? m_crossDistance : 0) - (n.crossStaff & 0x20 ? m_gapAbove + kH : 0);
    highest = std::min(highest, y);
    lowest = std::max(lowest, y);
    // The widest accidental, with a quarter space of air, sets one offset for the whole chord.
    if (n.accidental) widest = std::max(widest, GlyphWidth(chord.grace ? 95 : 31) + kS / 4);
  }
  const bool beamed = chord.beamIndex >= 0;
  // Stems of 32nd notes and shorter grow by half a space a flag, so the flags fit.
  const int length = (chord.grace ? kGraceStemLength : kStemLength) + std::max(0, chord.value - 6) * kS / 2;
  // The rectangle runs from the stem's tip to half a head beyond the farthest note. A beamed stem
  // takes its tip from BeamRun instead of the standard length.
  Rect16 stemRect;
  if (chord.up)
    stemRect = Rect16(chord.x, beamed ? chord.beamTip : highest - length, chord.x + w + kUnit, lowest + h / 2);
  else
    stemRect = Rect16(chord.x, highest - h / 2, chord.x + w, beamed ? chord.beamTip : lowest + length);
  // The column widens left for accidentals, and right by one line spacing from value 5 on, beamed
  // or not.
  const Rect16 columnRect(chord.x - widest, stemRect.top, stemRect.right + (chord.value >= 5 ? kS : 0),
                          stemRect.bottom);
  m_lastColumn = m_score.Append(m_row, chord.grace ? "grcn" : "vrte", columnRect);
  SetRecU8(At(m_lastColumn), 16, 1);
  const int stem = m_score.Append(m_row, "stem", stemRect);
  uint8_t* s = At(stem);
  SetRecU8(s, 16, uint8_t(chord.value));
  SetRecU8(s, 17, uint8_t(chord.dots));
  // The high nibble holds the note count, so it can express at most 15. The low bits are 0x08 up,
  // 0x04 down, 0x02 beamed and 0x01 unbeamed with value 5 or more: three notes on an unbeamed up
  // stem of value 5 give 0x39.
  uint8_t flags = uint8_t((chord.notes.size() & 0x0F) << 4);
  flags |= chord.up ? 0x08 : 0x04;
  if (beamed)
    flags |= 0x02;
  else if (chord.value >= 5)
    flags |= 0x01;
  SetRecU8(s, 18, flags);
  SetRecU8(s, 19, uint8_t(chord.voice));
  // One nibble a side: two levels left and one right are stored as 0x21.
  SetRecU8(s, 20, uint8_t(chord.levelsLeft << 4 | chord.levelsRight));
  for (int i = 0; i < 6; ++i) SetRecU8(s, 21 + i, chord.articulations[i]);
  s[5] = uint8_t((chord.hidden ? kRecordHidden : 0) | (chord.selected ? kRecordSelected : 0));
  // Only the first chord of a run writes the full beam record. Its rectangle and final level byte
  // are filled in by BeamRun once the chord is written, while later chords write a short record
  // with the same id and their index.
  if (chord.beamIndex == 0) {
    const int beam = m_score.Append(m_row, "beam");
    SetRecU16(At(beam), 16, chord.beamId);
    SetRecU8(At(beam), 18, uint8_t(chord.beamCount));
    SetRecU8(At(beam), 19, uint8_t(chord.beamLevels));
  } else if (chord.beamIndex > 0) {
    const int cont = m_score.Append(m_row, "bea~");
    SetRecU16(At(cont), 8, chord.beamId);
    SetRecU8(At(cont), 10, uint8_t(chord.beamCount));
    SetRecU8(At(cont), 11, uint8_t(chord.beamIndex));
  }
  if (chord.afterStem) chord.afterStem();
  for (const EngravedNote& n : chord.notes) {
    const int at = m_score.Append(m_row, "not~");
    uint8_t* r = At(at);
    // Heads on the usual side of the stem line: left of an up stem, right of a down stem.
    const bool right = chord.up == n.otherSide;
    SetRecU8(r, 9, uint8_t(n.step));
    // 0x80 places the head right of the stem line and 0x40 left; the cross-staff bits 0x10 and
    // 0x20 share the byte.
    SetRecU8(r, 10, uint8_t((right ? 0x80 : 0x40) | n.crossStaff));
    SetRecU8(r, 12, uint8_t(n.accidental));
    // Every accidental in the chord gets the same offset, so they line up in one column. A down
    // stem adds one thickness unit.
    SetRecI16(r, 16, int16_t(n.accidental ? widest + (chord.up ? 0 : kUnit) : 0));
    r[5] = n.selected ? kRecordSelected : 0;
    if (n.after) n.after();
  }
  return stem;
}

// A rest is a column and a stem with the same rectangle and no notes. It also becomes the column
// that Lyric writes to.
int Engraver::Rest(int x, int value, int dots) {
  int32_t glyph[kMaxLookupColumns] = {};
  LookupSymbolColumn(value, RestGlyphLookup, glyph);
  const int w = GlyphWidth(glyph[0]), h = GlyphHeight(glyph[0]);
  int top = (kH - h) / 2;
  if (glyph[0] == 44 || glyph[0] == 43) top = kS;  // hanging from the second line
  if (glyph[0] == 45) top = 2 * kS - h;            // standing on the middle line
  Rect16 r(x, top, x + w, top + h);
  // The bit 0x80 marks a multi-measure rest, whose rectangle replaces the one found from the
  // glyph.
  if (value & 0x80) r = Rect16(x, -kS, x + w, kH);  // the count stands above the staff
  m_lastColumn = m_score.Append(m_row, "vrte", r);
  SetRecU8(At(m_lastColumn), 16, 1);
  const int stem = m_score.Append(m_row, "stem", r);
  SetRecU8(At(stem), 16, uint8_t(value));
  SetRecU8(At(stem), 17, uint8_t(dots));
  return stem;
}

// The chords are taken by value because their beam fields are filled in here. The list must not be
// empty, and the first chord's stem direction decides which side the beam's outer edge is on.
std::vector<int> Engraver::BeamRun(std::vector<EngravedChord> chords, int levels, int tipFirst, int tipLast,
                                   uint16_t id) {
  const int t = Extent(13), g = Extent(8);
  const bool up = chords.front().up;
  const int firstX = StemLineX(chords.front().x, up), lastX = StemLineX(chords.back().x, up);
  std::vector<int> stems;
  int beam = -1;
  for (size_t i = 0; i < chords.size(); ++i) {
    EngravedChord& c = chords[i];
    const int x = StemLineX(c.x, c.up);
    // The tip lies on the straight line between the end tips: from 10 at x 0 to 30 at x 100, a
    // stem at x 50 ends at 20. The lower limit of 1 avoids dividing by zero when both ends share
    // an x, as in a run of one chord.
    c.beamTip = tipFirst + (tipLast - tipFirst) * (x - firstX) / std::max(1, lastX - firstX);
    // A stem on the other side of the beam reaches its far edge.
    if (c.up != up) c.beamTip += (up ? 1 : -1) * ((t + g) * levels - g);
    c.beamIndex = int(i);
    c.beamId = id;
    c.beamCount = int(chords.size());
    c.beamLevels = levels;
    stems.push_back(Chord(c));
    // Chord appends the beam record directly after the first stem, so its offset is the stem's
    // plus that record's 36 bytes. Writing anything between the two would break this.
    if (i == 0) beam = stems.back() + 36;
  }
  // The outer edge from the first tip to the last, the rectangle widened toward the heads by
  // the stack and one beam pitch more, as layout stores it; byte 19 holds the level code (one
  // more than the number of beams). A rising line is stored with its ends exchanged.
  const int code = levels + 1;
  // With beams 10 thick and gaps of 6, two levels give code 3 and a depth of 42: the stack's 26
  // plus one pitch of 16.
  const int depth = (t + g) * code - g;
  const bool rising = tipLast < tipFirst;
  Rect16 r;
  r.left = int16_t(firstX);
  r.right = int16_t(lastX);
  const int high = std::min(tipFirst, tipLast), low = std::max(tipFirst, tipLast);
  // The depth is added on the side of the heads: below the line for up stems, above it for down
  // stems.
  if (up) {
    r.top = int16_t(high);
    r.bottom = int16_t(low + depth);
  } else {
    r.top = int16_t(high - depth);
    r.bottom = int16_t(low);
  }
  Rec(At(beam))->m_rcBounds = r;
  // Replaces the plain level count written by Chord. Two levels on a rising line become 0x23.
  SetRecU8(At(beam), 19, uint8_t(code | (rising ? 0x20 : 0)));
  return stems;
}

int Engraver::Clef(int x, int code) {
  const int at = m_score.Append(m_row, "clef", Rect16(x, -kS, x + GlyphWidth(24), kH + kS));
  SetRecU8(At(at), 16, uint8_t(code));
  return at;
}

int Engraver::KeySignature(int x, int clef, int previousKind, int previousCount, int kind, int count) {
  // The previous signature's marks take one and a half glyph widths each and the new ones a single
  // width. The minimum of 1 keeps the rectangle from being empty when both counts are 0.
  const int width = std::max(1, previousCount * GlyphWidth(39) * 3 / 2 + count * GlyphWidth(31));
  const int at = m_score.Append(m_row, "kysg", Rect16(x, -kS, x + width, kH + kS));
  uint8_t* r = At(at);
  SetRecU8(r, 18, uint8_t(previousKind));
  SetRecU8(r, 19, uint8_t(previousCount));
  SetRecU8(r, 20, uint8_t(kind));
  SetRecU8(r, 21, uint8_t(count));
  SetRecU8(r, 22, uint8_t(clef));
  return at;
}

int Engraver::TimeSignature(int x, int numerator, int denominator) {
  const int at = m_score.Append(m_row, "tmsg", Rect16(x, 0, x + 2 * kS, kH));
  SetRecU8(At(at), 18, uint8_t(numerator));
  SetRecU8(At(at), 19, uint8_t(denominator));
  return at;
}

int Engraver::Barline(int x, int type, int number, uint8_t ending, int endings) {
  // Reaching into the neighbouring staves as the layout sets it: to the next staff's top and
  // up to the bottom of the staff above.
  const int top = m_gapAbove > 0 ? -m_gapAbove + kS : 0;
  // Each end stops one line spacing short of the neighbouring staff: a gap of 60 above gives a top
  // of -40, and a next staff at 140 gives a bottom of 120. Without neighbours the bar spans 0 to
  // 80.
  const int bottom = m_crossDistance > 0 ? m_crossDistance - kS : kH;
  const int at = m_score.Append(m_row, "barl", Rect16(x, top, x + 4 * kUnit, bottom), 0);
  uint8_t* r = At(at);
  // The key a system's barlines share, as the store writes it: the x where it was entered.
  SetRecI16(r, 18, int16_t(x));
  SetRecI16(r, 20, int16_t(number));
  SetRecU8(r, 22, uint8_t(type));
  SetRecU8(r, 24, ending);
  SetRecU8(r, 25, uint8_t(endings));
  return at;
}

int Engraver::Tie(Point from, Point to, bool below) {
  const int at = m_score.Append(m_row, "tieb");
  WriteCurve(At(at), from, to, below, true);
  return at;
}

// The end record is tied to the curve only by the shared id, so slurs need distinct ids within a
// staff.
int Engraver::Slur(Point from, Point to, bool below, uint16_t id) {
  const int at = m_score.Append(m_row, "slur");
  WriteCurve(At(at), from, to, below, false);
  SetRecU16(At(at), 16, id);
  const int end = m_score.Append(m_row, "slu-", Rect16(to.x, to.y, to.x + 1, to.y + 1));
  SetRecU16(At(end), 16, id);
  return at;
}

int Engraver::Hairpin(const Rect16& r, int kind) {
  const int at = m_score.Append(m_row, "dyna", r);
  SetRecU8(At(at), 18, uint8_t(kind));
  return at;
}

int Engraver::Dynamic(int x, int y, int subtype) {
  const int at = m_score.Append(m_row, "dyns", Rect16(x, y, x + 2 * kS, y + kS));
  SetRecU8(At(at), 16, uint8_t(subtype));
  return at;
}

int Engraver::TempoWord(int x, int y, int code) {
  const int at = m_score.Append(m_row, "temp", Rect16(x, y, x + 4 * kS, y + kS));
  SetRecU8(At(at), 16, uint8_t(code));
  return at;
}

int Engraver::TempoMark(const Rect16& r, int value, int bpm) {
  const int at = m_score.Append(m_row, "temk", r);
  SetRecU16(At(at), 16, uint16_t(value));
  SetRecU16(At(at), 18, uint16_t(bpm));
  return at;
}

int Engraver::PaletteMark(const char* tag, int x, int y, int subtype) {
  const int at = m_score.Append(m_row, tag, Rect16(x, y, x + 2 * kS, y + 2 * kS));
  SetRecU16(At(at), 16, uint16_t(subtype));
  return at;
}

int Engraver::PedalLine(const Rect16& r, int style, const std::vector<int>& inner, uint16_t id) {
  const int at = m_score.Append(m_row, "pedd", r);
  SetRecU16(At(at), 16, id);
  SetRecU16(At(at), 18, uint16_t(inner.size() + 2));
  SetRecU8(At(at), 20, uint8_t(style));
  for (size_t i = 0; i <= inner.size(); ++i) {
    const int m = m_score.Append(m_row, "ped^");
    SetRecI16(At(m), 8, int16_t(i < inner.size() ? inner[i] : r.right - r.left));
    SetRecU16(At(m), 10, id);
    SetRecU16(At(m), 12, uint16_t(i + 1));
  }
  return at;
}

// Laid out like a pedal line without inner points: a count of 2 and one end record, numbered 1, at
// the full width.
int Engraver::LineMark(const char* tag, const char* endTag, const Rect16& r, int subtype, uint16_t id) {
  const int at = m_score.Append(m_row, tag, r);
  SetRecU16(At(at), 16, id);
  SetRecU16(At(at), 18, 2);
  SetRecU16(At(at), 20, uint16_t(subtype));
  const int end = m_score.Append(m_row, endTag);
  SetRecI16(At(end), 8, int16_t(r.right - r.left));
  SetRecU16(At(end), 10, id);
  SetRecU16(At(end), 12, 1);
  return at;
}

int Engraver::Trill(const Rect16& r, int kind) {
  const int at = m_score.Append(m_row, "tril", r);
  SetRecU8(At(at), 18, uint8_t(kind));
  return at;
}

int Engraver::Arpeggio(const Rect16& r, int style) {
  const int at = m_score.Append(m_row, "arpg", r);
  const int staff = GetStaffIndex(m_score.header, m_row);
  SetRecU8(At(at), 18, uint8_t(staff));
  // Both staff bytes name this row's own staff, so the arpeggio stays within it.
  SetRecU8(At(at), 19, uint8_t(staff));
  SetRecU8(At(at), 20, uint8_t(style));
  return at;
}

int Engraver::Tuplet(const Rect16& r, int count, int inTimeOf, bool below) {
  const int at = m_score.Append(m_row, "tupl", r);
  SetRecU8(At(at), 24, uint8_t(count));
  SetRecU8(At(at), 25, uint8_t(inTimeOf));
  SetRecU8(At(at), 29, below ? 0x80 : 0);
  return at;
}

// The text cursor works in page coordinates, so the staff's corner is added to the given point. If
// the insertion fails, the negative result is returned and no style is set.
int Engraver::Text(int x, int y, const char* text, int style) {
  CTextCursor cursor(m_score.context.get(), m_row, -1);
  Rect page;
  m_score.header->m_aRow[m_row].m_pStaff->m_rcStaff.ToRect(&page);
  const int at = cursor.Insert({page.left + x, page.top + y, page.left + x + 10 * kS, page.top + y + kS}, text);
  if (at >= 0) cursor.SetStyleIndex(style);
  return at;
}

void Engraver::Lyric(const std::string& verses, int style) {
  CVrteCursor column(m_score.context.get(), m_row, m_lastColumn);
  column.SetLyric(verses.c_str());
  column.SetLyricStyleIndex(style);
}

// Each verse is a byte 4, its format byte and the syllable, joined without separators. Format
// bytes must not be 0, since Lyric passes the result on as a C string, which would end there.
std::string Verses(std::initializer_list<std::pair<uint8_t, const char*>> verses) {
  std::string s;
  for (const auto& [format, text] : verses) {
    s += char(4);
    s += char(format);
    s += text;
  }
  return s;
}

}  // namespace vuvoze::test
