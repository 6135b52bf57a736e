// Key signatures right of the clef: every key in every clef on generated pages, the choice
// between sharps and flats, and the clefs that have none.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/test_env.h"
#include "images/image_files.h"
#include "pagegen/print_recipe.h"
#include "recog_test_util.h"
#include "recognition/classifiers/clefs.h"
#include "recognition/classifiers/key_changes.h"
#include "recognition/classifiers/key_signatures.h"
#include "recognition/classifiers/time_signatures.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "sign_test_util.h"

namespace vuvoze::test {
namespace {

int ClefTypeOf(pagegen::ClefKind c) {
  switch (c) {
    case pagegen::ClefKind::kTreble:
      return kClefTreble;
    case pagegen::ClefKind::kBass:
      return kClefBass;
    case pagegen::ClefKind::kMezzo:
      return kClefMezzoSoprano;
    case pagegen::ClefKind::kAlto:
      return kClefAlto;
    case pagegen::ClefKind::kTenor:
      return kClefTenor;
  }
  return 0;
}

int KeyWordOf(int key) { return key > 0 ? kKeySharps | key : key < 0 ? kKeyFlats | -key : 0; }

TEST(KeySignatures, TheOrdersFollowTheEngraversPlaces) {
  for (int clef = 0; clef < pagegen::kClefKinds; ++clef)
    for (const bool flats : {false, true}) {
      const int* order = KeySignatureOrder(ClefTypeOf(pagegen::ClefKind(clef)), flats);
      ASSERT_NE(order, nullptr);
      const std::vector<int> drawn = pagegen::KeyPositions(pagegen::ClefKind(clef), flats ? -7 : 7);
      for (int i = 0; i < kMaxKeyAccidentals; ++i) EXPECT_EQ(order[i], drawn[size_t(i)]) << clef << " " << i;
    }
  // The octave clefs share the plain clefs' orders; the others have none.
  EXPECT_EQ(KeySignatureOrder(kClefTrebleOctave, true), KeySignatureOrder(kClefTreble, true));
  EXPECT_EQ(KeySignatureOrder(kClefBassOctave, false), KeySignatureOrder(kClefBass, false));
  for (const int type : {0, 6, 9, 10, 129}) {
    EXPECT_EQ(KeySignatureOrder(type, false), nullptr) << type;
    EXPECT_EQ(KeySignatureOrder(type, true), nullptr) << type;
  }
}

TEST(KeySignatures, EveryKeyInEveryClefIsFound) {
  // 75 staves (5 pages of 15): every clef with all 15 keys, time signatures cycling. Found
  // per degradation, held at the level measured. Thin strokes break the sharps' cross bars
  // and the flats' bowls apart (most keys of more than one accidental stop early); heavy
  // strokes fill a few sharps' middles.
  const struct {
    const char* degradation;
    int right;
  } held[] = {{"clean", 75}, {"blur", 75}, {"heavy", 72}, {"thin", 44}, {"speckled", 75}};
  for (const auto& h : held) {
    const Degradation* d = nullptr;
    for (const Degradation& x : Degradations())
      if (std::string(x.name) == h.degradation) d = &x;
    ASSERT_NE(d, nullptr);
    int right = 0, staves = 0;
    std::string misses;
    for (int clef = 0; clef < pagegen::kClefKinds; ++clef) {
      pagegen::SignRecipe r;
      for (int key = -7; key <= 7; ++key)
        r.staves.push_back({pagegen::ClefKind(clef), key, pagegen::GridTimeSigs()[size_t(key + 7) % 9]});
      r.notes = false;
      SetUpSignPage s = SetUpSigns(WithDegradation(r, *d));
      ASSERT_TRUE(s.ok) << h.degradation << ": " << s.error;
      for (size_t k = 0; k < s.page.staves.size(); ++k, ++staves) {
        const auto& t = s.page.staves[k];
        Rect16 boxes[kKeyAreaBoxes];
        for (Rect16& b : boxes) b = BoxOf(t.clefBox);
        const int got = FindKeySignature(s.Probe(k), true, ClefTypeOf(t.clef), boxes);
        if (got == KeyWordOf(t.key)) {
          ++right;
          for (size_t i = 0; i < t.keyBoxes.size(); ++i)
            EXPECT_NEAR(boxes[i].left, t.keyBoxes[i].left, 6) << h.degradation << " " << t.key << " #" << i;
          // Seven accidentals fill seven boxes; the eighth only carries where they end.
          if (t.keyBoxes.size() == 7) {
            EXPECT_EQ(boxes[7].left, boxes[6].right);
            EXPECT_EQ(boxes[7].right, boxes[6].right);
          }
        } else {
          misses += std::string(" ") + pagegen::ClefName(t.clef) + " " + std::to_string(t.key) + " read " +
                    std::to_string(got & 0x300 ? ((got & 0x200) ? -(got & 0xFF) : (got & 0xFF)) : 0) + ";";
        }
      }
    }
    EXPECT_EQ(staves, 75);
    EXPECT_GE(right, h.right) << h.degradation << ":" << misses;
  }
}

TEST(KeySignatures, ClefsWithoutOrdersHaveNoKeySignature) {
  pagegen::SignRecipe r;
  r.staves.push_back({pagegen::ClefKind::kTreble, 3, {4, 4}});
  r.notes = false;
  SetUpSignPage s = SetUpSigns(r);
  ASSERT_TRUE(s.ok) << s.error;
  const Rect16 clef = BoxOf(s.page.staves[0].clefBox);
  for (const int type : {0, 6, 9}) {
    Rect16 boxes[kKeyAreaBoxes];
    for (Rect16& b : boxes) b = clef;
    EXPECT_EQ(FindKeySignature(s.Probe(0), true, type, boxes), 0) << type;
    for (const Rect16& b : boxes) EXPECT_EQ(b, clef) << "boxes are left alone";
  }
  Rect16 boxes[kKeyAreaBoxes];
  for (Rect16& b : boxes) b = clef;
  EXPECT_EQ(FindKeySignature(s.Probe(0), true, kClefTrebleOctave, boxes), kKeySharps | 3);
}

// What the key search at the staff start asks of a shape that stands apart from the
// accidentals before it: common time (4), cut time (2) and stacked digits (their reading) are
// no accidentals, and accidentals are no time signature. Any reading vetoes the key, so a time
// signature read as another still counts as told; read exactly is counted too. Per kind on
// every degradation (5 clefs x the nine times of the grid, each after a key of five
// accidentals: 225), held at the level measured:
// every time signature is told on all but thin pages; read exactly all but 12/8 (its 1 looks
// like the cut line) and 5/4 (read 4/4, on blurred pages 6/4). Heavy strokes fill the cut
// line into the C (read as common) and read 3/4 as cut; thin strokes break the C apart, leave
// 12/8, 5/4 and the Cs untold and make nine thin accidentals look like time signatures.
TEST(KeySignatures, TimeSignaturesAreToldFromAccidentals) {
  struct Level {
    const char* degradation;
    int common, cut, digits;  // read exactly, of 5, 5 and 35
    int told;                 // time signatures read as any time signature, of 45
    int accidentalsTaken;     // of 225
  };
  const Level held[] = {{"clean", 5, 5, 25, 45, 0},
                        {"blur", 5, 5, 25, 45, 0},
                        {"heavy", 5, 0, 20, 45, 0},
                        {"thin", 0, 0, 25, 30, 9},
                        {"speckled", 5, 5, 25, 45, 0}};
  const std::vector<pagegen::TimeSig>& times = pagegen::GridTimeSigs();
  for (const Level& level : held) {
    const Degradation* d = nullptr;
    for (const Degradation& x : Degradations())
      if (std::string(x.name) == level.degradation) d = &x;
    ASSERT_NE(d, nullptr);
    int common = 0, cut = 0, digits = 0, told = 0, taken = 0, accidentals = 0;
    std::string wrong;
    // Three times a page, each in every clef.
    for (size_t first = 0; first < times.size(); first += 3) {
      pagegen::SignRecipe r;
      for (int clef = 0; clef < pagegen::kClefKinds; ++clef)
        for (size_t i = first; i < first + 3 && i < times.size(); ++i)
          r.staves.push_back({pagegen::ClefKind(clef), (clef % 2 ? -5 : 5), times[i]});
      r.notes = false;
      SetUpSignPage s = SetUpSigns(WithDegradation(r, *d));
      ASSERT_TRUE(s.ok) << level.degradation << ": " << s.error;
      for (size_t k = 0; k < s.page.staves.size(); ++k) {
        const auto& t = s.page.staves[k];
        Rect16 box = BoxOf(t.timeBox);
        const int got = LooksLikeTimeSignature(s.Probe(k), &box);
        told += got != 0;
        const int want =
            t.time.numerator == 0 ? (t.time.denominator == 4 ? 4 : 2) : t.time.numerator * 256 + t.time.denominator;
        if (got == want) {
          (want == 4 ? common : want == 2 ? cut : digits) += 1;
        } else {
          wrong += std::string(" ") + pagegen::ClefName(t.clef) + " " + pagegen::TimeSigName(t.time) + " read " +
                   std::to_string(got) + ";";
        }
        for (const pagegen::SignBox& a : t.keyBoxes) {
          Rect16 b = BoxOf(a);
          ++accidentals;
          if (LooksLikeTimeSignature(s.Probe(k), &b) != 0) ++taken;
        }
      }
    }
    EXPECT_EQ(accidentals, 225);
    EXPECT_GE(common, level.common) << level.degradation << ":" << wrong;
    EXPECT_GE(cut, level.cut) << level.degradation << ":" << wrong;
    EXPECT_GE(digits, level.digits) << level.degradation << ":" << wrong;
    EXPECT_GE(told, level.told) << level.degradation << ":" << wrong;
    EXPECT_LE(taken, level.accidentalsTaken) << level.degradation;
  }
}

// The key word of an engraved page's truth token "key:time" ("0", "3#", "5b").
int EngravedKeyWord(const std::string& token) {
  const std::string key = token.substr(0, token.find(':'));
  if (key == "0") return 0;
  const int n = std::stoi(key.substr(0, key.size() - 1));
  return (key.back() == '#' ? kKeySharps : kKeyFlats) | n;
}

// The bars inside a staff of an engraved page: runs of columns inked from the top line to the
// bottom line and ending within a quarter space of them (a cut time's line reaches further,
// stems and the signs' strokes fall short; a speck may touch), standing alone in the middle of
// every space (heavy print joins a time signature's digits into such columns). Per bar, the x a
// key change is searched from: a unit right of its last column. The bar that ends the staff
// (within a space of its end) is left out.
std::vector<int> EngravedInnerBars(const SignProbe& p) {
  const StaveEntry& e = p.staff;
  const int U = p.page.m_nRecogUnit;
  std::vector<int> bars;
  int first = -1;
  for (int x = e.left; x < e.right; ++x) {
    int L[5];
    StaffLinesAt(e, x, L);
    const int space = (L[4] - L[0]) / 4;
    const LineRun run = ColumnRunThrough(p.page, x, L[2]);
    const bool full = run.black && std::abs(run.start - L[0]) < space / 4 && std::abs(run.end - L[4]) < space / 4;
    if (full && first < 0) first = x;
    if (full || first < 0) continue;
    // A speck may touch the bar in one space, no more.
    int exact = 0;
    bool alone = e.right - x > space;
    for (int k = 0; alone && k < 4; ++k) {
      const LineRun r = RowRunThrough(p.page, first, (L[k] + L[k + 1]) / 2);
      alone = r.start >= first - U && r.end <= x + U;
      exact += r.start >= first - 1 && r.end <= x + 1;
    }
    if (alone && exact >= 3) bars.push_back(x - 1 + U);
    first = -1;
  }
  return bars;
}

// The engraver's pages of every time signature after every key (engraved/time_keys_1 to 3,
// thirteen one-staff systems of five measures each: every key of 0 to 7 sharps and 1 to 7 flats
// at some system's start and as a change after a bar, with the naturals that cancel the key
// before), in every print of the engraved-page guard. Per system, the key found right of the
// clef and the key in force after each of its four inner bars must be the engraver's: a key
// misread moves the time signature after it and every pitch it holds. Held per print at the
// level reached, of 39 systems. A flat whose stem came out three or four pixels wide (at 200
// dpi, and heavier) had the column where its bowl is looked for inside the bowl's hollow, and
// the key stopped before it (29 systems right at 200 dpi, 32 heavier). The 2 of a 2/4 after
// the three flats of a change from four sharps was matched as a fourth flat, and read as a time
// signature it took the whole new key with it: only the naturals before it were read (38
// clean, 36 heavier, 35 turned, 37 at 200 dpi). Heavier, the three naturals before four sharps
// touch: the first one's right stroke and the second one's left were measured as one stroke,
// whose rows are the second one's, so no natural was read and they were taken for flats (37).
// Heavier and speckled, a key sharp whose box took in a column of the higher sharp before it,
// touching it, was refused as a stroke running on above the sign: changes to six sharps (heavier
// 38) and to seven (speckled 38) stopped short. Turned, a natural's stroke steps a column
// aside partway down and no single column held all of it: measured short, the first natural of
// a change from seven sharps and the second of one from five were refused, and with them the
// change and every later key of the system (36). Turned and at 200 dpi, the seven naturals
// before one flat are set so tight that the fifth one's left stroke stands in the columns of the
// fourth one's right stroke, and the search right of the fourth found no more: the naturals' box
// ended early, the flat was looked for among the unread naturals and the change read as
// naturals alone (38 each).
TEST(KeySignatures, TheEngraversKeysAreReadAtEachSystemStartAndAfterEachBarInEveryPrint) {
  const int held[] = {39, 39, 39, 39, 39, 39};  // of 39 systems, in the order of the prints
  static_assert(std::size(held) == std::size(pagegen::kPrintVariants));
  for (size_t v = 0; v < std::size(pagegen::kPrintVariants); ++v) {
    const std::string variant(pagegen::kPrintVariants[v]);
    int right = 0, systems = 0;
    std::string misses;
    for (const char* name : {"time_keys_1", "time_keys_2", "time_keys_3"}) {
      EngravedSignPage page = SetUpEngravedSignPage(name, variant);
      ASSERT_TRUE(page.ok) << page.error;
      std::vector<std::vector<int>> truth;
      for (const std::string& line : page.truth) {
        std::istringstream tokens(line);
        truth.emplace_back();
        for (std::string t; tokens >> t;) truth.back().push_back(EngravedKeyWord(t));
      }
      for (size_t k = 0; k < truth.size(); ++k, ++systems) {
        const SignProbe probe = page.Probe(k);
        const std::vector<int>& want = truth[k];
        const std::vector<int> bars = EngravedInnerBars(probe);
        ASSERT_EQ(bars.size(), want.size() - 1)
            << name << " " << variant << " system " << k << ": bars " << ::testing::PrintToString(bars);
        Rect16 clefBox, boxes[kKeyAreaBoxes];
        const int clef = RecognizeStaffStartClef(probe, &clefBox);
        for (Rect16& b : boxes) b = clefBox;
        std::vector<int> got = {FindKeySignature(probe, true, clef, boxes)};
        for (const int x : bars) {
          const KeyChange kc = RecognizeKeyChange(probe, x, clef, got.back());
          got.push_back(kc.accepted ? std::max(kc.key, 0) : got.back());
        }
        right += got == want;
        if (got != want) {
          std::ostringstream miss;
          miss << " " << name << " system " << k << " read" << std::hex;
          for (const int w : got) miss << " " << w;
          misses += miss.str() + ";";
        }
      }
    }
    EXPECT_EQ(systems, 39);
    std::printf("[ keys     ] %-9s %d of %d systems' keys read right%s\n", variant.c_str(), right, systems,
                misses.c_str());
    EXPECT_GE(right, held[v]) << variant << ":" << misses;
  }
}

// The engraver repeats the key at every system start, so a start that prints none has the key
// of no sharps or flats, whatever the system before ended in; the second and third pages each
// have such a start after a system ending in one flat (their B4 played as B flat). A key that
// is printed and merely not read must not be taken for none: asked of every start whose key was
// read, as if that read had failed, the answer must be no. Per start the time signature is read
// right of the key, or of the clef where none is printed.
TEST(KeySignatures, AStartPrintsNoKeyOnlyWhereTheClefIsFollowedByItsTimeSignature) {
  for (const std::string_view print : pagegen::kPrintVariants) {
    const std::string variant(print);
    int right = 0, none = 0, unread = 0, systems = 0;
    std::string misses;
    for (const char* name : {"time_keys_1", "time_keys_2", "time_keys_3"}) {
      EngravedSignPage page = SetUpEngravedSignPage(name, variant);
      ASSERT_TRUE(page.ok) << page.error;
      for (size_t k = 0; k < page.truth.size(); ++k, ++systems) {
        const SignProbe probe = page.Probe(k);
        const bool keyless = EngravedKeyWord(page.truth[k]) == 0;
        Rect16 clefBox, boxes[kKeyAreaBoxes];
        const int clef = RecognizeStaffStartClef(probe, &clefBox);
        for (Rect16& b : boxes) b = clefBox;
        const int keys = FindKeySignature(probe, true, clef, boxes) & 0xFF;
        Rect16 time = keys > 0 ? boxes[keys - 1] : clefBox;
        // Without its time signature a start tells nothing (the second page's 12/8 at 200 dpi).
        if (ReadTimeSignatureAfter(probe, &time) == 0) {
          ++unread;
          continue;
        }
        const bool shows = StaffStartShowsNoKey(probe, clefBox, time);
        none += keyless;
        right += shows == keyless;
        if (shows != keyless) misses += " " + std::string(name) + " system " + std::to_string(k) + ";";
      }
    }
    EXPECT_EQ(none, 3) << "the second and third pages' keyless starts, and the first page's opening";
    EXPECT_LE(unread, 1) << variant;
    EXPECT_EQ(right + unread, systems) << variant << ":" << misses;
  }
}

// The second engraver's key of one flat at every staff start of a song of treble and bass
// staves (engraved/tuplets_song), in every print. Thinner and speckled, the bass flat of the
// first system, whose thin stem breaks up, was passed over for the upright of the time
// signature's 4 after it and the key lost; so was the treble flat of the fourth system. At 200
// dpi the treble flat of the third system is not read.
TEST(KeySignatures, TheSecondEngraversKeyIsReadAtEachStaffStartInEveryPrint) {
  const int held[] = {8, 8, 8, 8, 8, 7};  // of 8 staves, in the order of the prints
  static_assert(std::size(held) == std::size(pagegen::kPrintVariants));
  int format = 0;
  const ShellPtr shell = LoadImageFile(JoinPath(VUVOZE_TEST_DATA_DIR, "engraved/tuplets_song.tif"), &format);
  ASSERT_TRUE(shell && GetListCount(shell.get()) == 1);
  for (size_t v = 0; v < std::size(pagegen::kPrintVariants); ++v) {
    const std::string variant(pagegen::kPrintVariants[v]);
    const ImagePtr printed = pagegen::PrintVariant(*GetListItem(shell.get(), 0), variant);
    ASSERT_NE(printed, nullptr) << variant;
    ASSERT_EQ(SetUpPage(PageAsRecognised(*printed)), 1) << variant;
    ASSERT_EQ(Geo().m_pStavesTable->staffCount, 8) << variant;
    std::vector<int16_t> work(size_t(SignWorkWords(Geo())), 0);
    int right = 0;
    std::string misses;
    for (int k = 0; k < 8; ++k) {
      const SignProbe probe{Geo(), Geo().m_pStavesTable->entries[k], work.data()};
      Rect16 clefBox, boxes[kKeyAreaBoxes];
      const int clef = RecognizeStaffStartClef(probe, &clefBox);
      EXPECT_EQ(clef, k % 2 == 0 ? kClefTreble : kClefBass) << variant << " staff " << k;
      for (Rect16& b : boxes) b = clefBox;
      const int key = FindKeySignature(probe, true, clef, boxes);
      right += key == (kKeyFlats | 1);
      if (key != (kKeyFlats | 1)) misses += " staff " + std::to_string(k) + ";";
    }
    EXPECT_GE(right, held[v]) << variant << ":" << misses;
  }
}

}  // namespace
}  // namespace vuvoze::test
