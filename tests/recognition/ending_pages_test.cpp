// First and second endings on generated note pages: drawn over one and two measures with
// their numbers, recognised with the Endings option into the ending marks of the barlines at
// their ends (held at the level reached per print); without the option none is looked for.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "line_pages.h"
#include "notescore/arc_score.h"
#include "recognition/driver/recog_options.h"

namespace vuvoze {
namespace {

using pagegen::EndingTruth;

constexpr const char* kEndingPage = "kind=values seed=4 systems=8 endings=1";

TEST(EndingPages, EndingsSpanOneOrTwoMeasuresBetweenBarlines) {
  const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(kEndingPage));
  ASSERT_GE(page.endings.size(), 6u);
  int oneMeasure = 0, twoMeasures = 0, open = 0;
  for (size_t i = 0; i < page.endings.size(); ++i) {
    const EndingTruth& e = page.endings[i];
    SCOPED_TRACE(i);
    EXPECT_LT(e.box.bottom, page.page.truth.staves[size_t(e.staff)].y[0]) << "over its staff";
    EXPECT_LT(e.startBar, e.box.left);
    EXPECT_GT(e.endBar, e.box.right);
    (e.lastMeasure == e.firstMeasure ? oneMeasure : twoMeasures) += e.number == 1;
    open += !e.closed;
    if (e.number == 2) {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(e.firstMeasure, page.endings[i - 1].lastMeasure + 1) << "the second ending follows the first";
      EXPECT_EQ(e.startBar, page.endings[i - 1].endBar);
    }
  }
  EXPECT_GT(oneMeasure, 0);
  EXPECT_GT(twoMeasures, 0);
  EXPECT_GT(open, 0);

  std::vector<EndingTruth> read;
  ASSERT_TRUE(pagegen::ParseEndingTruth(pagegen::NoteTruthText(page), &read));
  ASSERT_EQ(read.size(), page.endings.size());
  EXPECT_EQ(read.back().endBar, page.endings.back().endBar);
  EXPECT_FALSE(pagegen::ParseEndingTruth("ending 0 1 2 2 ajar 10 20 0 0 5 5\n", &read));
  EXPECT_FALSE(pagegen::ParseEndingTruth("ending 0 1 2 1 open 10 20 0 0 5 5\n", &read));
  pagegen::PageTruth truth;
  EXPECT_TRUE(pagegen::ParseTruth(pagegen::NoteTruthText(page), &truth)) << "the page truth passes over endings";
}

// The ending marks of the score's barlines matched to the truth: a start on the barline within
// a line spacing of the ending's start barline, an end on the one at its end barline (only
// for an ending closed at its right end).
struct EndingScore {
  int truth = 0, matched = 0, written = 0, right = 0;
  double recall() const { return truth ? double(matched) / truth : 1; }
  double precision() const { return written ? double(right) / written : 1; }
};

EndingScore ScoreEndings(const pagegen::NotePage& page, const std::vector<notescore::ScoredBarline>& bars, int reach,
                         bool printMissed = false) {
  EndingScore s;
  std::vector<bool> startUsed(bars.size()), endUsed(bars.size());
  auto match = [&](int staff, int x, bool start) {
    for (size_t k = 0; k < bars.size(); ++k) {
      const notescore::ScoredBarline& b = bars[k];
      const bool marked = start ? (b.ending & 0x0F) != 0 : (b.ending & 0xF0) != 0;
      std::vector<bool>& used = start ? startUsed : endUsed;
      if (marked && !used[k] && b.staff == staff && std::abs(b.x - x) <= reach) {
        used[k] = true;
        return true;
      }
    }
    if (printMissed) std::printf("[ endings ] missed %s staff %d x %d\n", start ? "start" : "end", staff, x);
    return false;
  };
  for (const EndingTruth& e : page.endings) {
    ++s.truth;
    s.matched += match(e.staff, e.startBar, true);
    if (e.closed) {
      ++s.truth;
      s.matched += match(e.staff, e.endBar, false);
    }
  }
  for (size_t k = 0; k < bars.size(); ++k) {
    s.written += ((bars[k].ending & 0x0F) != 0) + ((bars[k].ending & 0xF0) != 0);
    s.right += startUsed[k] + endUsed[k];
  }
  return s;
}

std::vector<notescore::ScoredBarline> Recognise(const pagegen::NotePage& page, double degrees, uint16_t on,
                                                uint16_t off = 0) {
  return test::RecognizeLineMarks(page, degrees, on, off, &notescore::ReadScoreBarlines);
}

int Reach(const pagegen::NotePage& page, double degrees) { return test::LineMarkReach(page, degrees); }

// The level reached per print: the recall of the ending marks and their precision.
struct HeldLevel {
  const char* print;
  const char* recipe;
  bool skewed;
  double recall, precision;
};
constexpr HeldLevel kHeldLevels[] = {
    {"clean", "", false, 1.0, 1.0},
    {"blur", " blur=1", false, 1.0, 1.0},
    {"heavy", " blur=1 weight=1", false, 1.0, 1.0},
    {"speckled", " speckles=200", false, 1.0, 1.0},
    {"skewed", "", true, 1.0, 1.0},
};

TEST(EndingPages, RecognitionMarksTheBarlinesOfEndings) {
  for (const HeldLevel& level : kHeldLevels) {
    SCOPED_TRACE(level.print);
    const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(std::string(kEndingPage) + level.recipe));
    const double degrees = level.skewed ? test::kLinePageSkewDegrees : 0;
    const EndingScore s = ScoreEndings(page, Recognise(page, degrees, kRecogEndings), Reach(page, degrees), true);
    std::printf("[ endings ] %s: %d/%d ending marks, %d written (precision %.3f)\n", level.print, s.matched, s.truth,
                s.written, s.precision());
    EXPECT_GE(s.recall(), level.recall);
    EXPECT_GE(s.precision(), level.precision);
  }
}

TEST(EndingPages, TheEndingsOptionSwitchesTheSearch) {
  const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(kEndingPage));
  const EndingScore off = ScoreEndings(page, Recognise(page, 0, 0, kRecogEndings), Reach(page, 0));
  EXPECT_EQ(off.written, 0);
  const EndingScore on = ScoreEndings(page, Recognise(page, 0, kRecogEndings), Reach(page, 0));
  EXPECT_GT(on.recall(), 0.5);
}

}  // namespace
}  // namespace vuvoze
