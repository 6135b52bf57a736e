// Triplets on generated note pages: a 3 beside the beam of every beamed group of three and
// brackets with their 3 over runs of three unbeamed chords, recognised into tuplets of the score
// with the Triplets option at the level reached; the options switch the search on and off, and
// Implied makes every beamed group of three a triplet without its 3. Engraved pages of triplets
// under brackets leave nothing of their brackets to the text step.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "line_pages.h"
#include "notescore/arc_score.h"
#include "recognition/driver/recog_options.h"
#include "scorecontext/lyric_text.h"
#include "store/chord_cursors.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/text_pool.h"

namespace vuvoze {
namespace {

using pagegen::TupletMark;
using pagegen::TupletTruth;

// Beamed groups of three with their 3 (the beamed page), brackets over three quarters (the
// page of note values, which has no beams), and the beamed groups unmarked.
constexpr const char* kTripletPage = "kind=beams seed=5 triplets=1";
constexpr const char* kBracketPage = "kind=values seed=3 systems=8 triplets=1";
constexpr const char* kImpliedPage = "kind=beams seed=5 implied=1";

TEST(TupletPages, BeamedGroupsOfThreeCarryA3AndBracketsSpanThreeChords) {
  int beams = 0, brackets = 0;
  for (const char* recipe : {kTripletPage, kBracketPage}) {
  SCOPED_TRACE(recipe);
  const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(recipe));
  for (const TupletTruth& t : page.tuplets) {
    ASSERT_LT(size_t(t.lastChord), page.chords.size());
    const pagegen::ChordTruth& a = page.chords[size_t(t.firstChord)];
    const pagegen::ChordTruth& c = page.chords[size_t(t.lastChord)];
    EXPECT_EQ(a.staff, c.staff);
    EXPECT_EQ(a.measure, c.measure);
    if (t.mark == TupletMark::kBeam) {
      ++beams;
      EXPECT_GE(a.beam, 0);
      EXPECT_EQ(a.beam, c.beam);
    } else {
      ++brackets;
      EXPECT_LT(a.beam, 0);
    }
    EXPECT_LT(t.box.right - t.box.left, c.stemBox.right - a.stemBox.left + page.page.truth.dpi / 5);
  }
  std::vector<TupletTruth> read;
  ASSERT_TRUE(pagegen::ParseTupletTruth(pagegen::NoteTruthText(page), &read));
  ASSERT_EQ(read.size(), page.tuplets.size());
  EXPECT_EQ(read.back().box.bottom, page.tuplets.back().box.bottom);
  EXPECT_FALSE(pagegen::ParseTupletTruth("tuplet 0 4 6 sideways 0 0 5 5\n", &read));
  EXPECT_FALSE(pagegen::ParseTupletTruth("tuplet 0 6 4 beam 0 0 5 5\n", &read));
  pagegen::PageTruth truth;
  EXPECT_TRUE(pagegen::ParseTruth(pagegen::NoteTruthText(page), &truth)) << "the page truth passes over tuplets";
  }
  EXPECT_GE(beams, 5);
  EXPECT_GE(brackets, 3);

  const pagegen::NotePage implied = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(kImpliedPage));
  EXPECT_EQ(implied.tuplets.size(), size_t(beams)) << "the same groups, unmarked";
  for (const TupletTruth& t : implied.tuplets) EXPECT_EQ(t.mark, TupletMark::kImplied);
}

std::vector<notescore::ScoredTuplet> Recognise(const pagegen::NotePage& page, double degrees, uint16_t on,
                                               uint16_t off = 0) {
  return test::RecognizeLineMarks(page, degrees, on, off, &notescore::ReadScoreTuplets);
}

int Reach(const pagegen::NotePage& page, double degrees) { return test::LineMarkReach(page, degrees); }

// The level reached per print and page: the recall of its triplets and the precision of all
// tuplets written.
struct HeldLevel {
  const char* print;
  const char* recipe;
  bool skewed;
  double beamRecall, beamPrecision, bracketRecall, bracketPrecision;
};
constexpr HeldLevel kHeldLevels[] = {
    {"clean", "", false, 1.0, 1.0, 0.88, 0.88},
    {"blur", " blur=1", false, 1.0, 1.0, 0.88, 0.88},
    {"heavy", " blur=1 weight=1", false, 1.0, 1.0, 0.88, 0.88},
    {"speckled", " speckles=200", false, 1.0, 1.0, 0.88, 0.88},
    {"skewed", "", true, 1.0, 1.0, 1.0, 1.0},
};

TEST(TupletPages, RecognitionWritesTripletsIntoTheScore) {
  for (const HeldLevel& level : kHeldLevels) {
    SCOPED_TRACE(level.print);
    const struct {
      const char* name;
      const char* recipe;
      double recall, precision;
    } pages[] = {{"beamed", kTripletPage, level.beamRecall, level.beamPrecision},
                 {"bracketed", kBracketPage, level.bracketRecall, level.bracketPrecision}};
    for (const auto& p : pages) {
      SCOPED_TRACE(p.name);
      const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(std::string(p.recipe) + level.recipe));
      const double degrees = level.skewed ? test::kLinePageSkewDegrees : 0;
      const auto found = Recognise(page, degrees, kRecogTriplets);
      const notescore::ArcScore s = notescore::MatchTuplets(page.tuplets, found, Reach(page, degrees));
      std::printf("[ tuplets ] %s %s: %d/%d, %d written (precision %.3f)\n", level.print, p.name, s.matched, s.truth,
                  s.recognised, s.precision());
      for (size_t i : s.missed) {
        const TupletTruth& t = page.tuplets[i];
        std::printf("[ tuplets ] missed staff %d %d,%d-%d,%d\n", t.staff, t.box.left, t.box.top, t.box.right, t.box.bottom);
      }
      EXPECT_GE(s.recall(), p.recall);
      EXPECT_GE(s.precision(), p.precision);
    }
  }
}

TEST(TupletPages, TheTripletsAndImpliedOptionsSwitchTheSearch) {
  const pagegen::NotePage marked = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(kTripletPage));
  const pagegen::NotePage implied = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(kImpliedPage));
  const struct {
    const char* name;
    const pagegen::NotePage& page;
    uint16_t on, off;
    bool found;
  } cases[] = {
      {"Triplets off: no 3 is looked for", marked, 0, kRecogTriplets | kRecogImplied, false},
      {"Triplets on", marked, kRecogTriplets, kRecogImplied, true},
      {"beamed groups without a 3, Triplets on", implied, kRecogTriplets, kRecogImplied, false},
      {"beamed groups without a 3, Triplets and Implied on", implied, kRecogTriplets | kRecogImplied, 0, true},
      {"Implied alone searches nothing", implied, kRecogImplied, kRecogTriplets, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const notescore::ArcScore s =
        notescore::MatchTuplets(c.page.tuplets, Recognise(c.page, 0, c.on, c.off), Reach(c.page, 0));
    if (c.found) {
      EXPECT_GT(s.recall(), 0.5);
    } else {
      EXPECT_EQ(s.recognised, 0);
    }
  }
}

// What the text step made of an engraved page recognised with the option bits given on (the
// program's default options besides): every lyric syllable and every text written below the top
// of the page's first staff (the title stands above it).
struct PageWords {
  std::vector<std::string> syllables, texts;
};
PageWords RecogniseWords(const std::string& tif, uint16_t on) {
  PageWords out;
  std::string error;
  const bool read = test::RecognizeImageFile(
      test::JoinPath(VUVOZE_TEST_DATA_DIR, tif), on,
      [&](CStoreContext& context) {
        ScoreHeader* header = context.m_pHeader;
        auto enter = [&](int system, int staff) {
          return LeaveToHeader(header, 1) && GoToPart(header, 1, 0) && GoToPage(header, 1, 0) &&
                 GoToSystem(header, 1, system) && GoToStaff(header, 1, staff);
        };
        int firstStaffTop = -1;
        for (int s = 0; enter(s, 0); ++s)
          for (int t = 0; enter(s, t); ++t) {
            const Rect16 staff = *GetStaffRect(header, 1);
            if (firstStaffTop < 0) firstStaffTop = staff.top;
            CVrteCursor columns(&context, 1, -1);
            for (int at = columns.Next(); at >= 0; at = columns.Next()) {
              if (!columns.GetColumnRecord()) continue;
              const CLyricText lyric(columns.GetLyric(), kSyllableWordEnd);
              for (int v = 0; v < lyric.GetVerseCount(); ++v) out.syllables.push_back(lyric.GetVerse(v));
            }
            WalkRecords(RowStaffBlock(header, 1), 0, [&](int at, SymbolRecord* r) {
              if (r->m_dwTag == kTagText && staff.top + r->m_rcBounds.bottom > firstStaffTop)
                out.texts.push_back(CLyricText(CTextCursor(&context, 1, at).GetText(), kSyllableWordEnd).GetVerse(0));
              return true;
            });
          }
        LeaveToHeader(header, 1);
      },
      &error);
  EXPECT_TRUE(read) << tif << ": " << error;
  return out;
}

// Engraved pages of triplets over a bass staff (tests/recognition/engraved: tuplet_brackets of
// one engraver, tuplets_song of another, whose italic 3 was not read, every bracket left to
// the text step): a bracket's number and its ends below the upper staff are no lyric syllables
// ("wsD", "LJW Usu" with extenders) and no texts, whether lyrics are looked for under the
// last staff of a system or not (the brackets' reading is held by the guard of engraved pages).
TEST(TupletPages, ABracketsNumberIsNoSyllable) {
  for (const char* tif : {"engraved/tuplet_brackets.tif", "engraved/tuplets_song.tif"})
    for (const uint16_t lyrics : {uint16_t(0), kRecogLyricsUnderLastStaff}) {
      SCOPED_TRACE(std::string(tif) + (lyrics ? " with lyrics under the last staff" : ""));
      const PageWords words = RecogniseWords(tif, uint16_t(kRecogText | kRecogTriplets | lyrics));
      EXPECT_EQ(words.syllables, std::vector<std::string>{});
      EXPECT_EQ(words.texts, std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace vuvoze
