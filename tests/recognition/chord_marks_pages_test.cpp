// The marks and dots of the chords of generated note pages, sought around each chord where the
// page's truth puts its heads and stem (so that only the mark and dot searches are measured):
// found per class, and the false finds, held at the level reached.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "common/test_env.h"
#include "line_pages.h"
#include "notescore/note_score.h"
#include "pagegen/note_page.h"
#include "recog_test_util.h"
#include "recognition/driver/chord_dots.h"
#include "recognition/driver/chord_marks.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/stave_params.h"
#include "store/store_context.h"

namespace vuvoze::test {
namespace {

// The mark bits of the truth and of the stem record, by class.
struct MarkClass {
  const char* name;
  unsigned truth;
  int32_t found;
};
constexpr MarkClass kClasses[] = {
    {"staccato above", pagegen::kMarkStaccatoAbove, kMarkStaccatoAbove},
    {"staccato below", pagegen::kMarkStaccatoBelow, kMarkStaccatoBelow},
    {"accent above", pagegen::kMarkAccentAbove, kMarkAccentAbove},
    {"accent below", pagegen::kMarkAccentBelow, kMarkAccentBelow},
    {"tenuto above", pagegen::kMarkTenutoAbove, kMarkTenutoAbove},
    {"tenuto below", pagegen::kMarkTenutoBelow, kMarkTenutoBelow},
    {"soft accent above", pagegen::kMarkSoftAccentAbove, kMarkSoftAccentAbove},
    {"soft accent below", pagegen::kMarkSoftAccentBelow, kMarkSoftAccentBelow},
    {"fermata above", pagegen::kMarkFermataAbove, kMarkFermataAbove},
    {"fermata below", pagegen::kMarkFermataBelow, kMarkFermataBelow},
    {"down bow", pagegen::kMarkDownBow, kMarkDownBow},
    {"up bow", pagegen::kMarkUpBow, kMarkUpBow},
};

struct Tally {
  int truth = 0, found = 0, falseFinds = 0;
};

Rect RectOf(const pagegen::SignBox& b) { return {b.left, b.top, b.right, b.bottom}; }

// A stem record as note localisation leaves it for a chord of the truth.
CStemRecord StemOf(const pagegen::ChordTruth& c) {
  CStemRecord s;
  s.stemRect = RectOf(c.stemBox);
  s.direction = c.stem == pagegen::StemDir::kUp ? 0 : 1;
  s.hasFilledHeads = c.value >= pagegen::kValueQuarter ? 1 : 0;
  for (const pagegen::HeadTruth& h : c.heads) {
    if (s.headCount >= kMaxHeads) break;
    CNoteRecord& n = s.heads[s.headCount++];
    n.kept = 1;
    n.box = RectOf(h.box);
    n.position = h.position;
    n.filled = s.hasFilledHeads;
    n.left = n.box.right <= s.stemRect.left + 1 ? 1 : 0;
  }
  // The heads left of the stem first, as localisation stores them.
  std::stable_sort(s.heads, s.heads + s.headCount,
                   [](const CNoteRecord& a, const CNoteRecord& b) { return a.left > b.left; });
  s.BuildHeadOrder();
  s.UpdateHeadBoxes();
  s.UpdateBounds(1);
  return s;
}

// The staff's parameters with the head width of the chord's own heads.
CStaveParams ParamsOf(const StaveEntry& e, const pagegen::ChordTruth& c) {
  CStaveParams p;
  const int H = e.sample[0].y[4] - e.sample[0].y[0];
  p.SetUp(&e, &Geo(), ((H + 16) >> 5) + ((H + 2) >> 2), ((H + 8) >> 4) + ((H + 2) >> 2));
  const int w = c.heads.empty() ? p.filledHeadWidth.mean : c.heads[0].box.right - c.heads[0].box.left;
  p.filledHeadWidth = p.openHeadWidth = {w, 1, w};
  return p;
}

// A generated page of the kind with its staves detected; false when they were not.
bool SetUpNotePage(const std::string& kind, pagegen::NotePage* page) {
  *page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe("systems=6 seed=11 kind=" + kind));
  static TestPage test;
  test = TestPage{pagegen::RecognitionDib(*page->page.image), page->page.truth};
  return SetUpPage(test) == 1 && Geo().m_pStavesTable && Geo().m_pStavesTable->staffCount == int(page->staves.size());
}

TEST(ChordMarksPages, MarksOfEachClassAreFoundAroundTheChords) {
  pagegen::NotePage page;
  ASSERT_TRUE(SetUpNotePage("marks", &page));
  Geo().m_bBowings = true;
  std::map<std::string, Tally> tally;
  for (const pagegen::ChordTruth& c : page.chords) {
    if (c.stemBox.right <= c.stemBox.left) continue;
    const StaveEntry& e = Geo().m_pStavesTable->entries[c.staff];
    const CStaveParams params = ParamsOf(e, c);
    CStemRecord stem = StemOf(c);
    FindArticulations(stem, params);
    for (const MarkClass& k : kClasses) {
      Tally& t = tally[k.name];
      const bool drawn = c.marks & k.truth, found = stem.marks & k.found;
      t.truth += drawn;
      t.found += drawn && found;
      t.falseFinds += found && !drawn;
    }
  }
  Geo().m_bBowings = false;
  // Held: each class found at least this often (the drawn counts of seed 11 in the comments)
  // and never falsely (a soft accent's wedge standing over a head is no fermata); staccato dots
  // touching a head or a stem are missed.
  const std::map<std::string, Tally> held = {
      {"staccato above", {0, 7, 0}},      // of 9
      {"staccato below", {0, 10, 0}},     // of 15
      {"accent above", {0, 8, 0}},        // of 8
      {"accent below", {0, 18, 0}},       // of 18
      {"tenuto above", {0, 7, 0}},        // of 7
      {"tenuto below", {0, 6, 0}},        // of 6
      {"soft accent above", {0, 9, 0}},   // of 9
      {"soft accent below", {0, 11, 0}},  // of 11
      {"fermata above", {0, 12, 0}},      // of 12
      {"fermata below", {0, 0, 0}},       // none drawn
      {"down bow", {0, 4, 0}},            // of 4
      {"up bow", {0, 9, 0}},              // of 9
  };
  for (const MarkClass& k : kClasses) {
    const Tally& t = tally[k.name];
    std::printf("[ marks    ] %-18s drawn %3d found %3d false %3d\n", k.name, t.truth, t.found, t.falseFinds);
    EXPECT_GE(t.found, held.at(k.name).found) << k.name;
    EXPECT_LE(t.falseFinds, held.at(k.name).falseFinds) << k.name;
  }
}

TEST(ChordMarksPages, DotsOfTheChordsAreFound) {
  pagegen::NotePage page;
  ASSERT_TRUE(SetUpNotePage("values", &page));
  int dotted = 0, found = 0, falseDots = 0;
  for (const pagegen::ChordTruth& c : page.chords) {
    if (c.stemBox.right <= c.stemBox.left && c.heads.empty()) continue;
    const StaveEntry& e = Geo().m_pStavesTable->entries[c.staff];
    const CStaveParams params = ParamsOf(e, c);
    CStemRecord stem = StemOf(c);
    if (stem.stemRect.IsEmpty()) stem.stemRect = stem.headBox;
    FindAugmentationDots(stem, params);
    ChooseDots(stem);
    dotted += c.dots > 0;
    found += c.dots > 0 && stem.dots == c.dots;
    falseDots += stem.dots != c.dots && !(c.dots > 0);
  }
  std::printf("[ dots     ] dotted %3d found %3d false %3d of %zu chords\n", dotted, found, falseDots,
              page.chords.size());
  // Held: every dotted chord of the page (11 with seed 11) read with its dots, none falsely.
  EXPECT_GE(dotted, 11);
  EXPECT_EQ(found, dotted);
  EXPECT_EQ(falseDots, 0);
}

// The engraved page of bow marks (engraved/bowings.ly): quarter notes on every staff position
// from the C below the staff to the C two ledger lines above it, each under a down-bow or an
// up-bow mark, the marks alternating, then the melody F E D C in F major twice, and F. The bar
// of a down-bow mark, its legs hanging toward the note under it, was taken for a beam over the
// note's stem: stretched up to it, the stem of a note on or near the top line had its head in
// its middle and went with its note (21 of the 39 notes sounded right, Bowings on or off); a
// stem whose end came within a few rows of the mark's leg took the leg in, which hid the mark
// from the bowing search (3 down-bow marks of 20 unread). Bowings on or off, every note is
// read; with Bowings on each note carries its mark.
TEST(ChordMarksPages, BowMarksOverNotesLeaveEveryNoteAndAreReadWithBowings) {
  constexpr uint8_t kDown = 0x80, kUp = 0x40;  // the stem's bowing bits
  const int scale[] = {60, 62, 64, 65, 67, 69, 70, 72, 74, 76, 77, 79, 81, 82, 84};
  std::vector<std::pair<int, uint8_t>> printed;
  for (int system = 0; system < 2; ++system)
    for (int i = 0; i < 15; ++i) printed.push_back({scale[i], (i % 2 == system) ? kDown : kUp});
  const int melody[] = {77, 76, 74, 72};
  for (int bar = 0; bar < 2; ++bar)
    for (int i = 0; i < 4; ++i) printed.push_back({melody[i], i % 2 ? kUp : kDown});
  printed.push_back({77, 0});
  for (const bool bowings : {false, true}) {
    SCOPED_TRACE(bowings ? "Bowings on" : "Bowings off");
    std::vector<notescore::ScoredChord> chords;
    std::string error;
    ASSERT_TRUE(RecognizeImageFile(
        JoinPath(VUVOZE_TEST_DATA_DIR, "engraved/bowings.tif"), bowings ? kRecogBowings : 0,
        [&](CStoreContext& context) { chords = notescore::ReadScoreChords(context.m_pHeader, {}); }, &error,
        bowings ? 0 : kRecogBowings))
        << error;
    std::vector<int> keys, wanted;
    int marksRight = 0;
    for (const notescore::ScoredChord& c : chords) {
      if (c.heads.empty()) continue;  // the rests that end the first two systems
      const size_t i = keys.size();
      for (const notescore::ScoredHead& h : c.heads) keys.push_back(h.key);
      const uint8_t bow = c.fermata & (kDown | kUp);
      if (i < printed.size() && bow == (bowings ? printed[i].second : 0)) ++marksRight;
    }
    for (const auto& p : printed) wanted.push_back(p.first);
    EXPECT_EQ(keys, wanted);
    std::printf("[ bowings  ] %s: %d of %zu chords with their marks\n", bowings ? "on" : "off", marksRight,
                printed.size());
    EXPECT_EQ(marksRight, int(printed.size()));
  }
}

}  // namespace
}  // namespace vuvoze::test
