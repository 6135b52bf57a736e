// Key changes after a bar: the new key, the naturals that cancel the old one, and the changes
// that make no sense against the key in force.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "recognition/classifiers/key_changes.h"
#include "recognition/geometry/recog_page.h"
#include "sign_test_util.h"

namespace vuvoze::test {
namespace {

int KeyWordOf(int key) { return key > 0 ? kKeySharps | key : key < 0 ? kKeyFlats | -key : 0; }

// Changes of every sort: more of the same kind, fewer (naturals for the dropped ones), the
// other kind (naturals for all), naturals alone, and from no key.
const struct {
  int from, to;
} kChanges[] = {{1, 3}, {3, 1}, {2, -3}, {-4, 0}, {0, 4}, {-2, -5}, {-5, -2}, {4, 0}, {-1, 2}, {6, -6}};

pagegen::SignRecipe ChangeRecipe() {
  pagegen::SignRecipe r;
  int k = 0;
  for (const auto& c : kChanges) {
    pagegen::SignStaffRecipe s{pagegen::ClefKind(k % pagegen::kClefKinds), c.from, pagegen::GridTimeSigs()[0]};
    s.changeKey = c.to;
    r.staves.push_back(s);
    ++k;
  }
  return r;
}

// The key word a change should leave: the new key, or minus the naturals when they stand alone.
int WantedKeyWord(int from, int to) {
  if (to != 0) return KeyWordOf(to);
  return -std::abs(from);
}

TEST(KeyChanges, TheNewKeyAndTheCancellingNaturalsAreFoundAfterTheBar) {
  // Ten changes (one per case of the table, clefs in turn), held per degradation at the level
  // measured (thin strokes break the naturals and sharps; heavy ones fill their middles, and
  // heavy staff lines, ink in every column, once hid the naturals' strokes: 2 keys and 3
  // naturals of 10 before they were read above the lines).
  // Flats a fifth of a space after the last natural are found: the first flat's second match
  // starts no further left than the search did, clear of the natural.
  const struct {
    const char* degradation;
    int keys, naturals;
  } held[] = {{"clean", 10, 10}, {"blur", 10, 10}, {"heavy", 9, 10}, {"thin", 7, 9}, {"speckled", 10, 10}};
  for (const auto& h : held) {
    const Degradation* d = nullptr;
    for (const Degradation& x : Degradations())
      if (std::string(x.name) == h.degradation) d = &x;
    ASSERT_NE(d, nullptr);
    SetUpSignPage s = SetUpSigns(WithDegradation(ChangeRecipe(), *d));
    ASSERT_TRUE(s.ok) << h.degradation << ": " << s.error;
    int keys = 0, naturals = 0;
    std::string misses;
    for (size_t k = 0; k < s.page.staves.size(); ++k) {
      const auto& t = s.page.staves[k];
      ASSERT_TRUE(t.keyChange);
      const KeyChange kc = RecognizeKeyChange(s.Probe(k), t.barX + 3, ClefTypeOf(t.changeClef), KeyWordOf(t.key));
      const bool right = kc.accepted && kc.key == WantedKeyWord(t.key, t.changeKey);
      keys += right;
      if (!right) misses += " " + std::to_string(k) + ":" + std::to_string(kc.key);
      if (kc.naturals == int(t.cancelCodes.size())) {
        ++naturals;
        if (!t.cancelBoxes.empty()) {
          EXPECT_NEAR(kc.naturalsBox.left, t.cancelBoxes.front().left, 3) << h.degradation << " " << k;
          EXPECT_NEAR(kc.naturalsBox.right, t.cancelBoxes.back().right, 3) << h.degradation << " " << k;
          // Every natural's middle lies in the naturals' area, the ones on the space above the
          // staff too: no note is read there.
          for (const pagegen::SignBox& b : t.cancelBoxes) {
            const Rect16 n = BoxOf(b);
            const int y = (n.top + n.bottom) / 2;
            EXPECT_TRUE(kc.naturalsBox.top <= y && y < kc.naturalsBox.bottom)
                << h.degradation << " " << k << ": a natural's middle at " << y << ", the area's rows "
                << kc.naturalsBox.top << " to " << kc.naturalsBox.bottom;
          }
        }
      }
      if (right && t.changeKey != 0) {
        EXPECT_NEAR(kc.end.right, t.changeKeyBoxes.back().right, 3) << h.degradation << " " << k;
      }
    }
    EXPECT_GE(keys, h.keys) << h.degradation << misses;
    EXPECT_GE(naturals, h.naturals) << h.degradation;
  }
}

TEST(KeyChanges, AChangeThatDoesNotFitTheKeyInForceIsRejected) {
  // The first staff changes one sharp into three (no naturals drawn). Read against other keys
  // in force, the same ink is no change: fewer sharps without naturals, sharps after flats
  // without naturals, or the same count again.
  SetUpSignPage s = SetUpSigns(ChangeRecipe());
  ASSERT_TRUE(s.ok) << s.error;
  const auto& t = s.page.staves[0];
  ASSERT_EQ(t.changeKey, 3);
  const struct {
    int oldKey;
    bool accepted;
  } cases[] = {{KeyWordOf(1), true},
               {0, true},
               {-2, true},
               {KeyWordOf(5), false},
               {KeyWordOf(3), false},
               {KeyWordOf(-2), false},
               {KeyWordOf(-7), false}};
  for (const auto& c : cases) {
    const KeyChange kc = RecognizeKeyChange(s.Probe(0), t.barX + 3, ClefTypeOf(t.changeClef), c.oldKey);
    EXPECT_EQ(kc.accepted, c.accepted) << c.oldKey;
    if (kc.accepted) {
      EXPECT_EQ(kc.key, KeyWordOf(3)) << c.oldKey;
    } else {
      EXPECT_EQ(kc.end.right, t.barX + 3) << c.oldKey;
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
