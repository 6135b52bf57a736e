// Guitar-chord diagrams on generated note pages: grids of 4, 5 and 6 strings over the systems,
// with dots, open and muted strings, barres and fret numbers, recognised with the Fretboard
// Strings choice into "guch" records; each part of every diagram is held at the level reached.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "line_pages.h"
#include "notescore/arc_score.h"

namespace vuvoze {
namespace {

using pagegen::DiagramTruth;

std::string DiagramPage(int strings, const char* print = "") {
  return "kind=values seed=" + std::to_string(strings) + " systems=5 diagrams=" + std::to_string(strings) + print;
}

TEST(DiagramPages, GridsCarryDotsRingsCrossesBarresAndFretNumbers) {
  for (int strings : {4, 5, 6}) {
    SCOPED_TRACE(strings);
    const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(DiagramPage(strings)));
    ASSERT_GE(page.diagrams.size(), 10u);
    int dots = 0, open = 0, muted = 0, barres = 0, numbered = 0;
    for (const DiagramTruth& d : page.diagrams) {
      EXPECT_EQ(d.strings, strings);
      EXPECT_LT(d.box.bottom, page.page.truth.staves[size_t(d.staff)].y[0]) << "over its staff";
      numbered += d.baseFret > 1;
      for (int s = 0; s < d.strings; ++s) {
        const int w = d.words[s];
        dots += (w & 0x30) == 0x10 && (w & 0x0F) > 0;
        open += (w & 0x3F) == 0x10;
        muted += (w & 0x30) == 0x20;
        barres += (w & 0x80) != 0;
      }
    }
    EXPECT_GT(dots, 0);
    EXPECT_GT(open, 0);
    EXPECT_GT(muted, 0);
    EXPECT_GT(barres, 0);
    EXPECT_GT(numbered, 0);

    std::vector<DiagramTruth> read;
    ASSERT_TRUE(pagegen::ParseDiagramTruth(pagegen::NoteTruthText(page), &read));
    ASSERT_EQ(read.size(), page.diagrams.size());
    EXPECT_EQ(read.back().words[strings - 1], page.diagrams.back().words[strings - 1]);
  }
  std::vector<DiagramTruth> read;
  EXPECT_FALSE(pagegen::ParseDiagramTruth("diagram 0 6 5 1 0 0 9 9 0 0 9 9 10 11\n", &read)) << "two words of six";
}

// The parts of the diagrams read right: a truth diagram is found when a record of its staff
// overlaps its grid; its strings, fret lines and each string's mark count only on a found one.
struct DiagramScore {
  int truth = 0, found = 0, written = 0;
  int strings = 0, lines = 0;
  // dots, open strings, muted strings, strings without a mark, barres: right of all.
  int right[5] = {}, all[5] = {};
  double Recall(int k) const { return all[k] ? double(right[k]) / all[k] : 1; }
};
const char* const kPartNames[5] = {"dots", "open", "muted", "unmarked", "barres"};

DiagramScore ScoreDiagrams(const pagegen::NotePage& page, const std::vector<notescore::ScoredDiagram>& found) {
  DiagramScore s;
  s.truth = int(page.diagrams.size());
  s.written = int(found.size());
  std::vector<bool> used(found.size());
  for (const DiagramTruth& t : page.diagrams) {
    const notescore::ScoredDiagram* d = nullptr;
    for (size_t k = 0; k < found.size() && !d; ++k) {
      const notescore::ScoredDiagram& f = found[k];
      if (used[k] || f.staff != t.staff || f.right <= t.grid.left || f.left >= t.grid.right || f.bottom <= t.grid.top ||
          f.top >= t.grid.bottom)
        continue;
      used[k] = true;
      d = &f;
    }
    if (!d) continue;
    ++s.found;
    s.strings += d->strings == t.strings;
    s.lines += d->lines == t.lines;
    for (int k = 0; k < t.strings; ++k) {
      const int w = t.words[k], got = k < d->strings ? d->words[k] : -1;
      const int part = (w & 0x30) == 0x20 ? 2 : (w & 0x3F) == 0x10 ? 1 : (w & 0x30) == 0x10 ? 0 : 3;
      ++s.all[part];
      s.right[part] += got >= 0 && (got & 0x3F) == (w & 0x3F);
      if (w & 0x80) {
        ++s.all[4];
        s.right[4] += got >= 0 && (got & 0xF080) == (w & 0xF080);
      }
    }
  }
  return s;
}

// The diagrams of the page recognised with `strings` strings sought; as recognition read them
// unless `cleanUp`, when the clean-up passes have named them from the chord library (which
// gives a diagram of a library shape the library's words).
std::vector<notescore::ScoredDiagram> Recognise(const pagegen::NotePage& page, double degrees, int strings,
                                                bool cleanUp = false) {
  std::vector<notescore::ScoredDiagram> found;
  std::string error;
  EXPECT_TRUE(test::RecognizeLinePage(
      page, degrees, 0, [&](ScoreHeader* h) { found = notescore::ReadScoreDiagrams(h, 0, 0); }, &error, 0, strings,
      cleanUp))
      << error;
  return found;
}

// The level reached per page and print: diagrams found (recall, precision), their strings and
// fret lines, and the dots, open, muted and unmarked strings and barres, as recognition read
// them (before the chord library names them).
struct HeldLevel {
  int strings;
  const char* print;
  const char* recipe;
  bool skewed;
  double found, precision, strings_, lines;
  double parts[5];
};
// Muted strings were all right while every unholed mark counted as one, open rings among them
// (open strings 2 of 8); since rings are traced whole, open strings are read. A string of a
// turned page is found whole since its extent is the rows inked in any of its columns (the
// turned page 8 of 12 before, the heavy one 10, five strings 10 of 11); a stem under the grid
// no longer shifts or joins the strings (four strings 11 of 12 before, heavy print 11); a
// cross meeting a glyph at a corner is traced apart from it (14 of 15 crosses before).
constexpr HeldLevel kHeldLevels[] = {
    {4, "clean", "", false, 1.0, 1.0, 1.0, 1.0, {1.0, 1.0, 1.0, 1.0, 1.0}},
    {5, "clean", "", false, 1.0, 1.0, 1.0, 1.0, {1.0, 1.0, 1.0, 1.0, 1.0}},
    {6, "clean", "", false, 1.0, 1.0, 1.0, 1.0, {1.0, 1.0, 1.0, 1.0, 1.0}},
    {6, "blur", " blur=1", false, 1.0, 1.0, 1.0, 1.0, {1.0, 1.0, 1.0, 1.0, 1.0}},
    // Heavy print: that cross is still missed.
    {6, "heavy", " blur=1 weight=1", false, 1.0, 1.0, 1.0, 1.0, {1.0, 1.0, 0.93, 1.0, 1.0}},
    // Thin print leaves of the strings and fret lines only the specks where they cross, and of
    // the rings, crosses and barre brackets over the grid arcs and specks; the grids are read
    // from the specks (none was found before, and the parts' levels of 1.0 counted nothing),
    // their marks from the arcs and specks (open strings 0 of 8, crosses 2 of 15 and barres 0
    // of 3 before); a grid whose dots swallowed a row of specks but one keeps the row (11 of
    // 12 grids before).
    {6, "thin", " blur=1 weight=-1", false, 1.0, 1.0, 1.0, 1.0, {1.0, 1.0, 1.0, 1.0, 1.0}},
    {6, "speckled", " speckles=200", false, 1.0, 1.0, 1.0, 1.0, {1.0, 1.0, 1.0, 1.0, 1.0}},
    {6, "skewed", "", true, 1.0, 1.0, 1.0, 1.0, {1.0, 1.0, 1.0, 1.0, 1.0}},
};

TEST(DiagramPages, RecognitionReadsEachPartOfTheDiagrams) {
  for (const HeldLevel& level : kHeldLevels) {
    SCOPED_TRACE(std::to_string(level.strings) + " strings " + level.print);
    const pagegen::NotePage page =
        pagegen::MakeNotePage(pagegen::ParseNoteRecipe(DiagramPage(level.strings, level.recipe)));
    const double degrees = level.skewed ? test::kLinePageSkewDegrees : 0;
    const DiagramScore s = ScoreDiagrams(page, Recognise(page, degrees, level.strings));
    std::printf("[ diagrams ] %d strings %s: %d/%d found, %d written; strings %d, lines %d", level.strings, level.print,
                s.found, s.truth, s.written, s.strings, s.lines);
    for (int k = 0; k < 5; ++k) std::printf("; %s %d/%d", kPartNames[k], s.right[k], s.all[k]);
    std::printf("\n");
    ASSERT_GT(s.truth, 0);
    EXPECT_GE(double(s.found) / s.truth, level.found);
    EXPECT_GE(s.written ? double(s.found) / s.written : 1.0, level.precision);
    EXPECT_GE(s.found ? double(s.strings) / s.found : 0.0, level.strings_);
    EXPECT_GE(s.found ? double(s.lines) / s.found : 0.0, level.lines);
    for (int k = 0; k < 5; ++k) EXPECT_GE(s.Recall(k), level.parts[k]) << kPartNames[k];
  }
}

// The clean-up after recognition names every diagram of a shape the chord library holds, and
// the diagram takes the library's words; recognised without the clean-up, the score keeps
// the words recognition read. Both hold the same diagrams in the same places.
TEST(DiagramPages, TheCleanUpGivesDiagramsOfLibraryShapesTheLibrarysWords) {
  const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(DiagramPage(6)));
  const std::vector<notescore::ScoredDiagram> read = Recognise(page, 0, 6), named = Recognise(page, 0, 6, true);
  ASSERT_EQ(read.size(), named.size());
  ASSERT_FALSE(read.empty());
  int renamed = 0;
  for (size_t k = 0; k < read.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(named[k].left, read[k].left);
    EXPECT_EQ(named[k].top, read[k].top);
    EXPECT_EQ(named[k].strings, read[k].strings);
    EXPECT_EQ(named[k].lines, read[k].lines);
    renamed += !std::equal(read[k].words, read[k].words + read[k].strings, named[k].words);
  }
  EXPECT_GT(renamed, 0);
}

// A grid is read only with the number of strings the choice names: six strings are no
// diagram of four, and nothing is sought without a choice.
TEST(DiagramPages, TheFretboardStringsChoiceSelectsTheGrids) {
  const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(DiagramPage(6)));
  EXPECT_TRUE(Recognise(page, 0, 4).empty());
  EXPECT_TRUE(Recognise(page, 0, 5).empty());
  EXPECT_FALSE(Recognise(page, 0, 6).empty());
}

}  // namespace
}  // namespace vuvoze
