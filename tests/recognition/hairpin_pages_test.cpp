// Crescendo and decrescendo hairpins on generated note pages: drawn clear of their chords with
// their truth, and recognised into hairpin records of the score at the level reached, under the
// print variants the other recognition tests use.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "line_pages.h"
#include "notescore/arc_score.h"

namespace vuvoze {
namespace {

using pagegen::HairpinTruth;

constexpr const char* kHairpinPage = "kind=values seed=3 hairpins=1";

TEST(HairpinPages, HairpinsStandClearOfTheStavesWithBothKindsAndSeveralOpenings) {
  const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(kHairpinPage));
  int crescendos = 0, below = 0;
  std::vector<int> openings;
  for (const HairpinTruth& h : page.hairpins) {
    crescendos += h.crescendo;
    const pagegen::StaffTruth& st = page.page.truth.staves[size_t(h.staff)];
    EXPECT_TRUE(h.box.top > st.y[4] || h.box.bottom < st.y[0]) << "a hairpin never crosses its staff";
    below += h.box.top > st.y[4];
    openings.push_back(h.box.bottom - h.box.top);
  }
  EXPECT_GE(page.hairpins.size(), 10u);
  EXPECT_GT(crescendos, 0);
  EXPECT_LT(crescendos, int(page.hairpins.size()));
  EXPECT_GT(below, 0);
  std::sort(openings.begin(), openings.end());
  EXPECT_GT(openings.back() - openings.front(), page.page.truth.dpi / 30) << "openings of several sizes";

  std::vector<HairpinTruth> read;
  ASSERT_TRUE(pagegen::ParseHairpinTruth(pagegen::NoteTruthText(page), &read));
  ASSERT_EQ(read.size(), page.hairpins.size());
  EXPECT_EQ(read.back().box.right, page.hairpins.back().box.right);
  EXPECT_EQ(read.front().crescendo, page.hairpins.front().crescendo);
  EXPECT_FALSE(pagegen::ParseHairpinTruth("hairpin 0 louder 0 0 5 5\n", &read));
  EXPECT_FALSE(pagegen::ParseHairpinTruth("hairpin 0 crescendo 5 0 5 5\n", &read));
  pagegen::PageTruth truth;
  EXPECT_TRUE(pagegen::ParseTruth(pagegen::NoteTruthText(page), &truth)) << "the page truth passes over hairpins";
}

// The level reached per print: recall and precision of crescendos and decrescendos.
struct HeldLevel {
  const char* print;
  const char* recipe;  // added to the page's
  bool skewed;
  double crescendoRecall, crescendoPrecision, decrescendoRecall, decrescendoPrecision;
};
constexpr HeldLevel kHeldLevels[] = {
    {"clean", "", false, 1.0, 1.0, 1.0, 1.0},
    {"blur", " blur=1", false, 1.0, 1.0, 1.0, 1.0},
    {"heavy", " blur=1 weight=1", false, 1.0, 1.0, 1.0, 1.0},
    {"speckled", " speckles=200", false, 1.0, 1.0, 1.0, 1.0},
    // Turned half a degree: a decrescendo at the right end of staff 2 is lost (6 of 7). A
    // second one counted lost (5 of 7, precision 0.83) was found: the records of the page,
    // recognised turned back in a frame of its own, lay 28 pixels right of the print's.
    {"skewed", "", true, 1.0, 1.0, 0.85, 1.0},
    // Thin strokes (blur=1 weight=-1) keep a pixel only where 7 of its 9 neighbours are ink: of
    // the legs (two pixels thick at this size) about 5% of the ink is left, nothing to find.
};

TEST(HairpinPages, RecognitionWritesHairpinsIntoTheScore) {
  for (const HeldLevel& level : kHeldLevels) {
    SCOPED_TRACE(level.print);
    const pagegen::NotePage page =
        pagegen::MakeNotePage(pagegen::ParseNoteRecipe(std::string(kHairpinPage) + level.recipe));
    std::vector<notescore::ScoredHairpin> found;
    std::string error;
    ASSERT_TRUE(test::RecognizeLinePage(
        page, level.skewed ? test::kLinePageSkewDegrees : 0, 0,
        [&](ScoreHeader* h) {
          found = notescore::ReadScoreHairpins(h);
          test::MoveIntoTruthFrame(&found, test::StaffShifts(h, page.page.truth));
        },
        &error))
        << error;
    // A hairpin's record spans the chord columns it is written over: its ends within a spacing
    // (measured from their staves, on the turned page as on the others).
    const int reach = page.page.truth.dpi / 15;
    const notescore::ArcScore cresc = notescore::MatchHairpins(page.hairpins, found, true, reach);
    const notescore::ArcScore decresc = notescore::MatchHairpins(page.hairpins, found, false, reach);
    std::printf(
        "[ hairpins ] %s: crescendos %d/%d found, %d written (recall %.3f precision %.3f); decrescendos %d/%d, %d "
        "written (recall %.3f precision %.3f)\n",
        level.print, cresc.matched, cresc.truth, cresc.recognised, cresc.recall(), cresc.precision(), decresc.matched,
        decresc.truth, decresc.recognised, decresc.recall(), decresc.precision());
    for (const notescore::ArcScore* s : {&cresc, &decresc})
      for (size_t i : s->missed) {
        const HairpinTruth& t = page.hairpins[i];
        std::printf("[ hairpins ] missed %s staff %d %d,%d-%d,%d\n", t.crescendo ? "crescendo" : "decrescendo",
                    t.staff, t.box.left, t.box.top, t.box.right, t.box.bottom);
      }
    EXPECT_GT(cresc.truth, 4);
    EXPECT_GT(decresc.truth, 4);
    EXPECT_GE(cresc.recall(), level.crescendoRecall);
    EXPECT_GE(cresc.precision(), level.crescendoPrecision);
    EXPECT_GE(decresc.recall(), level.decrescendoRecall);
    EXPECT_GE(decresc.precision(), level.decrescendoPrecision);
  }
}

}  // namespace
}  // namespace vuvoze
