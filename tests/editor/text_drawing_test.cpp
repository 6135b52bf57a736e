// Fonts of texts and styles, text records measured and drawn, the text styles deleted and
// applied, and lyrics: their verse count, one syllable drawn for the follow display, and the
// syllable formats laid out along a staff.

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <cstring>

#include "draw_fixture.h"
#include "editor/lyric_verses.h"
#include "editor/text_fonts.h"
#include "editor/text_layout.h"
#include "platform/gfx/font_faces.h"
#include "scorecontext/lyric_text.h"
#include "store/chord_cursors.h"
#include "store/text_pool.h"

namespace vuvoze::test {
namespace {

// The face is matched without regard to case, and a face that has no replacement, such as DejaVu
// Sans, passes through unchanged.
TEST(Fonts, WindowsFacesOfScoreFilesAreTheirLiberationFamilies) {
  const std::pair<const char*, const char*> cases[] = {
      {"Times New Roman", "Liberation Serif"}, {"times new roman", "Liberation Serif"}, {"Arial", "Liberation Sans"},
      {"Courier New", "Liberation Mono"},      {"DejaVu Sans", "DejaVu Sans"},
  };
  for (const auto& [face, family] : cases) EXPECT_EQ(MapFontFace(face).toStdString(), family);
  // And they are installed: the font that is made is that family.
  for (const char* face : {"Times New Roman", "Arial", "Courier New"}) {
    // QFontInfo reports the font Qt really resolved, not the one asked for, so this fails on a
    // machine where the Liberation families are missing.
    const QFont font = MakeFont(MakeLogFont(face, -20, 400, false));
    EXPECT_EQ(QFontInfo(font).family(), MapFontFace(face)) << face;
  }
}

TEST(Fonts, AFaceThatIsNotInstalledFallsBackToOneThatHasTheCharacters) {
  const QFont font = MakeFont(MakeLogFont("No Such Face 12345", -20, 700, true));
  const QString used = QFontInfo(font).family();
  EXPECT_TRUE(QFontDatabase::families().contains(used)) << used.toStdString();
  // A raw font is one physical font. Asking it for the characters leaves out the substitution Qt
  // does while drawing text, which would hide a fallback that lacks them.
  const QRawFont raw = QRawFont::fromFont(font);
  ASSERT_TRUE(raw.isValid());
  for (char32_t c : {U'A', U'g', U'1', U'\u00e9'}) EXPECT_TRUE(raw.supportsCharacter(c)) << uint32_t(c);
}

TEST(Fonts, LogFontHeightsAndWidthsBecomePixels) {
  QFont em = MakeFont(MakeLogFont("Times New Roman", -30, 0, false));
  EXPECT_EQ(em.pixelSize(), 30);  // a negative height is the em
  QFontMetrics cell(MakeFont(MakeLogFont("Times New Roman", 40, 0, false)));
  // Ascent and descent are each rounded to whole pixels, so their sum may miss the cell height by
  // one.
  EXPECT_NEAR(cell.ascent() + cell.descent(), 40, 1);  // a positive one the cell
  LogFont wide = MakeLogFont("Arial", -30, 0, false);
  const int natural = QFontMetrics(MakeFont(wide)).horizontalAdvance("Allegro");
  // Twice the average character width should stretch the text to about double. The check asks only
  // for more than one and a half times the natural advance, as the exact result depends on the
  // font.
  wide.m_nWidth = QFontMetrics(MakeFont(wide)).averageCharWidth() * 2;
  EXPECT_GT(QFontMetrics(MakeFont(wide)).horizontalAdvance("Allegro"), natural * 3 / 2);
  // The stored bytes round-trip.
  uint8_t bytes[kLogFontBytes] = {};
  // Height, weight, slant and face must all survive the fixed-size byte form, including the sign
  // of the height, which decides between em and cell.
  WriteLogFont(MakeLogFont("Arial", -21, 700, true), bytes);
  const LogFont back = ReadLogFont(bytes);
  EXPECT_EQ(back.m_nHeight, -21);
  EXPECT_EQ(back.m_nWeight, 700);
  EXPECT_EQ(back.m_bItalic, 1);
  EXPECT_EQ(LogFontFace(back).toStdString(), "Arial");
}

// Each test starts with a single staff, whose records are in row 1. The Engraver returns the byte
// offset of a record in that row, and the tests hand these offsets to the cursors and layout
// calls.
class TextDrawing : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    MakeStaves(1);
  }
  // Gives a pointer straight into the row's records. The tests fetch it anew for each use instead
  // of keeping it across calls that change the store.
  SymbolRecord* TextRecord(int at) { return reinterpret_cast<SymbolRecord*>(score.At(1, at)); }
};

TEST_F(TextDrawing, StyleFontsScaleWithThePageResolutionAndTheZoom) {
  const TextStyle* style = score.context->m_TextStyles.Get(kStyleDefault);
  ASSERT_NE(style, nullptr);
  ASSERT_TRUE(score.Enter(1, 0, 0, 0));
  // The default style's height of -16 is meant for 96 units to the inch and the page has 300, so
  // the font becomes -16 * 300 / 96 = -50 before any zoom.
  EXPECT_EQ(ScaleFont(*style, *score.context, 1, nullptr).m_nHeight, -16 * 300 / 96);
  const CZoomRatio half(1, 2);
  EXPECT_EQ(ScaleFont(*style, *score.context, 1, &half).m_nHeight, half.Scale(-16 * 300 / 96));
  const CZoomRatio tiny(1, 1000);
  // At 1 : 1000 the height of -50 would round to 0. It stops at -1, which keeps the sign and with
  // it the meaning of an em height.
  EXPECT_EQ(ScaleFont(*style, *score.context, 1, &tiny).m_nHeight, -1) << "a height of 0 would be the default size";
}

TEST_F(TextDrawing, ATextIsMeasuredFromItsBaselineAndGrowsUpwardsWhenAsked) {
  Engraver e = Staff(0);
  const int at = e.Text(100, -40, "Allegro", kStyleDefault);
  ASSERT_GE(at, 0);
  SetRecU16(score.At(1, at), kTextLayoutOffset, kTextFitToFont);
  // Copied by value, because measuring rewrites the record's bounds in place.
  const Rect16 before = TextRecord(at)->m_rcBounds;
  ASSERT_EQ(MeasureTextObject(*score.context, 1, at), at);
  const LogFont lf = ScaleFont(*score.context->m_TextStyles.Get(kStyleDefault), *score.context, 1, nullptr);
  const QFontMetrics metrics(MakeFont(lf));
  const Rect16 r = TextRecord(at)->m_rcBounds;
  EXPECT_EQ(r.top, before.top - metrics.ascent()) << "the old top was the baseline";
  // The width includes one blank after the text, and both width and height are one pixel larger
  // than the metrics say.
  EXPECT_EQ(r.right - r.left, metrics.horizontalAdvance("Allegro ") + 1);
  EXPECT_EQ(r.bottom - r.top, metrics.height() + 1);
  // Measuring clears the layout request, so it takes effect once. The next part has to set a flag
  // again before it measures.
  EXPECT_EQ(RecU16(score.At(1, at), kTextLayoutOffset), 0);
  // Growing upwards keeps the bottom.
  SetRecU16(score.At(1, at), kTextLayoutOffset, kTextGrowUpwards);
  // Read before the second measuring, which must leave the bottom alone and move only the top.
  const int bottom = TextRecord(at)->m_rcBounds.bottom;
  MeasureTextObject(*score.context, 1, at);
  EXPECT_EQ(TextRecord(at)->m_rcBounds.bottom, bottom);
  EXPECT_EQ(bottom - TextRecord(at)->m_rcBounds.top, metrics.height() + 1);
  // A successful call returns the offset it was given; a negative offset gives -1 and touches
  // nothing.
  EXPECT_EQ(MeasureTextObject(*score.context, 1, -1), -1);
}

// What is at stake is that the search for a width ends at all: neither extreme can be met exactly,
// so without its bounds the loop would have nothing to stop it.
TEST_F(TextDrawing, WidthFittingIsBoundedAndKeepsAWidthOfAtLeastOne) {
  // A style that asks for width fitting (a blank as the eighth character of its name) with no
  // width of its own, and a record far narrower than its text: the width walks down and stops
  // at one pixel; a record far wider makes it walk up and stop at the bound.
  TextStyle style = *score.context->m_TextStyles.Get(kStyleDefault);
  style.m_strName = "Fitting  style";
  const int index = score.context->m_TextStyles.Add(style);
  Engraver e = Staff(0);
  for (int width : {1, 30000}) {
    SCOPED_TRACE(width);
    const int at = e.Text(100, -40, "Allegro moderato", index);
    ASSERT_GE(at, 0);
    // The record's width is forced by hand to play a text box that does not match its text. Edges
    // are 16-bit: a width of 30000 leaves 2767 for the left edge before the right one would
    // overflow.
    TextRecord(at)->m_rcBounds.right = int16_t(TextRecord(at)->m_rcBounds.left + width);
    SetRecU16(score.At(1, at), kTextLayoutOffset, kTextFitToFont);
    ASSERT_EQ(MeasureTextObject(*score.context, 1, at), at);
    // The fitted width is written to the font bytes of the style, not to the text record. Both
    // turns share the style, so the second one begins with the width that the first left there.
    const LogFont stored = ReadLogFont(score.context->m_TextStyles.Get(index)->m_aFont.data());
    EXPECT_GE(stored.m_nWidth, 1);
  }
}

// Five built-in styles, 0 to 4, come first, so the three added here get the indexes 5, 6 and 7,
// with one text using each.
TEST_F(TextDrawing, DeletingAStyleMovesTheLaterOnesDownAndBuiltInStylesStay) {
  for (int i = 0; i < 3; ++i) {
    TextStyle style = *score.context->m_TextStyles.Get(kStyleDefault);
    style.m_strName = "Extra " + std::to_string(i);
    score.context->m_TextStyles.Add(style);  // styles 5, 6, 7
  }
  Engraver e = Staff(0);
  const int a = e.Text(100, -40, "five", 5), b = e.Text(300, -40, "six", 6), c = e.Text(500, -40, "seven", 7);
  EXPECT_FALSE(DeleteTextStyle(*score.context, 2)) << "a built-in style";
  // There are eight styles, so 8 is the first index past the end.
  EXPECT_FALSE(DeleteTextStyle(*score.context, 8));
  ASSERT_TRUE(DeleteTextStyle(*score.context, 6));
  EXPECT_EQ(score.context->m_TextStyles.Count(), 7);
  ASSERT_TRUE(score.Enter(1, 0, 0, 0));
  // Text records hold a style index, so deleting has to rewrite them along with the list: below
  // the deleted style nothing changes, its own texts fall back to 0, and 7 becomes 6. Without that
  // the third text would point past the last style.
  EXPECT_EQ(CTextCursor(score.context.get(), 1, a).GetStyleIndex(false), 5);
  EXPECT_EQ(CTextCursor(score.context.get(), 1, b).GetStyleIndex(false), 0) << "the deleted style's texts";
  EXPECT_EQ(CTextCursor(score.context.get(), 1, c).GetStyleIndex(false), 6);
}

TEST_F(TextDrawing, AStyleGoesToTheTextsOfASelectedStaff) {
  Engraver e = Staff(0);
  const int text = e.Text(100, -40, "text", kStyleDefault);
  // The last argument only asks whether there is anything to apply the style to. With nothing
  // selected the answer is no.
  EXPECT_FALSE(ApplyTextStyle(*score.context, 3, true)) << "nothing selected";
  EngravedChord note;
  note.x = 300;
  note.notes = {131};
  e.Chord(note);
  // The flag is set by hand on the staff alone; the text record itself is not marked as selected.
  // That the text still gets the style shows that the staff's flag is enough.
  score.header->m_aRow[1].m_pStaff->m_bFlags |= kLevelSelected;  // the staff holds a selected note
  EXPECT_TRUE(ApplyTextStyle(*score.context, 3, true));
  EXPECT_EQ(CTextCursor(score.context.get(), 1, text).GetStyleIndex(false), 0) << "testing changes nothing";
  EXPECT_TRUE(ApplyTextStyle(*score.context, 3, false));
  ASSERT_TRUE(score.Enter(1, 0, 0, 0));
  EXPECT_EQ(CTextCursor(score.context.get(), 1, text).GetStyleIndex(false), 3);
}

TEST_F(TextDrawing, TheTextStyleCommandDoesNothingUntilItsDialogAnswersOk) {
  // No dialog is installed in this test, and the command answers false without one.
  EXPECT_FALSE(EditTextStyleOfSelection(*score.context));
}

// On OK the styles the user deleted go first (their texts take the default style, later
// styles move down), then the selected texts take the style chosen, an index of the list
// as it is after the deletions.
TEST_F(TextDrawing, TheTextStyleCommandDeletesTheDialogsStylesThenStylesTheSelection) {
  // Stands in for the dialog. It only reports indexes and leaves the style list alone, so the
  // deletions seen afterwards are the command's own work.
  struct Answer final : ITextStyleDialog {
    bool Run(CTextStyleLib& styles, const char*, int* style, std::vector<int>* deleted) override {
      // Noted while the dialog runs: the 8 expected below shows that nothing is deleted before the
      // user has answered.
      count = styles.Count();
      *style = 5;         // old style 6
      *deleted = {7, 5};  // highest first, as the dialog hands them back
      return true;
    }
    int count = 0;
  } answer;
  // Install hands back the dialog that was there before. It must be put back before this test
  // ends, since answer is a local object and the global would otherwise keep a pointer to it.
  ITextStyleDialog* previous = g_TextStyleDialog.Install(&answer);
  for (int i = 0; i < 3; ++i) {
    TextStyle style = *score.context->m_TextStyles.Get(kStyleDefault);
    style.m_strName = "Extra " + std::to_string(i);
    score.context->m_TextStyles.Add(style);  // styles 5, 6, 7
  }
  Engraver e = Staff(0);
  const int five = e.Text(100, -40, "five", 5), six = e.Text(300, -40, "six", 6), seven = e.Text(500, -40, "seven", 7);
  const int chosen = e.Text(700, -40, "chosen", kStyleDefault);
  ASSERT_TRUE(score.Enter(1, 0, 0, 0));
  // Selects just this one text through its flag bit, so the other three show what the deletions do
  // without the new style being applied to them.
  reinterpret_cast<SymbolRecord*>(score.context->GetStaffRecords(1) + chosen)->m_bFlags |= 0x01;
  EXPECT_TRUE(EditTextStyleOfSelection(*score.context));
  g_TextStyleDialog.Install(previous);
  EXPECT_EQ(answer.count, 8);
  EXPECT_EQ(score.context->m_TextStyles.Count(), 6);
  // Deleting 7 first leaves 5 and 6 where they were; deleting 5 then moves "Extra 1" from 6 to 5.
  // In the other order the old 7 would already have become 6 and index 7 would no longer exist.
  EXPECT_EQ(score.context->m_TextStyles.Get(5)->m_strName, "Extra 1");
  ASSERT_TRUE(score.Enter(1, 0, 0, 0));
  // The texts of the two deleted styles fall to 0. The text of old style 6 follows it to 5, and
  // the selected text gets that same style because the chosen index is read after the deletions.
  const std::pair<int, int> expected[] = {{five, 0}, {six, 5}, {seven, 0}, {chosen, 5}};
  for (const auto& [at, style] : expected)
    EXPECT_EQ(CTextCursor(score.context.get(), 1, at).GetStyleIndex(false), style) << at;
}

// ---- lyrics ---------------------------------------------------------------------------------------

class Lyrics : public TextDrawing {
 protected:
  // Chord columns at x = 100, 300, ... each with its lyric.
  std::vector<int> Columns(const std::vector<std::string>& lyrics) {
    // Returns the offset of each column's stem. An empty string leaves its column without any
    // lyric, which is not the same as a lyric that holds one empty verse.
    Engraver e = Staff(0);
    std::vector<int> stems;
    for (size_t i = 0; i < lyrics.size(); ++i) {
      EngravedChord c;
      c.x = 100 + 200 * int(i);
      c.notes = {131};
      stems.push_back(e.Chord(c));
      if (!lyrics[i].empty()) e.Lyric(lyrics[i]);
    }
    return stems;
  }
  // The chord column's own record lies 24 bytes before its stem, hence the subtraction. The text
  // is copied into a string, so a result can be compared after the store has changed, and a
  // missing lyric reads as "". The check is an EXPECT because gtest's ASSERT macros need a
  // function that returns void.
  std::string LyricOf(int stem) {
    EXPECT_TRUE(score.Enter(1, 0, 0, 0));
    const char* text = CVrteCursor(score.context.get(), 1, stem - 24).GetLyric();
    return text ? text : "";
  }
};

TEST_F(Lyrics, ASyllableOfAColumnWithoutVersesIsNotDrawnAndVersesWrapByTheirCount) {
  const std::vector<int> stems =
      Columns({Verses({{0x0D, "one"}, {0x0D, "two"}, {0x0D, "three"}}), Verses({{0x0D, ""}})});
  ASSERT_TRUE(score.Enter(1, 0, 0, 0));
  // The count comes from the column with the most verses; the second one, with its empty word end,
  // adds none.
  EXPECT_EQ(GetRowVerseCount(*score.context, 1), 3);
  const CZoomRatio half(1, 2);
  const CStaffGeometry g = Geometry(0, half);
  // Draws one syllable on an image of its own and returns whether the drawer reported it as drawn,
  // together with the picture, so the tests can check that the two agree.
  auto syllable = [&](int column, int verse) {
    bool drawn = false;
    const QImage image = Picture(half, [&](CScoreDrawer& d) {
      ASSERT_TRUE(score.Enter(1, 0, 0, 0));
      drawn = d.DrawLyricSyllable(1, column, verse, true, g, 0, 0);
    });
    return std::pair{drawn, image};
  };
  // The second column's lyric is one empty word end: no verses to wrap by, nothing drawn.
  const auto [emptyDrawn, emptyImage] = syllable(stems[1] - 24, 5);
  // Wrapping takes the verse number modulo the column's count, so a column with a count of 0 has
  // to be turned away before that step.
  EXPECT_FALSE(emptyDrawn);
  EXPECT_EQ(InkCount(emptyImage), 0);
  // Verse 5 of a column of three verses is verse 2.
  const auto [wrapped, wrappedImage] = syllable(stems[0] - 24, 5);
  const auto [third, thirdImage] = syllable(stems[0] - 24, 2);
  EXPECT_TRUE(wrapped);
  // Guards the comparison that follows: two blank images would be equal as well. Verse 5 wraps to
  // 5 % 3 = 2.
  EXPECT_GT(InkCount(thirdImage), 20);
  EXPECT_EQ(wrappedImage, thirdImage);
  // The stem's offset is passed without subtracting 24, so the record found there is the wrong
  // kind and the call must refuse it.
  EXPECT_FALSE(syllable(stems[0], 0).first) << "a stem is no chord column";
}

TEST_F(Lyrics, AStaffWithoutLyricsCountsOneVerse) {
  Columns({"", ""});
  ASSERT_TRUE(score.Enter(1, 0, 0, 0));
  // The count never falls to 0 for a staff without lyrics.
  EXPECT_EQ(GetRowVerseCount(*score.context, 1), 1);
}

TEST_F(Lyrics, BlackLyricsOptionOverridesTheStyleColour) {
  Columns({Verses({{0x0D, "sing"}})});
  // Counts strongly blue pixels. The limits on red and green keep out the white paper, whose blue
  // is at its maximum too, and grey edge pixels.
  auto blue = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        n += c.blue() > 128 && c.red() < 100 && c.green() < 100;
      }
    return n;
  };
  EXPECT_GT(blue(Records(0)), 5) << "the lyric style is blue";
  settings.m_dwViewOptions = kViewBlackLyrics;
  const QImage black = Records(0);
  EXPECT_EQ(blue(black), 0);
  // Without this the test would also pass if the option made the lyrics vanish.
  EXPECT_GT(InkCount(black), 20);
}

TEST_F(Lyrics, ContinuationsFillTheColumnsAfterTheLastSyllableAndDropItsHyphen) {
  // Verse 1 (the second) of the second, third and fourth columns: a hyphenated syllable, then
  // two extenders.
  const std::vector<int> stems =
      Columns({Verses({{0x0D, "a"}, {0x0D, "x"}}), Verses({{0x0D, "b"}, {0x0E, "syl"}}),
               Verses({{0x0D, "c"}, {0x0F, "more"}}), Verses({{0x0D, "d"}, {0x0F, "text"}})});
  ASSERT_TRUE(score.Enter(1, 0, 0, 0));
  LayoutLyrics(*score.context, 1);
  auto verse = [&](int stem, int n) {
    // Returns an empty Verse when the column has fewer verses, so a lost verse shows up as a
    // failed comparison and not as a read past the end.
    const std::vector<Verse> v = ReadVerses(LyricOf(stem).c_str(), kSyllableWordEnd);
    return size_t(n) < v.size() ? v[size_t(n)] : Verse{};
  };
  // The low four bits of the format hold the kind of syllable and 0x10 the left alignment, so each
  // is masked out separately. The second column's 0x0E becomes 13, a word end, because extenders
  // follow it and no further syllable does.
  EXPECT_EQ(verse(stems[1], 1).format & 0x0F, 13) << "the hyphen is dropped";
  EXPECT_EQ(verse(stems[1], 1).text, "syl");
  // An extender's own text, "more" here, is dropped and only its kind remains: the column shows
  // the line that continues "syl".
  EXPECT_EQ(verse(stems[2], 1).text, "");
  EXPECT_EQ(verse(stems[2], 1).format & 0x0F, 15);
  EXPECT_EQ(verse(stems[3], 1).text, "");
  EXPECT_EQ(verse(stems[3], 1).format & 0x0F, 15);
  // The first column's verses are left-aligned, whatever the option says.
  EXPECT_TRUE(verse(stems[0], 0).format & 0x10);
  EXPECT_TRUE(verse(stems[0], 1).format & 0x10);
}

TEST_F(Lyrics, AContinuationWithoutAnEarlierSyllableChangesNothing) {
  const std::vector<int> stems = Columns({"", Verses({{0x0C, "on"}})});
  // The raw lyric is compared as a whole, so a changed format byte would be noticed as well as
  // changed text. The column before it has no lyric, which leaves the continuation nothing to
  // extend.
  const std::string before = LyricOf(stems[1]);
  ASSERT_TRUE(score.Enter(1, 0, 0, 0));
  LayoutLyrics(*score.context, 1);
  EXPECT_EQ(LyricOf(stems[1]), before);
}

}  // namespace
}  // namespace vuvoze::test
