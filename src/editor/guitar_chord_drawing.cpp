#include "editor/guitar_chord_drawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/gfx/draw_context.h"
#include "platform/gfx/units.h"
#include "store/staff_block.h"

namespace vuvoze {
namespace {

constexpr int kRootByte = 16, kBassByte = 17, kTonality = 18, kExtension = 22, kAugmentation = 28;
constexpr int kTonalityBytes = 4, kExtensionBytes = 6, kAugmentationBytes = 10;
constexpr int kGridByte = 38, kPositionByte = 39, kStringWords = 40;
constexpr int kMaxStrings = 16;
constexpr uint8_t kSharpBit = 0x40, kFlatBit = 0x80, kLetterBits = 0x3F;
constexpr uint16_t kMarkerKindBits = 0x30, kMarkerDot = 0x10, kMarkerCross = 0x20;
constexpr uint16_t kBarre = 0x80;
constexpr int kMarkPercent = 64;  // marks are 64% of the smaller spacing
constexpr int kMinMark = 4;
constexpr int kNutLinesPerHeight = 64;  // the nut is a band of height/64 lines
constexpr int kBarreCurves = 5, kFewBarreCurves = 3;
constexpr int kShortBarre = 96;  // a barre above the nut this short keeps a low arc
constexpr int kOpenBarreMark = 6;
constexpr ColorRef kMagenta = 0xFF00FF, kSilver = 0xC0C0C0;
constexpr int kMinPositionTenths = 80, kPositionTenthsPerMark = 20;
constexpr char kLetters[] = " CDEFGAB";

QString Field(const SymbolRecord* r, int at, int size) {
  const char* p = reinterpret_cast<const char*>(r) + at;
  return QString::fromLatin1(p, int(strnlen(p, size_t(size))));
}

QString NoteName(uint8_t b) {
  const int letter = b & kLetterBits;
  QString s = QString(QChar(letter < 8 ? kLetters[letter] : '?'));
  if (b & kSharpBit) s += '#';
  if (b & kFlatBit) s += 'b';
  return s;
}

int MulDiv(int a, int b, int c) { return c ? int((int64_t(a) * b + (c > 0 ? c / 2 : -c / 2)) / c) : 0; }

// The diagram of a chord into box; the box becomes the grid used. The substitute of a chord
// whose grid cannot be laid out is an empty grid of 6 strings and 5 lines.
bool DrawDiagram(CDrawContext& dc, const SymbolRecord* chord, Rect* box, ColorRef gridColour, ColorRef markColour,
                 bool substitute) {
  int spacing[2] = {};
  Rect grid = *box;
  if (!LayoutChordGrid(chord, &grid, spacing)) {
    if (substitute) return false;
    uint8_t empty[kGuitarChordBytes] = {};
    std::memcpy(empty, chord, 16);
    empty[kGridByte] = 0x65;
    empty[kPositionByte] = 1;
    DrawDiagram(dc, reinterpret_cast<const SymbolRecord*>(empty), box, gridColour, markColour, true);
    return false;
  }
  *box = grid;
  const int strings = RecU8(chord, kGridByte) >> 4, frets = RecU8(chord, kGridByte) & 0x0F;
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
    const int y = row == 0 ? grid.top - t : grid.top + row * dy - dy / 2;
    return Rect{x - t / 2, y - t / 2, x - t / 2 + t, y - t / 2 + t};
  };
  const bool smooth = dc.SetSmoothing(true);
  for (int s = 0; s < strings && s < kMaxStrings; ++s) {
    const uint16_t word = RecU16(chord, kStringWords + 2 * s);
    const int row = word & 0x0F;
    const uint16_t kind = word & kMarkerKindBits;
    if (row < frets && kind == kMarkerDot) {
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
    } else if (row < frets && kind == kMarkerCross) {
      const Rect r = square(s, row);
      dc.MoveTo(r.left + 1, r.top + 1);
      dc.LineTo(r.right, r.bottom);
      dc.MoveTo(r.right - 1, r.top + 1);
      dc.LineTo(r.left, r.bottom);
    }
    if (!(word & kBarre)) continue;
    const int barreRow = word >> 8 & 0x0F, end = std::min(int(word >> 12 & 0x0F), strings - 1);
    if (barreRow >= frets) continue;
    const int y = grid.top + barreRow * dy - dy / 2;
    const int x1 = grid.left + s * dx;
    if ((word >> 12) == 0) {
      dc.FillSolidRect(
          {x1 - kOpenBarreMark / 2, y - kOpenBarreMark / 2, x1 + kOpenBarreMark / 2, y + kOpenBarreMark / 2},
          Qt::black);
      continue;
    }
    const int x2 = grid.left + end * dx;
    int h = dy / 2;
    if ((x2 - x1) / 4 > h && !(barreRow == 0 && x2 - x1 <= kShortBarre)) h = (x2 - x1) / 4;
    const int w = x2 - x1;
    const int curves = h < 4 ? kFewBarreCurves : kBarreCurves;
    for (int c = 0; c < curves; ++c) {
      const Point p[] = {{x1, y}, {x1 + w / 3 + c, y - h - c}, {x2 - w / 3 - c, y - h - c}, {x2, y}};
      dc.PolyBezier(p, 4);
    }
  }
  dc.SetSmoothing(smooth);
  const int base = RecU8(chord, kPositionByte) & 0x0F;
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
  const QString label = GuitarChordLabel(chord, look.flags);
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

QString TonalityForm(const QString& text, uint8_t flags) {
  const QString head = text.left(3);
  const bool shortForm = flags & kChordShortTonality;
  for (const char* major : {"M", "ma", "maj"})
    if (head == QLatin1String(major)) return shortForm ? QStringLiteral("M") : QStringLiteral("maj");
  for (const char* minor : {"m", "mi", "min"})
    if (head == QLatin1String(minor)) return shortForm ? QStringLiteral("m") : QStringLiteral("min");
  return text;
}

QString GuitarChordLabel(const SymbolRecord* chord, uint8_t flags) {
  if (!chord || chord->m_nLength < kGuitarChordBytes) return {};
  QString s = NoteName(RecU8(chord, kRootByte));
  s += TonalityForm(Field(chord, kTonality, kTonalityBytes), flags);
  s += Field(chord, kExtension, kExtensionBytes);
  s += Field(chord, kAugmentation, kAugmentationBytes);
  if (const uint8_t bass = RecU8(chord, kBassByte)) s += '/' + NoteName(bass);
  return s;
}

bool LayoutChordGrid(const SymbolRecord* chord, Rect* box, int spacing[2]) {
  const int strings = RecU8(chord, kGridByte) >> 4, frets = RecU8(chord, kGridByte) & 0x0F;
  if (strings < 2 || frets < 2) return false;
  Rect r = *box;
  int dx = (r.right - r.left) / (strings - 1), dy = (r.bottom - r.top) / frets;
  const int m = MulDiv(kMarkPercent, std::min(dx, dy), 100);
  r.top += 2 * m;
  r.left += m;
  r.right = r.right - m - dy * 150 / 100;
  r.bottom -= 1;
  dx = (r.right - r.left) / (strings - 1);
  dy = (r.bottom - r.top) / (frets - 1);
  r.right = r.left + dx * (strings - 1) + 1;
  r.bottom = r.top + dy * (frets - 1);
  if (dx <= 0 || dy <= 0) return false;
  *box = r;
  spacing[0] = dx;
  spacing[1] = dy;
  return true;
}

bool DrawGuitarChord(CDrawContext& dc, const SymbolRecord* chord, const Rect& box, ColorRef colour,
                     const GuitarChordLook& look) {
  if (!chord || chord->m_nLength < kGuitarChordBytes || !dc.Painter()) return false;
  const int scale = std::clamp(int(look.scale), 1, 100);
  const int w = MulDiv(box.Width(), scale, 100), h = MulDiv(box.Height(), scale, 100);
  const Rect r{box.left, box.bottom - h, box.left + w, box.bottom};
  const int e = (r.bottom - r.top) >> 3;
  const int size = look.font.m_nHeight * e;
  if (look.flags & kChordShowDiagram) {
    Rect grid{r.left, r.top + 2 * e, r.right, r.bottom};
    const bool drawn = DrawDiagram(dc, chord, &grid, colour, colour, false);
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
