// Key signatures right of the clef: every key in every clef on generated pages, the choice
// between sharps and flats, and the clefs that have none.

#include <gtest/gtest.h>

#include <string>

#include "recognition/classifiers/key_signatures.h"
#include "recognition/geometry/recog_page.h"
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

}  // namespace
}  // namespace vuvoze::test
