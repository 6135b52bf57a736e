// The score scenes drawn now against their reviewed golden images, and a drawing that lacks
// one small glyph failing that comparison.

#include <gtest/gtest.h>

#include "common/golden_image.h"

#include <QImage>
#include <QString>

#include "score_scenes.h"

namespace vuvoze::test {
namespace {

QImage Golden(const char* file) { return QImage(QStringLiteral(VUVOZE_TEST_DATA_DIR "/golden/") + file); }

TEST(ScoreGoldens, EveryScenesMatchesItsReviewedImage) {
  for (const NamedScene& scene : ScoreScenes()) {
    SCOPED_TRACE(scene.file);
    const QImage golden = Golden(scene.file);
    ASSERT_FALSE(golden.isNull());
    const QImage drawn = scene.draw({});
    ASSERT_FALSE(drawn.isNull()) << "the music font is fetched by scripts/setup";
    ASSERT_EQ(drawn.size(), golden.size());
    const GoldenComparison c = CompareWithGolden(drawn, golden);
    EXPECT_GT(c.ink, 2000);  // the golden shows a score, not a blank page
    EXPECT_TRUE(c.MatchesEverywhere()) << c.different << " pixels differ, " << c.worstTile
                                       << " in one tile; run editor_goldens to look at the scene as drawn now";
  }
}

TEST(ScoreGoldens, AMissingSmallGlyphFailsTheComparison) {
  struct Case {
    const char* what;
    Omit omit;
    const char* file;
    QImage (*draw)(Omit, const SceneSink&);
    bool hiddenInTheWhole = true;  // the share of the whole image alone would let it pass
  };
  const Case cases[] = {
      {"a staccato dot", Omit::kStaccato, "marks.png", DrawMarksScene},
      {"an eighth's flag", Omit::kFlag, "notes.png", DrawNotesScene},
      {"an augmentation dot", Omit::kDot, "notes.png", DrawNotesScene},
      {"a fretboard dot", Omit::kFretDot, "chords.png", DrawChordSymbolsScene},
      {"one brace", Omit::kBrace, "brackets.png", DrawBracketsScene},
      {"the bracket", Omit::kBracket, "brackets.png", DrawBracketsScene, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage golden = Golden(c.file);
    const QImage drawn = c.draw(c.omit, {});
    ASSERT_FALSE(drawn.isNull());
    ASSERT_EQ(drawn.size(), golden.size());
    const GoldenComparison result = CompareWithGolden(drawn, golden);
    if (c.hiddenInTheWhole) {
      EXPECT_TRUE(result.Matches()) << "the share of the whole image alone would let it pass";
    }
    EXPECT_FALSE(result.MatchesEverywhere()) << result.worstTile << " pixels differ in the worst tile";
  }
}

}  // namespace
}  // namespace vuvoze::test
