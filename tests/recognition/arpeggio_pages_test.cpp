// Arpeggio lines on generated note pages: drawn in front of their chords with their truth, and
// recognised into "arpg" records of the score, one staff or two, at the level reached.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "images/image_files.h"
#include "notescore/arpeggio_score.h"
#include "notescore/note_score.h"
#include "recognize_tool.h"

namespace vuvoze {
namespace {

// Both tests depend on this page: the first through Page(), the second as its first held level. A
// new seed therefore shifts the line counts of one and the recall and precision of the other.
constexpr const char* kRecipe = "kind=piano systems=6 seed=11 arpeggios=1";

const pagegen::NotePage& Page() {
  static const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(kRecipe));
  return page;
}

TEST(ArpeggioPages, LinesStandInFrontOfTheirChordsAndSpanThem) {
  const pagegen::NotePage& page = Page();
  int twoStaff = 0, oneStaff = 0;
  for (const pagegen::ArpeggioTruth& a : page.arpeggios) {
    (a.lastStaff > a.firstStaff ? twoStaff : oneStaff) += 1;
    // The chords it spreads: the first chord of a measure on each staff it reaches, right of it.
    int chords = 0;
    for (const pagegen::ChordTruth& c : page.chords) {
      if (c.staff < a.firstStaff || c.staff > a.lastStaff || c.onset != 0 || c.voice != 0) continue;
      // Extremes that the first head replaces. A chord without heads would keep left at 1 << 30
      // and drop out at the distance check below.
      int left = 1 << 30, top = 1 << 30, bottom = -(1 << 30);
      for (const pagegen::HeadTruth& h : c.heads) {
        left = std::min(left, h.box.left);
        top = std::min(top, h.box.top);
        bottom = std::max(bottom, h.box.bottom);
      }
      // First chords of other measures on these staves also get this far; only the gap tells them
      // apart. At 300 dpi it may be 0 to 20 pixels, so a line whose right edge is 500 takes chords
      // starting at 500 to 520.
      if (left < a.box.right || left - a.box.right > page.page.truth.dpi / 15) continue;
      ++chords;
      EXPECT_LE(a.box.top, top);
      EXPECT_GE(a.box.bottom, bottom);
      if (a.lastStaff == a.firstStaff) {
        EXPECT_GT(c.heads.size(), 1u) << "a single note is not spread";
      }
    }
    // The staff range is inclusive: a line from staff 2 to staff 3 needs exactly two chords, so
    // both a missing chord and a second one within the gap fail.
    EXPECT_EQ(chords, a.lastStaff - a.firstStaff + 1);
  }
  EXPECT_GE(twoStaff, 4);
  EXPECT_GE(oneStaff, 4);

  std::vector<pagegen::ArpeggioTruth> read;
  ASSERT_TRUE(pagegen::ParseArpeggioTruth(pagegen::NoteTruthText(page), &read));
  ASSERT_EQ(read.size(), page.arpeggios.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].firstStaff, page.arpeggios[i].firstStaff);
    EXPECT_EQ(read[i].box.bottom, page.arpeggios[i].box.bottom);
  }
  EXPECT_FALSE(pagegen::ParseArpeggioTruth("arpeggio 3 1 0 0 5 5\n", &read)) << "a range upside down";
  EXPECT_TRUE(pagegen::MakeNotePage(pagegen::ParseNoteRecipe("kind=piano systems=2 seed=11")).arpeggios.empty());
}

// The level reached, per page: recall and precision of whole lines (both records of a
// two-staff line, with one id).
struct HeldLevel {
  const char* recipe;
  double recall, precision;
};
// These are lower bounds. 11 / 13 is 0.84615, so 0.846 is rounded down to let 11 lines pass, while
// 10 (0.769) fail.
constexpr HeldLevel kHeldLevels[] = {
    {kRecipe, 1.0, 1.0},
    {"kind=piano systems=6 seed=5 arpeggios=1 blur=1 speckles=200", 1.0, 1.0},
    // Heavy strokes: two one-staff lines of 13 are not found (11 of 13).
    {"kind=piano systems=6 seed=7 arpeggios=1 blur=1 weight=1", 0.846, 1.0},
    {"kind=chords systems=6 seed=3 arpeggios=1", 1.0, 1.0},
};

TEST(ArpeggioPages, RecognitionWritesTheLinesIntoTheScore) {
  for (const HeldLevel& level : kHeldLevels) {
    SCOPED_TRACE(level.recipe);
    const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(level.recipe));
    // The directory is deleted with its files at the end of each pass, so the score has to be read
    // back inside the loop.
    QTemporaryDir dir;
    const std::string tif = dir.filePath("arpeggios.tif").toStdString();
    ASSERT_EQ(SaveImageFile(tif, page.page.image.get(), kFormatTiffG4), 0);
    recognize::Options options;
    options.output = dir.filePath("arpeggios.vez").toStdString();
    options.pages = {tif};
    std::ostringstream err;
    // ASSERT leaves the whole test, skipping the remaining recipes; the EXPECT checks on the
    // levels let them still run.
    ASSERT_EQ(recognize::Run(options, err), 0) << err.str();

    std::vector<notescore::ScoredArpeggio> found;
    std::string error;
    ASSERT_TRUE(notescore::ReadOpenedScore(
        options.output, [&](ScoreHeader* h) { found = notescore::ReadScoreArpeggios(h); }, &error))
        << error;
    // The same dpi / 15 as the gap in the first test; matching gets twice that, 40 pixels at 300
    // dpi.
    const int spacing = page.page.truth.dpi / 15;
    const notescore::ArpeggioScore score = notescore::MatchArpeggios(page.arpeggios, found, 2 * spacing);
    std::printf("[ arpeggios ] %s: truth %d recognised %d matched %d  recall %.3f precision %.3f\n", level.recipe,
                score.truth, score.recognised, score.matched, score.recall(), score.precision());
    // The missed entries are indices into page.arpeggios, the truth list passed to MatchArpeggios.
    for (size_t i : score.missed) {
      const pagegen::ArpeggioTruth& t = page.arpeggios[i];
      std::printf("[ arpeggios ] missed staves %d-%d at %d,%d-%d,%d\n", t.firstStaff, t.lastStaff, t.box.left,
                  t.box.top, t.box.right, t.box.bottom);
    }
    EXPECT_GT(score.truth, 5);
    EXPECT_GE(score.recall(), level.recall);
    EXPECT_GE(score.precision(), level.precision);
  }
}

}  // namespace
}  // namespace vuvoze
