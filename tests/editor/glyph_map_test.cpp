// The glyph table against the music font: every glyph the lookup tables name exists in
// Bravura, every SMuFL name of the table is the glyph at its code point (its outline's box is
// the box the font's metadata gives under that name), and fitting keeps a glyph in its box.

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainterPath>
#include <QRawFont>
#include <QSizeF>
#include <algorithm>
#include <set>

#include "music_font.h"
#include "notation/symbol_tables.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/music_glyphs.h"

namespace vuvoze::test {
namespace {

// One em of Bravura is 1,000 font units and four staff spaces; at a pixel size of 1,000 an
// outline is in font units, 250 to the staff space.
constexpr double kUnitsPerSpace = 250;
constexpr double kBoxTolerance = 0.01;  // staff spaces

class GlyphMap : public ::testing::Test {
 protected:
  void SetUp() override {
    font = QRawFont(MusicFontFile(), 1000);
    ASSERT_TRUE(font.isValid()) << "the music font is fetched by scripts/setup: " << MusicFontFile().toStdString();
  }
  QRawFont font;
};

TEST_F(GlyphMap, EveryGlyphOfTheLookupTablesIsInTheFont) {
  std::set<int> glyphs;
  const SymbolLookupTable* tables[] = {&ClefGlyphLookup,
                                       &ClefToolLookup,
                                       &NoteGlyphLookup,
                                       &GraceGlyphLookup,
                                       &RestGlyphLookup,
                                       &AccidentalGlyphLookup,
                                       &SmallAccidentalGlyphLookup,
                                       &TrillGlyphLookup};
  for (const SymbolLookupTable* t : tables)
    for (int16_t g : t->columns[0]) glyphs.insert(g);
  for (int16_t g : NoteGlyphLookup.columns[1]) glyphs.insert(g);
  for (int16_t g : GraceGlyphLookup.columns[1]) glyphs.insert(g);
  for (int16_t g : NoteToolLookup.columns[1]) glyphs.insert(g);
  glyphs.erase(-1);               // no flag
  EXPECT_EQ(glyphs.size(), 54u);  // clefs, heads, flags, rests, accidentals, trills
  for (int number : glyphs) {
    const MusicGlyph* glyph = FindMusicGlyph(number);
    ASSERT_NE(glyph, nullptr) << number;
    ASSERT_NE(glyph->codePoint, 0u) << number << " is drawn from text";
    EXPECT_TRUE(font.supportsCharacter(glyph->codePoint)) << number << " " << glyph->smuflName;
  }
}

TEST_F(GlyphMap, EachNameIsTheGlyphAtItsCodePoint) {
  QFile file(MusicFontMetadataFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject boxes = QJsonDocument::fromJson(file.readAll()).object().value("glyphBBoxes").toObject();
  ASSERT_FALSE(boxes.isEmpty());
  int checked = 0;
  for (int number = 0; number < kMusicGlyphCount; ++number) {
    const MusicGlyph& glyph = g_SymbolGlyphs[number];
    if (!glyph.codePoint) continue;
    SCOPED_TRACE(testing::Message() << number << " " << glyph.smuflName);
    ASSERT_TRUE(boxes.contains(glyph.smuflName));
    const QJsonObject box = boxes.value(glyph.smuflName).toObject();
    const QJsonArray sw = box.value("bBoxSW").toArray(), ne = box.value("bBoxNE").toArray();
    QList<quint32> index = font.glyphIndexesForString(QString::fromUcs4(&glyph.codePoint, 1));
    ASSERT_EQ(index.size(), 1);
    ASSERT_NE(index[0], 0u);
    // Outlines run downwards; the metadata's boxes upwards.
    const QRectF ink = font.pathForGlyph(index[0]).boundingRect();
    EXPECT_NEAR(ink.left() / kUnitsPerSpace, sw[0].toDouble(), kBoxTolerance);
    EXPECT_NEAR(-ink.bottom() / kUnitsPerSpace, sw[1].toDouble(), kBoxTolerance);
    EXPECT_NEAR(ink.right() / kUnitsPerSpace, ne[0].toDouble(), kBoxTolerance);
    EXPECT_NEAR(-ink.top() / kUnitsPerSpace, ne[1].toDouble(), kBoxTolerance);
    ++checked;
  }
  EXPECT_EQ(checked, kMusicGlyphCount - 20);  // all but the twenty rehearsal marks
}

// The design glyphs that no lookup table names are matched to SMuFL by the shape of their
// design box alone, so the shape is what must hold: each glyph's box has its design box's
// proportions, and within the dynamics the heights rise from the "p" letters to the "f" ones
// as the design's do. A neighbour taken by mistake (pp for ppp, mp for mf) breaks one of them.
TEST_F(GlyphMap, GlyphsChosenByTheirBoxesKeepTheBoxesShape) {
  QFile file(MusicFontMetadataFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject boxes = QJsonDocument::fromJson(file.readAll()).object().value("glyphBBoxes").toObject();
  auto size = [&](int number) {
    const QJsonObject box = boxes.value(g_SymbolGlyphs[number].smuflName).toObject();
    const QJsonArray sw = box.value("bBoxSW").toArray(), ne = box.value("bBoxNE").toArray();
    return QSizeF(ne[0].toDouble() - sw[0].toDouble(), ne[1].toDouble() - sw[1].toDouble());
  };
  auto near = [](double a, double b) { return std::max(a / b, b / a) <= 1.18; };
  constexpr int kPiano = 61;  // the dynamics' reference: "p"
  for (int number : {30, 59, 60, 61, 62, 63, 64, 65, 66}) {
    SCOPED_TRACE(testing::Message() << number << " " << g_SymbolGlyphs[number].smuflName);
    ASSERT_TRUE(boxes.contains(g_SymbolGlyphs[number].smuflName));
    const SymbolExtent design = *FindSymbolExtent(number);
    const QSizeF box = size(number);
    EXPECT_TRUE(near(box.width() / box.height(), double(design.width) / design.height));
    if (number == 30) continue;
    const double designHeight = double(design.height) / FindSymbolExtent(kPiano)->height;
    EXPECT_TRUE(near(box.height() / size(kPiano).height(), designHeight));
  }
  // SMuFL's open square was the stand-in for glyphs without a role; no glyph draws it now.
  for (const MusicGlyph& glyph : g_SymbolGlyphs) EXPECT_NE(glyph.codePoint, 0xE0B8u) << glyph.smuflName;
}

TEST_F(GlyphMap, TextStandInsAreInTheirFace) {
  QFont face(kFallbackTextFace);
  face.setBold(true);
  QRawFont text = QRawFont::fromFont(face);
  ASSERT_TRUE(text.isValid());
  int standIns = 0;
  for (const MusicGlyph& glyph : g_SymbolGlyphs) {
    if (glyph.codePoint) continue;
    ++standIns;
    for (const char* c = glyph.fallbackText; *c; ++c) EXPECT_TRUE(text.supportsCharacter(QChar(*c))) << *c;
  }
  EXPECT_EQ(standIns, 20);
  EXPECT_EQ(FindMusicGlyph(kMusicGlyphCount), nullptr);
  EXPECT_EQ(FindMusicGlyph(-1), nullptr);
}

// Wherever the fitted glyph is drawn, its ink lies in the box, centred, and fills it on the
// side that limits it (or on both sides when stretched).
TEST(GlyphFit, InkIsCentredInTheBoxAndScaledOnlyWhereItMustBe) {
  struct Case {
    GlyphBox ink;
    int boxWidth, boxHeight;
    GlyphFit fit;
    double scaleX, scaleY;
  };
  const Case cases[] = {
      {{0, -10, 10, 10, 12}, 20, 20, kGlyphScaleDown, 1, 1},      // smaller: centred only
      {{2, -30, 40, 10, 44}, 20, 20, kGlyphScaleDown, 0.5, 0.5},  // wider: scaled to the width
      {{0, -5, 10, 40, 10}, 20, 20, kGlyphScaleDown, 0.5, 0.5},   // taller: to the height
      {{-3, 1, 10, 20, 10}, 30, 10, kGlyphStretch, 3, 0.5},       // stretched both ways
      {{0, -10, 10, 10, 10}, 0, 0, kGlyphScaleDown, 1, 1},        // no box: nothing to divide by
  };
  for (const Case& c : cases) {
    const GlyphMetrics m = FitGlyphToBox(c.ink, c.boxWidth, c.boxHeight, c.fit);
    EXPECT_EQ(m.blackBoxX, c.boxWidth);
    EXPECT_EQ(m.blackBoxY, c.boxHeight);
    EXPECT_DOUBLE_EQ(m.scaleX, c.scaleX);
    EXPECT_DOUBLE_EQ(m.scaleY, c.scaleY);
    // With the box's top-left corner at (0, 0) the origin lies at (-originX, originY).
    const double inkLeft = -m.originX + m.scaleX * c.ink.left, inkTop = m.originY + m.scaleY * c.ink.top;
    EXPECT_NEAR(inkLeft, (c.boxWidth - m.scaleX * c.ink.width) / 2, 0.5);
    EXPECT_NEAR(inkTop, (c.boxHeight - m.scaleY * c.ink.height) / 2, 0.5);
    EXPECT_EQ(m.cellIncX, int(m.scaleX * c.ink.advance + 0.5));
  }
}

}  // namespace
}  // namespace vuvoze::test
