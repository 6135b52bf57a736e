// Score-wide readings of the context: a chord's duration as a fraction of the whole, and
// whether the score's signatures should be offered for unifying.

#include <gtest/gtest.h>

#include <memory>

#include "scorecontext/score_context.h"
#include "store/record_walk.h"
#include "store/staff_builder.h"
#include "store/store_fixture.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

// Holds one score and one context on it at a time; a test calls Make() before using ctx, h or
// On(), and again for each case that needs an empty score.
class ScorePasses : public StoreTest {
 protected:
  // The context goes first because it was built on the old score's store and header. Builders and
  // offsets taken before this call belong to the old score.
  void Make(int systems) {
    ctx.reset();
    owned = std::make_unique<TestScore>(ScoreShape{.parts = 1, .pages = 1, .systems = systems, .staves = 1});
    ctx = std::make_unique<CScoreContext>(owned->store, owned->header);
    h = owned->header;
  }
  // Left to the destructor, the context and the score would outlive the base class's TearDown().
  void TearDown() override {
    ctx.reset();
    owned.reset();
    StoreTest::TearDown();
  }
  // Every builder works through cursor row 0, so a second call moves the row that an earlier
  // builder uses.
  StaffBuilder On(int system) {
    EXPECT_TRUE(EnterStaff(h, 0, 0, 0, system, 0));
    return StaffBuilder(h, 0);
  }
  std::unique_ptr<TestScore> owned;
  std::unique_ptr<CScoreContext> ctx;
  ScoreHeader* h = nullptr;
};

TEST_F(ScorePasses, ChordDurationsInAThreeFourMeasure) {
  Make(1);
  StaffBuilder b = On(0);
  const struct {
    const char* what;
    // The cases run from 1 for a breve to 5 for an eighth; 0x84 stands for a rest of 4 measures.
    int value;  // +16
    // Zero makes the stem a rest, which is how the whole note and the whole rest differ at the
    // same value.
    int notes;  // the high nibble of +18
    int dots;
    bool tuplet;  // followed by a beam and a 3:2 tuplet
    // The fraction is compared unreduced: the triplet eighth is 1/8 * 2/3 = 2/24, not 1/12.
    int n, d;
  } cases[] = {
      {"a quarter", 4, 1, 0, false, 1, 4},        {"a dotted quarter", 4, 1, 1, false, 3, 8},
      {"a double-dotted half", 3, 1, 2, false, 7, 8}, {"a breve", 1, 1, 0, false, 2, 1},
      {"a whole note", 2, 1, 0, false, 1, 1},      {"a whole rest", 2, 0, 0, false, 3, 4},
      {"a rest of 4 measures", 0x84, 0, 0, false, 12, 4},
      {"an eighth under a beam in a triplet", 5, 1, 0, true, 2, 24},
  };
  std::vector<int> stems;
  int x = 100;
  for (const auto& c : cases) {
    const int stem = b.Stem(x += 50, c.value, c.notes << 4);
    SetRecU8(b.At(stem), 17, uint8_t(c.dots));
    stems.push_back(stem);
    if (c.tuplet) {
      b.Append(SK_BEAM, x, 10);
      const int t = b.Append(SK_TUPLET, x, 10);
      SetRecU8(b.At(t), 24, 3);
      SetRecU8(b.At(t), 25, 2);
    }
  }
  // Offsets moved as records were appended before the staff's end: they are taken again.
  stems.clear();
  // The walk yields stems in record order, which matches the cases because x grows by 50 each
  // time; the beam and tuplet are skipped by their tag.
  WalkRecords(ctx->GetStaffBlock(0), 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem) stems.push_back(at);
    return true;
  });
  ASSERT_EQ(stems.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The 3/4 measure matters only to the rests that fill measures: a whole rest gives 3/4 and
    // four measures give 12/4, while a whole note stays 1/1.
    const auto [n, d] = ctx->GetChordDuration(0, stems[i], 3, 4);
    EXPECT_EQ(n, cases[i].n) << cases[i].what;
    EXPECT_EQ(d, cases[i].d) << cases[i].what;
  }
}

TEST_F(ScorePasses, TimeSignaturesThatAskForUnifying) {
  const struct {
    const char* what;
    const char* staff;  // per system: 't' a time signature, '|' a barline
    bool expected;
  } cases[] = {
      {"one time signature at the start", "t||", false},
      {"one before the second barline", "|t|", false},
      {"one after the second barline of a score without one", "||t", true},
      {"a second time signature", "t|t", true},
  };
  for (const auto& c : cases) {
    Make(1);
    StaffBuilder b = On(0);
    int x = 50;
    for (const char* p = c.staff; *p; ++p) {
      // Symbols land at 150, 250 and 350, so the string's order is the staff's order.
      x += 100;
      if (*p == 't') b.Append(SK_TIME_SIG, x, 10);
      else b.Barline(x);
    }
    EXPECT_EQ(ctx->NeedsSignatureUnify(), c.expected) << c.what;
  }
}

TEST_F(ScorePasses, KeySignaturesThatAskForUnifying) {
  const struct {
    const char* what;
    int firstCount, changeCount;  // the key of the first system, a change after its 2nd barline (-1 none)
    int secondCount;              // the key starting the second system (-1 none)
    bool expected;
  } cases[] = {
      {"the same key on both systems", 2, -1, 2, false},
      {"the second system without a key while one with sharps is in force", 2, -1, -1, true},
      {"a key change that the next system carries", 2, 3, 3, false},
      {"a key change after the second barline, then a system without a key", 0, 3, -1, true},
      {"a different key starting the second system", 2, -1, 1, true},
      {"no keys at all", -1, -1, -1, false},
  };
  for (const auto& c : cases) {
    Make(2);
    // Byte 20 is the same in every key, so the cases differ only in the count at byte 21.
    auto key = [&](StaffBuilder& b, int x, int count) {
      const int k = b.Append(SK_KEY_SIG, x, 10);
      SetRecU8(b.At(k), 20, 16);
      SetRecU8(b.At(k), 21, uint8_t(count));
    };
    StaffBuilder first = On(0);
    // A count of 0 still appends a key signature; only -1 leaves it out.
    if (c.firstCount >= 0) key(first, 60, c.firstCount);
    first.Barline(200);
    first.Barline(400);
    // At 450 the change lies past the barline at 400, so with 2 then 3 the next system has to
    // start with 3.
    if (c.changeCount >= 0) key(first, 450, c.changeCount);
    // The first system is complete by now, since this moves the shared row to system 1.
    StaffBuilder second = On(1);
    if (c.secondCount >= 0) key(second, 60, c.secondCount);
    second.Barline(200);
    EXPECT_EQ(ctx->NeedsSignatureUnify(), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace vuvoze::test
