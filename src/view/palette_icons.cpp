/*
 * Paints tool pictures and tool cursors by id into small transparent images. A constant table
 * gives each id a kind, and RenderToolPicture follows it: music characters and words are fitted
 * into the box as outlines, while strokes are drawn by a switch on the id. A cursor id is a tool
 * id plus offsets for mode, stem direction and beam; DecodeToolCursor takes it apart, and
 * RenderToolCursor paints the tool's picture, turns it if needed and lays the marks on top. A new
 * stroke picture therefore needs both a table entry and a case in DrawStrokes.
 */
#include "view/palette_icons.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "platform/gfx/units.h"
#include "view/palette_tools.h"

namespace vuvoze {
namespace {

using K = ToolPictureKind;

// SMuFL characters of the music font, by the tool that inserts them.
constexpr ToolPicture kPictures[] = {
    // Notes
    {16400, K::kGlyphs, U"\uE1D0", nullptr},        // noteDoubleWhole
    {16401, K::kGlyphs, U"\uE1D2", nullptr},        // noteWhole
    {16402, K::kGlyphs, U"\uE1D3", nullptr},        // noteHalfUp
    {16403, K::kGlyphs, U"\uE1D5", nullptr},        // noteQuarterUp
    {16404, K::kGlyphs, U"\uE1D7", nullptr},        // note8thUp
    {16405, K::kGlyphs, U"\uE1D9", nullptr},        // note16thUp
    {16406, K::kGlyphs, U"\uE1DB", nullptr},        // note32ndUp
    {16407, K::kGlyphs, U"\uE1DD", nullptr},        // note64thUp
    {16408, K::kGlyphs, U"\uE1DF", nullptr},        // note128thUp
    {16409, K::kGlyphs, U"\uE0A9", nullptr},        // noteheadClusterSquareBlack
    {16410, K::kStrokes, nullptr, nullptr},         // right beam
    {16411, K::kStrokes, nullptr, nullptr},         // middle beam
    {16412, K::kStrokes, nullptr, nullptr},         // left beam
    {16413, K::kGlyphs, U"\uE560", nullptr},        // graceNoteAcciaccaturaStemUp
    {16414, K::kStrokes, nullptr, nullptr},         // tie
    {16415, K::kStrokes, nullptr, nullptr},         // multiple tie
    {16416, K::kGlyphs, U"\uE262", nullptr},        // accidentalSharp
    {16417, K::kGlyphs, U"\uE263", nullptr},        // accidentalDoubleSharp
    {16418, K::kGlyphs, U"\uE260", nullptr},        // accidentalFlat
    {16419, K::kGlyphs, U"\uE264", nullptr},        // accidentalDoubleFlat
    {16420, K::kGlyphs, U"\uE261", nullptr},        // accidentalNatural
    {16421, K::kGlyphs, U"\uE26A\uE26B", nullptr},  // accidentalParensLeft, Right
    // Rests
    {16422, K::kGlyphs, U"\uE4E2", nullptr},
    {16423, K::kGlyphs, U"\uE4E3", nullptr},
    {16424, K::kGlyphs, U"\uE4E4", nullptr},
    {16425, K::kGlyphs, U"\uE4E5", nullptr},
    {16426, K::kGlyphs, U"\uE4E6", nullptr},
    {16427, K::kGlyphs, U"\uE4E7", nullptr},
    {16428, K::kGlyphs, U"\uE4E8", nullptr},
    {16429, K::kGlyphs, U"\uE4E9", nullptr},
    {16430, K::kGlyphs, U"\uE4EA", nullptr},
    {16431, K::kGlyphs, U"\uE4EE", nullptr},  // restHBar
    {16432, K::kGlyphs, U"\uE1E7", nullptr},  // augmentationDot
    {16433, K::kGlyphs, U"\uE1E7\uE1E7", nullptr},
    // Articulations
    {16434, K::kGlyphs, U"\uE4A2", nullptr},  // articStaccatoAbove
    {16435, K::kGlyphs, U"\uE4A4", nullptr},  // articTenutoAbove
    {16436, K::kStrokes, nullptr, nullptr},   // legato (a slur)
    {16437, K::kGlyphs, U"\uE4A0", nullptr},  // articAccentAbove
    {16438, K::kGlyphs, U"\uE4AC", nullptr},  // articMarcatoAbove
    {16439, K::kGlyphs, U"\uE4C0", nullptr},  // fermataAbove
    {16440, K::kGlyphs, U"\uE566", nullptr},  // ornamentTrill
    {16441, K::kGlyphs, U"\uE56C", nullptr},  // ornamentShortTrill
    {16442, K::kGlyphs, U"\uE56D", nullptr},  // ornamentMordent
    {16443, K::kGlyphs, U"\uE220", nullptr},  // tremolo1
    {16444, K::kGlyphs, U"\uE221", nullptr},
    {16445, K::kGlyphs, U"\uE222", nullptr},
    {16446, K::kGlyphs, U"\uE223", nullptr},
    {16548, K::kGlyphs, U"\uE567", nullptr},  // ornamentTurn
    {16556, K::kGlyphs, U"\uE63C", nullptr},  // arpeggiato
    {16557, K::kStrokes, nullptr, nullptr},   // glissando
    {16399, K::kNone, nullptr, nullptr},
    // Clefs
    {16447, K::kGlyphs, U"\uE050", nullptr},  // gClef
    {16448, K::kGlyphs, U"\uE062", nullptr},  // fClef
    {16449, K::kGlyphs, U"\uE05C", nullptr},  // cClef (mezzo-soprano line)
    {16450, K::kGlyphs, U"\uE05C", nullptr},  // cClef (alto)
    {16451, K::kGlyphs, U"\uE05C", nullptr},  // cClef (tenor)
    {16452, K::kGlyphs, U"\uE053", nullptr},  // gClef8va
    {16453, K::kGlyphs, U"\uE052", nullptr},  // gClef8vb
    {16454, K::kGlyphs, U"\uE065", nullptr},  // fClef8va
    {16455, K::kGlyphs, U"\uE064", nullptr},  // fClef8vb
    {16553, K::kGlyphs, U"\uE069", nullptr},  // unpitchedPercussionClef1
    {16546, K::kGlyphs, U"\uE511", nullptr},  // ottavaAlta
    {16547, K::kGlyphs, U"\uE512", nullptr},  // ottavaBassa
    // Barlines and repeats
    {16456, K::kGlyphs, U"\uE030", nullptr},  // barlineSingle
    {16457, K::kGlyphs, U"\uE031", nullptr},  // barlineDouble
    {16458, K::kGlyphs, U"\uE032", nullptr},  // barlineFinal
    {16459, K::kGlyphs, U"\uE040", nullptr},  // repeatLeft
    {16460, K::kGlyphs, U"\uE041", nullptr},  // repeatRight
    {16461, K::kGlyphs, U"\uE042", nullptr},  // repeatRightLeft
    {16468, K::kStrokes, nullptr, "1."},      // start of an ending
    {16469, K::kStrokes, nullptr, nullptr},   // end of an ending
    {16473, K::kGlyphs, U"\uE500", nullptr},  // repeat1Bar
    {16462, K::kText, nullptr, "D.C. Coda"},
    {16463, K::kText, nullptr, "D.C. Fine"},
    {16464, K::kText, nullptr, "D.S. Coda"},
    {16465, K::kText, nullptr, "D.C. Segno"},
    {16466, K::kText, nullptr, "Fine"},
    {16467, K::kGlyphs, U"\uE047", nullptr},  // segno
    {16470, K::kText, nullptr, "D.S. Fine"},
    {16471, K::kGlyphs, U"\uE048", nullptr},  // coda
    {16472, K::kGlyphs, U"\uE048", "To"},
    {16559, K::kText, nullptr, "D.C."},
    {16560, K::kText, nullptr, "D.S."},
    // Time signatures: common, cut, 2/2, 2/4, 3/4, 4/4, 3/8, 6/8, custom
    {16474, K::kGlyphs, U"\uE08A", nullptr},
    {16475, K::kGlyphs, U"\uE08B", nullptr},
    {16476, K::kGlyphs, U"\uE082\uE09F\uE082", nullptr},  // digits over timeSigFractionalSlash
    {16477, K::kGlyphs, U"\uE082\uE09F\uE084", nullptr},
    {16478, K::kGlyphs, U"\uE083\uE09F\uE084", nullptr},
    {16479, K::kGlyphs, U"\uE084\uE09F\uE084", nullptr},
    {16480, K::kGlyphs, U"\uE083\uE09F\uE088", nullptr},
    {16481, K::kGlyphs, U"\uE086\uE09F\uE088", nullptr},
    {16497, K::kText, nullptr, "n/d"},
    // Key signatures: sharps and flats
    {16482, K::kGlyphs, U"\uE261", nullptr},
    {16483, K::kGlyphs, U"\uE262", nullptr},
    {16484, K::kGlyphs, U"\uE262\uE262", nullptr},
    {16485, K::kGlyphs, U"\uE262\uE262\uE262", nullptr},
    {16486, K::kGlyphs, U"\uE262\uE262\uE262\uE262", nullptr},
    {16487, K::kGlyphs, U"\uE262\uE262\uE262\uE262\uE262", nullptr},
    {16488, K::kGlyphs, U"\uE262\uE262\uE262\uE262\uE262\uE262", nullptr},
    {16489, K::kGlyphs, U"\uE262\uE262\uE262\uE262\uE262\uE262\uE262", nullptr},
    {16490, K::kGlyphs, U"\uE260", nullptr},
    {16491, K::kGlyphs, U"\uE260\uE260", nullptr},
    {16492, K::kGlyphs, U"\uE260\uE260\uE260", nullptr},
    {16493, K::kGlyphs, U"\uE260\uE260\uE260\uE260", nullptr},
    {16494, K::kGlyphs, U"\uE260\uE260\uE260\uE260\uE260", nullptr},
    {16495, K::kGlyphs, U"\uE260\uE260\uE260\uE260\uE260\uE260", nullptr},
    {16496, K::kGlyphs, U"\uE260\uE260\uE260\uE260\uE260\uE260\uE260", nullptr},
    // Rhythmic groups: tuplet digits
    {16498, K::kGlyphs, U"\uE882", nullptr},
    {16499, K::kGlyphs, U"\uE883", nullptr},
    {16500, K::kGlyphs, U"\uE884", nullptr},
    {16501, K::kGlyphs, U"\uE885", nullptr},
    {16502, K::kGlyphs, U"\uE886", nullptr},
    {16561, K::kGlyphs, U"\uE887", nullptr},
    {16503, K::kText, nullptr, "n:m"},
    // Dynamics
    {16504, K::kGlyphs, U"\uE53E", nullptr},  // dynamicCrescendoHairpin
    {16505, K::kGlyphs, U"\uE53F", nullptr},  // dynamicDiminuendoHairpin
    {16506, K::kText, nullptr, "cresc."},
    {16507, K::kText, nullptr, "decresc."},
    {16554, K::kGlyphs, U"\uE529", nullptr},  // dynamicPPPP
    {16508, K::kGlyphs, U"\uE52A", nullptr},  // dynamicPPP
    {16509, K::kGlyphs, U"\uE52B", nullptr},  // dynamicPP
    {16510, K::kGlyphs, U"\uE520", nullptr},  // dynamicPiano
    {16511, K::kGlyphs, U"\uE52C", nullptr},  // dynamicMP
    {16558, K::kGlyphs, U"\uE534", nullptr},  // dynamicFortePiano
    {16512, K::kGlyphs, U"\uE52D", nullptr},  // dynamicMF
    {16513, K::kGlyphs, U"\uE522", nullptr},  // dynamicForte
    {16514, K::kGlyphs, U"\uE52F", nullptr},  // dynamicFF
    {16515, K::kGlyphs, U"\uE530", nullptr},  // dynamicFFF
    {16555, K::kGlyphs, U"\uE531", nullptr},  // dynamicFFFF
    {16516, K::kGlyphs, U"\uE539", nullptr},  // dynamicSforzato
    {16517, K::kGlyphs, U"\uE536", nullptr},  // dynamicSforzando1
    // Tempo
    {16518, K::kText, nullptr, "Lento"},
    {16519, K::kText, nullptr, "Largo"},
    {16520, K::kText, nullptr, "Adagio"},
    {16521, K::kText, nullptr, "Andante"},
    {16522, K::kText, nullptr, "Allegro"},
    {16523, K::kText, nullptr, "Allegretto"},
    {16524, K::kText, nullptr, "Presto"},
    {16525, K::kText, nullptr, "Prestissimo"},
    {16526, K::kText, nullptr, "rit."},
    {16527, K::kText, nullptr, "accel."},
    {16552, K::kText, nullptr, "decel."},
    {16528, K::kGlyphs, U"\uECA5", " = 120"},  // metNoteQuarterUp
    // Text and tools
    {16529, K::kText, nullptr, "Abc"},
    {16530, K::kText, nullptr, "La-"},
    {16531, K::kText, nullptr, "C7"},
    {kCmdEditShape, K::kStrokes, nullptr, nullptr},
    {16536, K::kText, nullptr, "[1]"},
    {16537, K::kText, nullptr, "[2]"},
    {16538, K::kText, nullptr, "[3]"},
    {16539, K::kText, nullptr, "[4]"},
    {16540, K::kText, nullptr, "[5]"},
    {16541, K::kText, nullptr, "[6]"},
    {16542, K::kText, nullptr, "[7]"},
    {16543, K::kText, nullptr, "[8]"},
    {16544, K::kText, nullptr, "9"},
    {16545, K::kText, nullptr, "10"},
    {16562, K::kText, nullptr, "[A]"},
    {16563, K::kText, nullptr, "[B]"},
    {16564, K::kText, nullptr, "[C]"},
    {16565, K::kText, nullptr, "[D]"},
    {16566, K::kText, nullptr, "[E]"},
    {16567, K::kText, nullptr, "[F]"},
    {16568, K::kText, nullptr, "[G]"},
    {16569, K::kText, nullptr, "[H]"},
    {16570, K::kText, nullptr, "[I]"},
    {16571, K::kText, nullptr, "[J]"},
    {16532, K::kGlyphs, U"\uE650", nullptr},  // keyboardPedalPed
    {16533, K::kGlyphs, U"\uE655", nullptr},  // keyboardPedalUp
    {16534, K::kStrokes, nullptr, nullptr},   // pedal line
    {16535, K::kStrokes, nullptr, nullptr},   // pedal line with a change
    {16549, K::kGlyphs, U"\uE610", nullptr},  // stringsDownBow
    {16550, K::kGlyphs, U"\uE612", nullptr},  // stringsUpBow
    {16551, K::kGlyphs, U"\uE4CE", nullptr},  // breathMarkComma
    {16572, K::kNone, nullptr, nullptr},
};

// A 20 by 20 picture leaves a box of 18 by 18 to draw in.
constexpr double kMargin = 1.0;  // pixels kept free around a picture

// Converts one code point at a time up to the terminating zero. A null pointer gives an empty
// string, which DrawFitted then skips.
QString FromGlyphs(const char32_t* g) {
  QString s;
  for (; g && *g; ++g) s += QString::fromUcs4(g, 1);
  return s;
}

// Draws text centred in the box, as large as fits but with its em no larger than maxEm
// pixels (music glyphs keep their proportion to the staff: an em is four staff spaces).
void DrawFitted(QPainter& p, const QFont& base, const QString& text, const QRectF& box, double maxEm = 1e9) {
  if (text.isEmpty()) return;
  QFont f = base;
  // The text is measured at a fixed 100 pixels and the result scaled, so one measurement is enough
  // for any box size.
  f.setPixelSize(100);
  QFontMetricsF m(f);
  QRectF ink = m.tightBoundingRect(text);
  // Text without ink, such as a blank, or a glyph with no outline, would lead to a division by
  // zero in the scale.
  if (ink.width() <= 0 || ink.height() <= 0) return;
  // The tightest of the three limits wins. Ink of 50 by 100 in a box of 18 by 18 with maxEm 18
  // gives 0.36 by width, 0.18 by height and 18 / 100 = 0.18 by em, so the scale is 0.18.
  const double scale = std::min({box.width() / ink.width(), box.height() / ink.height(), maxEm / f.pixelSize()});
  p.save();
  // The transformations apply to the outline in reverse order: the centre of the ink moves to the
  // origin, is scaled there, and then lands on the centre of the box. Centring the ink and not the
  // text line matters for music glyphs, whose ink can lie far from the baseline.
  p.translate(box.center());
  p.scale(scale, scale);
  p.translate(-ink.center());
  QPainterPath path;
  // The text is filled as an outline, so it scales smoothly and does not depend on the painter's
  // pen or font.
  path.addText(0, 0, f, text);
  p.fillPath(path, Qt::black);
  p.restore();
}

// Draws the pictures that are made of lines. Most coordinates are fractions of the box, so a
// picture keeps its shape at other sizes, while the offsets of one pixel keep edge lines inside
// the box. The label is used only by the start of an ending.
void DrawStrokes(QPainter& p, int id, const QRectF& b, const char* label) {
  // The line is a tenth of the box height but at least one pixel: 1.8 for a height of 18, and 1
  // for a height of 8.
  QPen pen(Qt::black, std::max(1.0, b.height() / 10));
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const double l = b.left(), r = b.right(), t = b.top(), bt = b.bottom(), w = b.width(), h = b.height();
  // A stem runs from a quarter of the height down to the bottom. The beam cases draw their beam at
  // that same quarter, so stem and beam meet; a change to one needs the other.
  auto stem = [&](double x) { p.drawLine(QPointF(x, t + h * 0.25), QPointF(x, bt)); };
  switch (id) {
    case kToolRightBeam:  // a beam starting at this note, going right
      stem(l + w * 0.3);
      p.drawLine(QPointF(l + w * 0.3, t + h * 0.25), QPointF(r, t + h * 0.25));
      break;
    case kToolMiddleBeam:
      stem(l + w * 0.5);
      p.drawLine(QPointF(l, t + h * 0.25), QPointF(r, t + h * 0.25));
      break;
    case kToolLeftBeam:
      stem(l + w * 0.7);
      p.drawLine(QPointF(l, t + h * 0.25), QPointF(l + w * 0.7, t + h * 0.25));
      break;
    case kToolTie:
    case kToolMultipleTie:
    case 16436: {  // tie and legato: an arc
      const int arcs = id == kToolMultipleTie ? 2 : 1;
      for (int i = 0; i < arcs; ++i) {
        QRectF arc(l, t + h * (0.3 + 0.3 * i), w, h * 0.5);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Starting at 200 and spanning 140 degrees covers the lower part of the ellipse up to 340
        // degrees, so the arc sags in the middle. The second arc of the multiple tie sits 0.3 of
        // the height lower.
        p.drawArc(arc, 16 * 200, 16 * 140);
      }
      break;
    }
    case 16557:  // glissando: a slanted line
      p.drawLine(QPointF(l, bt), QPointF(r, t));
      break;
    case 16468:  // the start of an ending, with its number
      p.drawLine(QPointF(l + 1, bt), QPointF(l + 1, t + 1));
      p.drawLine(QPointF(l + 1, t + 1), QPointF(r, t + 1));
      p.setFont(QFont(QString::fromUtf8("Liberation Sans")));
      // No em limit is passed, so the number fills its part of the box under the bracket.
      DrawFitted(p, p.font(), QString::fromUtf8(label), QRectF(l + w * 0.25, t + h * 0.3, w * 0.6, h * 0.5));
      break;
    case 16469:  // the end of an ending
      p.drawLine(QPointF(l, t + 1), QPointF(r - 1, t + 1));
      p.drawLine(QPointF(r - 1, t + 1), QPointF(r - 1, bt));
      break;
    case 16534:  // a pedal line
      p.drawLine(QPointF(l + 1, t + h * 0.3), QPointF(l + 1, bt - 1));
      p.drawLine(QPointF(l + 1, bt - 1), QPointF(r - 1, bt - 1));
      p.drawLine(QPointF(r - 1, bt - 1), QPointF(r - 1, t + h * 0.3));
      break;
    case 16535:  // a pedal line with a change in it
      p.drawLine(QPointF(l + 1, t + h * 0.3), QPointF(l + 1, bt - 1));
      p.drawLine(QPointF(l + 1, bt - 1), QPointF(l + w * 0.4, bt - 1));
      p.drawLine(QPointF(l + w * 0.4, bt - 1), QPointF(l + w * 0.5, t + h * 0.4));
      p.drawLine(QPointF(l + w * 0.5, t + h * 0.4), QPointF(l + w * 0.6, bt - 1));
      p.drawLine(QPointF(l + w * 0.6, bt - 1), QPointF(r - 1, bt - 1));
      break;
    case kCmdEditShape: {  // a curve with its handles
      QPainterPath curve(QPointF(l, bt - 1));
      // Both control points lie on the top edge, but such a curve rises only three quarters of the
      // way to them, so the curve stays clear of the handles drawn there.
      curve.cubicTo(QPointF(l + w * 0.3, t), QPointF(l + w * 0.7, t), QPointF(r, bt - 1));
      p.drawPath(curve);
      p.setBrush(Qt::black);
      // A handle is a sixth of the height, at least 2 pixels: 3 for a height of 18. Each is
      // centred sideways on its control point and hangs from the top edge.
      const double s = std::max(2.0, h / 6);
      p.drawRect(QRectF(l + w * 0.3 - s / 2, t, s, s));
      p.drawRect(QRectF(l + w * 0.7 - s / 2, t, s, s));
      break;
    }
    // A stroke entry without a case here gives an empty picture, with no error.
    default:
      break;
  }
}

}  // namespace

// A linear search in which the first entry with the id wins. The result points into the constant
// table, so it stays valid and is not to be freed; an id that is not listed gives null.
const ToolPicture* FindToolPicture(int id) {
  for (const ToolPicture& p : kPictures)
    if (p.id == id) return &p;
  return nullptr;
}

// Returns a null image for an unlisted id or an empty size, but a fully transparent image of the
// asked size for an entry of kind kNone. Callers can thus tell a tool without a table entry from
// one whose picture is blank.
QImage RenderToolPicture(int id, QSize size) {
  const ToolPicture* pic = FindToolPicture(id);
  if (!pic || size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn over it.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(kMargin, kMargin, size.width() - 2 * kMargin, size.height() - 2 * kMargin);
  QFont music(QString::fromStdString(g_strMusicFace));
  QFont text(QString::fromUtf8("Liberation Serif"));
  text.setItalic(true);
  text.setBold(true);
  switch (pic->kind) {
    case K::kGlyphs: {
      QString glyphs = FromGlyphs(pic->glyphs);
      if (pic->text) {
        // The glyphs take the left part, the words the rest.
        QRectF left(box.left(), box.top(), box.width() * 0.4, box.height());
        // In a box 18 wide the glyphs get 7.2 and the words 10.8. For "To" the two parts are
        // swapped: the word then stands in front in the narrow part, and the sign follows in the
        // wide one.
        QRectF right(left.right(), box.top(), box.width() - left.width(), box.height());
        if (QString::fromUtf8(pic->text) == "To") std::swap(left, right);
        DrawFitted(p, music, glyphs, left, box.height());
        DrawFitted(p, text, QString::fromUtf8(pic->text), right);
      } else {
        // The em limit is the box height, so a single sharp keeps its natural size against the
        // staff and is not blown up to fill the box. A row of seven sharps is held by the box
        // width instead and comes out smaller.
        DrawFitted(p, music, glyphs, box, box.height());
      }
      break;
    }
    case K::kText:
      // Words have no em limit, so a short one such as "C7" grows until it meets the box, while
      // "Prestissimo" is held small by its width.
      DrawFitted(p, text, QString::fromUtf8(pic->text), box);
      break;
    case K::kStrokes:
      DrawStrokes(p, id, box, pic->text);
      break;
    case K::kNone:
      break;
  }
  return image;
}

// ---- tool cursors ------------------------------------------------------------------------

bool DecodeToolCursor(int id, ToolCursorParts* parts) {
  using P = ToolCursorParts;
  // The offset that each mode adds to a tool id. Insert adds nothing, so a plain tool id is also a
  // valid cursor id.
  constexpr struct {
    int offset;
    P::Mode mode;
  } kModes[] = {{0, P::kInsert}, {kCursorChangeOffset, P::kChange}, {kCursorDeleteOffset, P::kDeleteGroup}};
  // The offset that each beam direction adds, on top of the mode and the stem offset.
  constexpr struct {
    int offset;
    P::Beam beam;
  } kBeams[] = {{0, P::kNoBeam},
                {kCursorRightBeamOffset, P::kRightBeam},
                {kCursorMiddleBeamOffset, P::kMiddleBeam},
                {kCursorLeftBeamOffset, P::kLeftBeam}};
  // Tries all 3 x 2 x 4 = 24 combinations, subtracting their offsets from the id until a valid
  // tool is left. The first match wins, and plain insert without turned stem or beam is tried
  // first, so an id that is itself a tool with a picture decodes to just that tool. New offsets
  // must be chosen so that no earlier combination also lands on a valid tool.
  for (const auto& m : kModes)
    for (bool flipped : {false, true})
      for (const auto& b : kBeams) {
        const int tool = id - m.offset - (flipped ? kCursorFlippedOffset : 0) - b.offset;
        // Requiring a picture means that a decoded cursor can be painted at any size that is not
        // empty.
        if (!IsToolId(tool) || !FindToolPicture(tool)) continue;
        // Only the notes from the half to the 128th can have their stem turned. The comparison
        // relies on these ids following one another in order of length.
        if (flipped && (tool < kToolHalf || tool > kToolNote128)) continue;
        // Beams are accepted only from the eighth note on, since longer notes carry none.
        if (b.beam != P::kNoBeam && (tool < kToolEighth || tool > kToolNote128)) continue;
        // A null pointer is allowed and turns the call into a plain test of the id. When nothing
        // matches, the caller's parts are left untouched.
        if (parts) *parts = {tool, m.mode, flipped, b.beam};
        return true;
      }
  return false;
}

// Builds a cursor in layers: the tool's picture, turned if the stem is, then the beam, then the
// mark of the mode. An id that does not decode gives a null image.
QImage RenderToolCursor(int id, QSize size) {
  ToolCursorParts parts;
  if (!DecodeToolCursor(id, &parts)) return {};
  QImage image = RenderToolPicture(parts.tool, size);
  // An empty size leads here; a painter cannot be opened on a null image.
  if (image.isNull()) return image;
  // A stem turned the other way: the note upside down.
  if (parts.flipped) image = image.mirrored(false, true);
  // The painter is opened only after the turning, which replaces the image. The marks are thus
  // drawn upright and stay in their corner for a turned note too.
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = size.width(), h = size.height();
  if (parts.beam != ToolCursorParts::kNoBeam) {
    // A beam stroke at the stem's end, toward the notes it joins: right, both sides, left.
    const qreal y = parts.flipped ? h * 0.82 : h * 0.14;
    // At 32 by 32 the beam is 32 / 12, about 2.7 pixels thick, and starts at 4.5 from the top, or
    // at 26.2 for a turned note, whose stem ends at the bottom. The minimum of 2 keeps it visible
    // in small cursors.
    const qreal thick = std::max<qreal>(2, h / 12);
    // At a width of 32 a right beam runs from 16 to 29.4, a left beam from 2.6 to 16, and a middle
    // beam over both halves from 2.6 to 29.4.
    const qreal left = parts.beam == ToolCursorParts::kRightBeam ? w * 0.5 : w * 0.08;
    const qreal right = parts.beam == ToolCursorParts::kLeftBeam ? w * 0.5 : w * 0.92;
    p.fillRect(QRectF(left, y, right - left, thick), Qt::black);
  }
  // Insert gets no mark. Change and delete can share one corner because an id decodes to a single
  // mode.
  if (parts.mode == ToolCursorParts::kChange) {
    // A pen in the bottom-right corner: the symbol is changed, not added.
    QPen pen(QColor(0, 90, 200), std::max<qreal>(1.5, w / 14));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(w * 0.62, h * 0.96), QPointF(w * 0.96, h * 0.62));
    p.drawLine(QPointF(w * 0.62, h * 0.96), QPointF(w * 0.70, h * 0.88));
  } else if (parts.mode == ToolCursorParts::kDeleteGroup) {
    // A red cross in the bottom-right corner: the symbol is taken away.
    QPen pen(QColor(210, 0, 0), std::max<qreal>(1.5, w / 12));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The two diagonals span the same square, from 0.66 to 0.96 of each side, so they cross at its
    // centre. The round caps reach past these points by half the pen width, and the margin of 0.04
    // leaves some room for them.
    p.drawLine(QPointF(w * 0.66, h * 0.66), QPointF(w * 0.96, h * 0.96));
    p.drawLine(QPointF(w * 0.96, h * 0.66), QPointF(w * 0.66, h * 0.96));
  }
  return image;
}

}  // namespace vuvoze
