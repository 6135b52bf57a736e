#include "staff_scene.h"

#include <QPainter>

#include "editor/staff_drawing.h"
#include "editor/symbol_metrics.h"
#include "music_font.h"
#include "notation/staff_geometry.h"
#include "notation/symbol_tables.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/units.h"
#include "store/staff_block.h"

namespace vuvoze::test {
namespace {

constexpr ColorRef kBlack = 0x000000;
constexpr int kSpacing = 10;  // a staff of height 40, as the screen shows a score at 100%

// A note record of a step and placement.
struct Note {
  explicit Note(int step, uint8_t placement = 0) {
    bytes[9] = uint8_t(step);
    bytes[10] = placement;
  }
  const SymbolRecord* record() const { return reinterpret_cast<const SymbolRecord*>(bytes); }
  uint8_t bytes[18] = {};
};

}  // namespace

QImage DrawStaffScene() {
  if (LoadMusicFont().isEmpty()) return {};
  QImage image(340, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  CDrawContext dc(&painter);

  CStaffGeometry g;
  g.m_nDevLeft = 10;
  g.m_nDevTop = 45;
  g.m_nDevWidth = 320;
  g.m_nDevSpacing = g.m_nDevSymSpacing = kSpacing;
  g.m_nDevHeight = g.m_nLogHeight = 4 * kSpacing;
  g.m_nDevUnit = 1;
  g.m_nSpaces = 4;
  g.m_nLines = 5;
  CSymbolMetrics m;
  m.Attach(&g);
  const int h = g.m_nDevHeight;

  for (int step = kTopLineStep; step >= kBottomLineStep; step -= 2)
    FillStaffRect(dc, g, {0, g.StepToY(step, 1), g.m_nDevWidth, g.StepToY(step, 1) + g.m_nDevUnit}, kBlack);

  CFontSelector music(dc, 0, kSpacing, Qt::black, Qt::TransparentMode);
  // Treble clef at its table offset, a sharp on the top line, common time centred.
  int32_t clef[kMaxLookupColumns];
  LookupSymbolColumn(1, ClefGlyphLookup, clef);
  m.DrawGlyph(&dc, 4, (h * clef[1] + 50) / 100, clef[0], nullptr);
  m.DrawGlyph(&dc, 34, g.StepToY(136, 1) - m.GetGlyphHeight(&dc, 31) / 2, 31, nullptr);
  m.DrawGlyph(&dc, 48, (h - m.GetGlyphHeight(&dc, 41)) / 2, 41, nullptr);

  // An eighth note with its stem and flag, a half note on a ledger line, a whole note above.
  Rect head = DrawNoteGlyph(Note(131).record(), &dc, g, 13, 90, 0, 0);
  const Rect stem{head.right - g.m_nDevUnit, head.top - 3 * kSpacing, head.right, head.top + 5};
  FillStaffRect(dc, g, stem, kBlack);
  m.DrawGlyph(&dc, stem.left, stem.top, 14, nullptr);
  m.DrawGlyphCentered(&dc, (head.left + head.right) / 2 + 5, -4 * kSpacing, 68);  // fermata above
  head = DrawNoteGlyph(Note(126).record(), &dc, g, 12, 130, 0, 0);
  DrawLedgerLine(dc, g, 126, head, kBlack, 0, 0);
  head = DrawNoteGlyph(Note(139).record(), &dc, g, 11, 160, 0, 0);
  DrawLedgerLine(dc, g, 138, head, kBlack, 0, 0);

  // Rests: quarter, eighth, and a whole rest hanging from the second line.
  m.DrawGlyph(&dc, 190, (h - m.GetGlyphHeight(&dc, 46)) / 2, 46, nullptr);
  m.DrawGlyph(&dc, 210, (h - m.GetGlyphHeight(&dc, 47)) / 2, 47, nullptr);
  m.DrawGlyph(&dc, 228, kSpacing, 44, nullptr);

  // A flat and a natural, a turn above, a rehearsal letter drawn from text.
  m.DrawGlyph(&dc, 262, g.StepToY(130, 1) - m.GetGlyphHeight(&dc, 35) * 2 / 3, 35, nullptr);
  m.DrawGlyph(&dc, 276, g.StepToY(133, 1) - m.GetGlyphHeight(&dc, 39) / 2, 39, nullptr);
  m.DrawGlyphCentered(&dc, 280, -2 * kSpacing, 120);
  m.DrawGlyph(&dc, 296, -3 * kSpacing, 129, nullptr);

  // A dynamic below the staff in the text font of the marks.
  CFontSelector text(dc, 7, kSpacing, Qt::black, Qt::TransparentMode);
  m.DrawGlyph(&dc, 30, h + 2 * kSpacing, 1028, nullptr);
  return image;
}

}  // namespace vuvoze::test
