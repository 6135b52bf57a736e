// Clefs: the choice at a staff's start, the spans of a profile, the C clef's line, and every
// clef kind found at the staff start and as a change on generated pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "images/image_files.h"
#include "pagegen/glyph_painter.h"
#include "pagegen/pagegen.h"
#include "pagegen/print_recipe.h"
#include "recognition/classifiers/clefs.h"
#include "recognition/classifiers/key_signatures.h"
#include "recognition/geometry/recog_page.h"
#include "sign_test_util.h"

namespace vuvoze::test {
namespace {

TEST(Clefs, TheStaffStartTakesTheBestScoreOverItsThreshold) {
  const Rect16 t(1, 0, 2, 0), b(3, 0, 4, 0), c(5, 0, 6, 0);
  const struct {
    double treble, bass, c;
    int cType, want;
  } cases[] = {
      {0.70, 0.72, 0.60, 4, 2},  // bass over its threshold and not below C beats a lower treble
      {0.70, 0.65, 0.60, 4, 1},  // treble over its threshold and the best
      {0.70, 0.70, 0.50, 4, 1},  // treble wins a tie with bass
      {0.60, 0.70, 0.70, 3, 2},  // bass wins a tie with C
      {0.64, 0.66, 0.55, 5, 0},  // each exactly at its threshold: no clef
      {0.641, -1, -1, 0, 1},     // just over
      {-1, 0.661, -1, 0, 2},     //
      {-1, -1, 0.551, 5, 5},     // C gives its line's type
      {0.90, 0.50, 0.95, 3, 3},  // treble below C falls to C (bass under its threshold)
      {-1, -1, -1, 0, 0},        // nothing scored
  };
  for (const auto& k : cases) {
    StartClefScores s;
    s.treble = k.treble;
    s.bass = k.bass;
    s.c = k.c;
    s.trebleRect = t;
    s.bassRect = b;
    s.cRect = c;
    s.cType = k.cType;
    Rect16 out(9, 9, 9, 9);
    const int got = DecideStaffStartClef(s, &out);
    EXPECT_EQ(got, k.want) << k.treble << " " << k.bass << " " << k.c;
    const Rect16 want = k.want == 0 ? Rect16(9, 9, 9, 9) : k.want == 1 ? t : k.want == 2 ? b : c;
    EXPECT_EQ(out.left, want.left) << k.treble << " " << k.bass << " " << k.c;
  }
}

TEST(Clefs, AProfileSpanToleratesFewShallowDips) {
  const struct {
    std::vector<int16_t> v;
    int start, thr;
    int want, first, last, peak;
  } cases[] = {
      {{0, 5, 20, 30, 25, 0}, 3, 12, 30, 2, 4, 3},           // a plain span
      {{0, 5, 20, 30, 25, 0}, 1, 12, -1, 1, 0, 0},           // nothing at the start column
      {{0, 20, 30, 12, 11, 30, 40, 0}, 1, 12, 40, 1, 6, 6},  // dips to 5/6 of thr are crossed
      {{0, 20, 30, 9, 30, 0}, 1, 12, 30, 1, 2, 2},           // a dip to 5/6 of thr ends it
      {{0, 20, 40, 20, 40, 0}, 3, 12, 40, 1, 4, 2},          // the first of equal peaks walking left
      // thr 12: more than 3 dips in a row end the span at the last column before the fourth.
      {{30, 12, 12, 12, 12, 12, 30}, 0, 12, 30, 0, 3, 0},
  };
  for (const auto& k : cases) {
    int start = k.start, end = -7, peak = -7;
    const int got = FindProfileSpan(k.v.data(), int(k.v.size()), k.thr, &start, &end, &peak);
    EXPECT_EQ(got, k.want) << k.start;
    if (got < 0) continue;
    EXPECT_EQ(start, k.first) << k.start;
    EXPECT_EQ(end, k.last) << k.start;
    EXPECT_EQ(peak, k.peak) << k.start;
  }
}

TEST(Clefs, TheCClefsLineComesFromWhereItsBodySits) {
  // Staff 100 .. 180 (a quarter is 20): a body shifted by less than half that quarter is alto,
  // higher tenor, lower mezzo-soprano.
  const struct {
    int top, bottom, want;
  } cases[] = {{100, 180, kClefAlto},         {109, 189, kClefAlto}, {91, 171, kClefAlto},
               {110, 190, kClefMezzoSoprano}, {90, 170, kClefTenor}, {70, 150, kClefTenor}};
  for (const auto& k : cases) EXPECT_EQ(CClefType(100, 180, k.top, k.bottom), k.want) << k.top;
}

// The page of every clef: the five kinds in turn on fifteen staves with keys and times of the
// grid, each staff ending in a clef change (every kind at least twice) in front of its bar.
pagegen::SignRecipe ClefRecipe() {
  pagegen::SignRecipe r;
  for (int k = 0; k < 15; ++k)
    r.staves.push_back({pagegen::ClefKind(k % pagegen::kClefKinds), (k * 11) % 15 - 7,
                        pagegen::GridTimeSigs()[size_t(k) % pagegen::GridTimeSigs().size()]});
  return r;
}

TEST(Clefs, EveryClefKindIsFoundAtTheStaffStartAndAsAChange) {
  // Right per clef kind (treble, bass, mezzo-soprano, alto, tenor), held at the level
  // measured: at the staff start 3 of each kind, as a change 4, 3, 3, 3, 2. A change counts
  // when it is the only clef found in its gap. Misses: every change on heavy pages (the small
  // clefs score just under the change threshold once their strokes thicken).
  const struct {
    const char* degradation;
    int start[pagegen::kClefKinds], change[pagegen::kClefKinds];
  } held[] = {
      {"clean", {3, 3, 3, 3, 3}, {4, 3, 3, 3, 2}},    {"blur", {3, 3, 3, 3, 3}, {4, 3, 3, 3, 2}},
      {"heavy", {3, 3, 3, 3, 3}, {0, 0, 0, 0, 0}},    {"thin", {3, 3, 3, 3, 3}, {4, 3, 3, 3, 2}},
      {"speckled", {3, 3, 3, 3, 3}, {4, 3, 3, 3, 2}},
  };
  for (const auto& h : held) {
    const Degradation* d = nullptr;
    for (const Degradation& x : Degradations())
      if (std::string(x.name) == h.degradation) d = &x;
    ASSERT_NE(d, nullptr);
    SetUpSignPage s = SetUpSigns(WithDegradation(ClefRecipe(), *d));
    ASSERT_TRUE(s.ok) << h.degradation << ": " << s.error;
    int start[pagegen::kClefKinds] = {}, change[pagegen::kClefKinds] = {};
    std::string misses;
    for (size_t k = 0; k < s.page.staves.size(); ++k) {
      const auto& t = s.page.staves[k];
      Rect16 r(-1, -1, -1, -1);
      const int got = RecognizeStaffStartClef(s.Probe(k), &r);
      const Rect16 truth = BoxOf(t.clefBox);
      // The clef's box is its body: inside the drawn glyph (the F clef's may miss its dots, or on
      // thin strokes its head's left edge) and covering most of it.
      const int overlap = std::min(r.right, truth.right) - std::max(r.left, truth.left);
      if (got == ClefTypeOf(t.clef) && r.left >= truth.left - 3 && r.right <= truth.right + 4 &&
          2 * overlap > truth.right - truth.left)
        ++start[int(t.clef)];
      else
        misses += " start " + std::to_string(k) + ":" + std::to_string(got) + "(" + std::to_string(r.left) + ".." +
                  std::to_string(r.right) + " of " + std::to_string(truth.left) + ".." + std::to_string(truth.right) +
                  ")";
      EXPECT_GE(r.left, s.Staff(k).left) << h.degradation << " " << k;
      // The gap of the last measure: from the last note's head to the bar.
      int from = t.clefBox.right;
      for (const auto& n : t.notes) from = std::max(from, n.headBox.right + 2);
      const std::vector<ClefFind> changes = RecognizeClefChanges(s.Probe(k), Rect16(from, 0, t.barX + 2, 0));
      const Rect16 ct = BoxOf(t.changeBox);
      if (changes.size() == 1 && changes[0].type == kClefChangeBit + ClefTypeOf(t.changeClef) &&
          changes[0].rect.left < ct.right && ct.left < changes[0].rect.right)
        ++change[int(t.changeClef)];
      else
        misses += " change " + std::to_string(k) + ":" + std::to_string(changes.size());
    }
    for (int c = 0; c < pagegen::kClefKinds; ++c) {
      EXPECT_GE(start[c], h.start[c]) << h.degradation << " " << pagegen::ClefName(pagegen::ClefKind(c)) << misses;
      EXPECT_GE(change[c], h.change[c]) << h.degradation << " " << pagegen::ClefName(pagegen::ClefKind(c)) << misses;
    }
  }
}

TEST(Clefs, ATimeSignatureInAMeasuresGapIsNoClefChange) {
  // The engraved page of time signatures after every key has no clef change. The gap searched
  // for one after a key change runs from the key's end to the next bar and so holds the time
  // signature after the key: the 3 over the 2 of 3/2 after five flats (the eleventh system)
  // stands where a small treble clef would, as high and about as wide, and was found as a clef
  // change. A small G clef's tail hangs below the staff; the digits end on its bottom line.
  const TestPage page = LoadTestPage("engraved/time_keys_2.tif");
  ASSERT_EQ(SetUpPage(page), 1);
  const StavesTable& table = *Geo().m_pStavesTable;
  ASSERT_EQ(table.staffCount, 13);
  std::vector<int16_t> work(size_t(SignWorkWords(Geo())));
  constexpr int kTimeGapStaff = 10, kTimeGapFrom = 1077, kTimeGapTo = 1538;  // key's end to the bar's right
  const SignProbe probe{Geo(), table.entries[kTimeGapStaff], work.data()};
  const std::vector<ClefFind> found = RecognizeClefChanges(probe, Rect16(kTimeGapFrom, 0, kTimeGapTo, 0));
  EXPECT_TRUE(found.empty()) << found.size() << " found, the first at " << (found.empty() ? 0 : found[0].rect.left);
}

TEST(Clefs, TheEngravedPagesClefsAndKeysAreFound) {
  // Engraved pages: every staff's clef at its start (the choir's tenors read the octave treble,
  // the 8 hanging under the clef's tail; every other treble clef stays plain) and the key that
  // clef lets the search find; the quartet's viola reads the alto clef and its cello the tenor
  // clef, with two flats each, and common time right after them.
  const struct {
    const char* name;
    std::vector<int> clefs;  // per staff of a system
    int key;
  } pages[] = {
      {"melody", {kClefTreble}, 1},
      {"piano", {kClefTreble, kClefBass}, 0},
      {"choir", {kClefTreble, kClefTreble, kClefTrebleOctave, kClefBass}, 0},
      {"quartet", {kClefTreble, kClefTreble, kClefAlto, kClefTenor}, -2},
      {"accidentals", {kClefTreble, kClefBass}, 0},
      // Percussion clefs of two engravers (two bars; a narrow box), which no scorer takes: a
      // staff left without a clef played in the treble clef.
      {"drums", {kClefPercussion, kClefTreble}, 0},
      {"drum_song", {kClefPercussion}, 0},
  };
  for (const auto& pg : pages) {
    const TestPage page = LoadTestPage(std::string("engraved/") + pg.name + ".tif");
    ASSERT_EQ(SetUpPage(page), 1) << pg.name;
    const StavesTable& table = *Geo().m_pStavesTable;
    ASSERT_GT(table.staffCount, 0) << pg.name;
    std::vector<int16_t> work(size_t(SignWorkWords(Geo())));
    for (int k = 0; k < table.staffCount; ++k) {
      const SignProbe probe{Geo(), table.entries[k], work.data()};
      Rect16 boxes[kKeyAreaBoxes];
      const int clef = RecognizeStaffStartClef(probe, &boxes[0]);
      EXPECT_EQ(clef, pg.clefs[size_t(k) % pg.clefs.size()]) << pg.name << " staff " << k;
      for (Rect16& b : boxes) b = boxes[0];
      const int key = FindKeySignature(probe, true, clef, boxes);
      EXPECT_EQ(key, pg.key > 0   ? kKeySharps + pg.key
                     : pg.key < 0 ? kKeyFlats - pg.key
                                  : 0)
          << pg.name << " staff " << k;
    }
  }
}

// The octave treble is told by the 8 under the clef's tail; nothing else under a plain treble
// clef makes one, in any print. Pages of the engraver printed as the guard prints them, and
// printed heavier with specks (each seed a different sprinkling): every staff keeps its clef.
// Heavier and speckled, a plain treble clef of the quartet was read as the octave treble (three
// seeds of seven) and one of the choir's (two seeds): the system's bracket, a line through the
// whole window under the clef, was taken for ink reaching deeper than any clef's tail, and a few
// specks beside the tail for the columns of an 8 that thin print had opened.
TEST(Clefs, ThePlainAndTheOctaveTrebleClefsHoldInEveryPrint) {
  const struct {
    const char* name;
    std::vector<int> clefs;  // per staff of a system
  } pages[] = {
      {"choir", {kClefTreble, kClefTreble, kClefTrebleOctave, kClefBass}},
      {"quartet", {kClefTreble, kClefTreble, kClefAlto, kClefTenor}},
  };
  constexpr int kSpecks = 4000;  // as the guard's speckled print
  constexpr unsigned kSeeds = 7;
  std::vector<std::string> prints(std::begin(pagegen::kPrintVariants), std::end(pagegen::kPrintVariants));
  for (unsigned seed = 1; seed <= kSeeds; ++seed) prints.push_back("heavier+specks " + std::to_string(seed));
  for (const auto& pg : pages) {
    int format = 0;
    const ShellPtr shell = LoadImageFile(
        vuvoze::test::JoinPath(VUVOZE_TEST_DATA_DIR, std::string("engraved/") + pg.name + ".tif"), &format);
    ASSERT_TRUE(shell && GetListCount(shell.get()) == 1) << pg.name;
    for (const std::string& print : prints) {
      SCOPED_TRACE(std::string(pg.name) + " " + print);
      const bool specks = print.rfind("heavier+specks", 0) == 0;
      const ImagePtr printed = pagegen::PrintVariant(*GetListItem(shell.get(), 0), specks ? "heavier" : print);
      ASSERT_NE(printed, nullptr);
      if (specks) {
        std::mt19937 rng(unsigned(std::stoul(print.substr(print.rfind(' ') + 1))));
        pagegen::SpecklePage(printed.get(), kSpecks, rng);
      }
      ASSERT_EQ(SetUpPage(PageAsRecognised(*printed)), 1);
      const StavesTable& table = *Geo().m_pStavesTable;
      ASSERT_EQ(table.staffCount, 12);
      std::vector<int16_t> work(size_t(SignWorkWords(Geo())));
      for (int k = 0; k < table.staffCount; ++k) {
        const SignProbe probe{Geo(), table.entries[k], work.data()};
        Rect16 box;
        EXPECT_EQ(RecognizeStaffStartClef(probe, &box), pg.clefs[size_t(k) % pg.clefs.size()]) << "staff " << k;
      }
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
