// Drawing a tempo mark: the beat note in the music font, then " = " and the number.

#include <QFont>
#include <QPainter>
#include <QString>

#include "editor/tempo_mark_drawing.h"
#include "platform/core/resources.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/music_glyphs.h"
#include "platform/gfx/units.h"
#include "store/tempo_marks.h"

namespace vuvoze {
namespace {

constexpr int kMusicFontIndex = 0;
constexpr uint32_t kStrNumberFace = 49;  // "Times New Roman Bold Italic"
// The number's point size in tenths, per staff space of the mark.
constexpr int kNumberTenthsPerSpace = 20;
constexpr int kValueCodeMask = 0xFF;
constexpr int kDotShift = 8;
constexpr int kDotMask = 0x0F;
// A quarter of the mark's height is one staff space of its music font.
constexpr int kSpacesPerMark = 4;

// The beat note's head (with its stem) and flag characters by value code; a code outside
// the table draws a quarter note without a flag.
struct BeatGlyphs {
  int code;
  char head;
  char flag;  // 0: none
};
constexpr BeatGlyphs kBeatGlyphs[] = {{2, 'D', 0},   {3, '@', 0},   {4, '>', 0},   {5, '>', 'F'}, {6, '>', 'G'},
                                      {7, '>', 'H'}, {8, '>', 'I'}, {9, '>', 'J'}, {10, '>', 'J'}};
constexpr BeatGlyphs kOtherBeat = {0, '>', 0};
constexpr char kDotGlyph = 'B';

const BeatGlyphs& BeatOf(int code) {
  for (const BeatGlyphs& b : kBeatGlyphs)
    if (b.code == code) return b;
  return kOtherBeat;
}

// The code point a character of the design's music font stands for.
char32_t CodePointOf(char c) {
  const MusicGlyph* glyph = FindMusicCharGlyph(c);
  return glyph ? glyph->codePoint : 0;
}

// Draws a character of the painter's font so that its ink starts at x and ends at baseline
// y, by its own metrics; false when it has none or could not be drawn.
bool DrawPlaced(CDrawContext& dc, char32_t c, int x, int y, const GlyphMetrics& m) {
  if (!c || !dc.Painter()) return false;
  dc.TextOut(x - m.originX, y + m.originY - m.blackBoxY, QString::fromUcs4(&c, 1));
  return true;
}

}  // namespace

bool DrawTempoMarkRecord(CDrawContext& dc, const SymbolRecord* r, const Rect& rect, ColorRef colour, bool opaque,
                         QColor background) {
  if (!r || r->m_nLength < kTempoMarkBytes || !dc.Painter()) return false;
  const uint16_t value = RecU16(r, kTempoBeatOffset);
  const int bpm = RecU16(r, kTempoBpmOffset);
  if (value == 0 || bpm == 0) return false;
  int x = rect.left;
  const int y = rect.bottom;
  const int space = rect.Height() / kSpacesPerMark;
  const TextAlign oldAlign = dc.SetTextAlign(TextAlign::BaselineLeft);
  dc.SetBackground(opaque, background);
  bool drawn = false;
  {
    // The painter itself stays transparent: its own opaque mode would fill the music font's
    // whole line, staff spaces below the mark; the context covers only the ink (SetBackground).
    CFontSelector music(dc, kMusicFontIndex, space, ColorFromRef(colour), Qt::TransparentMode);
    dc.SetTextAlign(TextAlign::BaselineLeft);
    const BeatGlyphs& beat = BeatOf(value & kValueCodeMask);
    GlyphMetrics head;
    const char32_t headChar = CodePointOf(beat.head);
    drawn = music.IsSelected() && GetGlyphMetrics(dc, headChar, &head) && DrawPlaced(dc, headChar, x, y, head);
    x += head.cellIncX;
    if (drawn && beat.flag) {
      // The flag hangs from the top of the stem: its ink top meets the note's.
      GlyphMetrics flag;
      const char32_t flagChar = CodePointOf(beat.flag);
      drawn = GetGlyphMetrics(dc, flagChar, &flag) &&
              DrawPlaced(dc, flagChar, x, y + flag.blackBoxY - head.blackBoxY, flag);
      x += flag.cellIncX;
    }
    const int dots = value >> kDotShift & kDotMask;
    if (drawn && dots) {
      GlyphMetrics dot;
      const char32_t dotChar = CodePointOf(kDotGlyph);
      drawn = GetGlyphMetrics(dc, dotChar, &dot);
      x -= dot.cellIncX;
      for (int i = 0; drawn && i < dots; ++i) {
        x += dot.cellIncX * 3 / 2;
        drawn = DrawPlaced(dc, dotChar, x, y, dot);
      }
      x += dot.cellIncX;
    }
    if (drawn) {
      QPainter* painter = dc.Painter();
      const QFont previous = painter->font();
      QFont number;
      drawn =
          CreateStyledPointFont(number, kNumberTenthsPerSpace * space, LoadString(kStrNumberFace), painter->device());
      if (drawn) {
        painter->setFont(number);
        GlyphMetrics zero;
        drawn = GetGlyphMetrics(dc, U'0', &zero);
        x += head.blackBoxX / 2;
        if (drawn) dc.TextOut(x - zero.originX, y + zero.originY - zero.blackBoxY, QString(" = %1  ").arg(bpm));
      }
      painter->setFont(previous);
    }
  }
  dc.SetTextAlign(oldAlign);
  dc.SetBackground(false, background);
  return drawn;
}

}  // namespace vuvoze
