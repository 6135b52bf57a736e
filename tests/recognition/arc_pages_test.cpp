// Ties and slurs on generated note pages: drawn between their chords with their truth, and
// recognised into tie and slur records of the score at the level reached, under the print
// variants the other recognition tests use.

#include <gtest/gtest.h>

#include <cstdio>

#include "line_pages.h"
#include "notescore/arc_score.h"

namespace vuvoze {
namespace {

using pagegen::ArcKind;
using pagegen::ArcTruth;

TEST(ArcPages, TiesJoinEqualHeadsAndSlursSpanTheirChords) {
  int ties = 0, slurs = 0, open = 0, acrossBar = 0, chordTies = 0;
  for (const char* recipe : {"kind=chords seed=4 ties=1 slurs=1", "kind=values seed=3 ties=1 slurs=1"}) {
    const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(recipe));
    for (const ArcTruth& a : page.arcs) {
      EXPECT_LT(a.x0, a.x1);
      EXPECT_LE(a.box.left, a.x0);
      EXPECT_GE(a.box.right, a.x1);
      if (a.kind == ArcKind::kSlur) {
        ++slurs;
        ASSERT_GE(a.firstChord, 0);
        ASSERT_GT(a.lastChord, a.firstChord);
        EXPECT_LE(a.lastChord - a.firstChord, 7 + 8) << "two to eight chords of the upper voice";
        continue;
      }
      ++ties;
      if (a.firstChord < 0 || a.lastChord < 0) {
        ++open;
        continue;
      }
      const pagegen::ChordTruth& l = page.chords[size_t(a.firstChord)];
      const pagegen::ChordTruth& r = page.chords[size_t(a.lastChord)];
      EXPECT_EQ(l.heads[size_t(a.head)].key, r.heads[size_t(a.head)].key);
      acrossBar += l.measure != r.measure;
      chordTies += l.heads.size() > 1;
    }
  }
  EXPECT_GT(ties, 10);
  EXPECT_GT(slurs, 5);
  EXPECT_GT(acrossBar, 0);
  EXPECT_GT(chordTies, 0);
  EXPECT_EQ(open % 2, 0) << "a tie cut by a system break is drawn in two halves";

  const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe("kind=values seed=3 ties=1 slurs=1"));
  std::vector<ArcTruth> read;
  ASSERT_TRUE(pagegen::ParseArcTruth(pagegen::NoteTruthText(page), &read));
  ASSERT_EQ(read.size(), page.arcs.size());
  EXPECT_EQ(read.back().box.bottom, page.arcs.back().box.bottom);
  EXPECT_FALSE(pagegen::ParseArcTruth("tie 0 1 2 0 sideways 0 0 5 5 0 0 5 5\n", &read));
  EXPECT_TRUE(pagegen::MakeNotePage(pagegen::ParseNoteRecipe("kind=chords systems=2 seed=4")).arcs.empty());
}

// The level reached per print of one page: recall and precision of ties and of slurs. The
// prints are those the other recognition tests use: clean, blurred, heavy strokes,
// speckled, and the page turned half a degree.
struct HeldLevel {
  const char* print;
  const char* recipe;  // added to the page's
  bool skewed;
  double tieRecall, tiePrecision, slurRecall, slurPrecision;
};
constexpr const char* kArcPage = "kind=values seed=3 ties=1 slurs=1";
constexpr HeldLevel kHeldLevels[] = {
    // Ties that cross a staff line or end in one, and flat ties between lines, were lost
    // (clean: ties 0.68, slurs 0.71) until the branch was followed through the line; a slur
    // whose thin end crosses the top line at a shallow slope was cut there (slurs 0.86).
    {"clean", "", false, 0.93, 1.0, 1.0, 1.0},
    {"blur", " blur=1", false, 0.93, 1.0, 0.85, 0.85},
    {"heavy", " blur=1 weight=1", false, 0.87, 1.0, 0.85, 0.75},
    {"speckled", " speckles=200", false, 0.93, 1.0, 1.0, 1.0},
    // Turned half a degree: recognised on the page turned back, whose frame lies 28 pixels
    // right and 21 down of the print's; compared in the print's frame no slur matched.
    {"skewed", "", true, 0.93, 1.0, 1.0, 1.0},
    // Thin strokes (blur=1 weight=-1) break the arcs apart: nothing is found yet.
};

TEST(ArcPages, RecognitionWritesTiesAndSlursIntoTheScore) {
  for (const HeldLevel& level : kHeldLevels) {
    SCOPED_TRACE(level.print);
    const pagegen::NotePage page =
        pagegen::MakeNotePage(pagegen::ParseNoteRecipe(std::string(kArcPage) + level.recipe));
    std::vector<notescore::ScoredArc> found;
    std::string error;
    ASSERT_TRUE(test::RecognizeLinePage(
        page, level.skewed ? test::kLinePageSkewDegrees : 0, 0,
        [&](ScoreHeader* h) {
          found = notescore::ReadScoreArcs(h);
          test::MoveIntoTruthFrame(&found, test::StaffShifts(h, page.page.truth));
        },
        &error))
        << error;
    // Measured from their staves, the arcs of the turned page meet their truth as closely as
    // those of the others.
    const int reach = page.page.truth.dpi / 15;
    const notescore::ArcScore ties = notescore::MatchArcs(page.arcs, found, ArcKind::kTie, reach);
    const notescore::ArcScore slurs = notescore::MatchArcs(page.arcs, found, ArcKind::kSlur, reach);
    std::printf(
        "[ arcs ] %s: ties %d/%d found, %d written (recall %.3f precision %.3f); slurs %d/%d, %d written "
        "(recall %.3f precision %.3f)\n",
        level.print, ties.matched, ties.truth, ties.recognised, ties.recall(), ties.precision(), slurs.matched,
        slurs.truth, slurs.recognised, slurs.recall(), slurs.precision());
    for (const notescore::ArcScore* s : {&ties, &slurs})
      for (size_t i : s->missed) {
        const ArcTruth& t = page.arcs[i];
        std::printf("[ arcs ] missed %s staff %d %d,%d-%d,%d\n", t.kind == ArcKind::kTie ? "tie" : "slur", t.staff,
                    t.x0, t.y0, t.x1, t.y1);
      }
    EXPECT_GT(ties.truth, 10);
    EXPECT_GT(slurs.truth, 5);
    EXPECT_GE(ties.recall(), level.tieRecall);
    EXPECT_GE(ties.precision(), level.tiePrecision);
    EXPECT_GE(slurs.recall(), level.slurRecall);
    EXPECT_GE(slurs.precision(), level.slurPrecision);
  }
}

}  // namespace
}  // namespace vuvoze
