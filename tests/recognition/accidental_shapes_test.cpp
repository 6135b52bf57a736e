// The accidental shape tests: the profile scans they are built from, the point thresholds,
// and the scorers and key-signature matchers on generated pages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "recog_test_util.h"
#include "recognition/classifiers/accidental_shapes.h"
#include "recognition/geometry/recog_page.h"
#include "sign_test_util.h"

namespace vuvoze::test {
namespace {

using pagegen::Accidental;

TEST(AccidentalShapes, ProfileScans) {
  const struct {
    std::vector<int16_t> v;
    int max, tol, first, last;
  } peaks[] = {
      {{1, 2, 9, 3}, 9, 2, 2, 2},
      // A run near the maximum that falls away again gives its own highest entry.
      {{1, 8, 7, 2, 9}, 9, 3, 1, 4},
      // Equal highest entries: the first of them.
      {{8, 8, 1, 9}, 9, 3, 0, 3},
      // Without a fall below max - tol the scan reaches the maximum.
      {{7, 8, 7, 9}, 9, 3, 3, 3},
      // Scanned from the end the nearer run wins.
      {{9, 1, 8, 8, 2}, 9, 2, 0, 3},
  };
  for (const auto& c : peaks) {
    EXPECT_EQ(FindFirstPeak(c.v.data(), int(c.v.size()), c.max, c.tol), c.first) << c.v.size();
    EXPECT_EQ(FindLastPeak(c.v.data(), int(c.v.size()) - 1, c.max, c.tol), c.last) << c.v.size();
  }

  const int16_t v[] = {5, 3, 4, 1, 6};
  EXPECT_EQ(MinInRange(v, 0, 3), 3);
  EXPECT_EQ(MinInRange(v, 2, 5), 1);
  EXPECT_EQ(MinInRange(v, 4, 2), 6);  // an empty range gives its first entry

  const struct {
    std::vector<int16_t> v;
    bool atMostOne;
  } descents[] = {
      {{4}, true},                  // one entry
      {{}, true},                   // none
      {{1, 5, 5, 2, 2, 1}, true},   // one fall, however long
      {{1, 5, 2, 2, 6, 1}, false},  // two strokes
      {{5, 4, 4, 3, 3}, true},      // flat steps do not end a descent
      {{3, 3, 3}, true},
  };
  for (const auto& c : descents) EXPECT_EQ(HasAtMostOneDescent(c.v.data(), int(c.v.size())), c.atMostOne) << c.v.size();

  const int16_t rows[] = {0, 2, 0, 3, 0};
  EXPECT_EQ(CountEmptyRows(Rect16(0, 10, 5, 14), rows), 2);  // only the box's 4 rows count
}

TEST(AccidentalShapes, APassingScoreMustExceedItsThreshold) {
  const struct {
    AccidentalShape shape;
    int points, confidence;
  } cases[] = {
      {AccidentalShape::kSharp, 33, 0},   {AccidentalShape::kSharp, 34, 37},   {AccidentalShape::kSharp, 60, 1000},
      {AccidentalShape::kNatural, 28, 0}, {AccidentalShape::kNatural, 29, 41}, {AccidentalShape::kFlat, 18, 0},
      {AccidentalShape::kFlat, 19, 111},  {AccidentalShape::kFlat, 27, 1000},  {AccidentalShape::kSharp, -1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ShapeConfidence(c.shape, c.points), c.confidence) << c.points;
}

// The scorers' box for an accidental drawn at staff position `code` with its ink in `ink`.
struct Candidate {
  Rect16 P;
  int yc, n, m, S;
};
Candidate CandidateFor(const StaveEntry& staff, const pagegen::SignBox& ink, int code, bool flat) {
  int L[5];
  StaffLinesAt(staff, (ink.left + ink.right) / 2, L);
  Candidate c;
  c.S = L[4] - L[0];
  c.yc = StaffPositionY(code, L);
  c.m = 2 * c.S / 5;
  c.n = (ink.right - ink.left + 1) / 2;
  c.P = flat ? Rect16(ink.left, c.yc - (c.S >> 2), ink.right, c.yc + (c.S >> 2))
             : Rect16(ink.left, c.yc - c.m, ink.left + 2 * c.n, c.yc + c.m);
  return c;
}

// Ten staves: every clef, keys of both kinds.
pagegen::SignRecipe TenStaves() {
  pagegen::SignRecipe r;
  for (int k = 0; k < 10; ++k) r.staves.push_back({pagegen::ClefKind(k % 5), (k % 2 ? 1 : -1) * (k % 8), {4, 4}});
  return r;
}

TEST(AccidentalShapes, TheScorersAcceptTheirOwnSignsOnGeneratedPages) {
  // Accepted counts per drawn kind (30 sharps, 30 naturals, 30 flats on ten staves) and
  // scorer, held at the level measured. The flats that fail stand in a chord right under a
  // natural whose ink fills the rows above them, where a flat's stem should stand alone.
  // Naturals are also taken by the flat scorer out of context: the searches that use it
  // compare the scorers' confidences, so only its own-kind rate is held for it.
  const struct {
    const char* degradation;
    Accidental kind;
    int sharp, natural, flat;
  } held[] = {
      {"clean", Accidental::kSharp, 30, 0, 0},    {"clean", Accidental::kNatural, 0, 30, -1},
      {"clean", Accidental::kFlat, 0, 0, 20},     {"blur", Accidental::kSharp, 30, 0, 0},
      {"blur", Accidental::kNatural, 20, 30, -1}, {"blur", Accidental::kFlat, 0, 0, 20},
      {"heavy", Accidental::kSharp, 30, 0, 0},    {"heavy", Accidental::kNatural, 0, 30, -1},
      {"heavy", Accidental::kFlat, 0, 0, 20},     {"thin", Accidental::kSharp, 10, 0, 0},
      {"thin", Accidental::kNatural, 30, 20, -1}, {"thin", Accidental::kFlat, 0, 0, 20},
      {"speckled", Accidental::kSharp, 30, 0, 0}, {"speckled", Accidental::kNatural, 20, 30, -1},
      {"speckled", Accidental::kFlat, 0, 0, 20},
  };
  for (const Degradation& d : Degradations()) {
    SetUpSignPage s = SetUpSigns(WithDegradation(TenStaves(), d));
    ASSERT_TRUE(s.ok) << d.name << ": " << s.error;
    std::map<Accidental, int> drawn, sharp, natural, flat;
    for (size_t k = 0; k < s.page.staves.size(); ++k) {
      const SignProbe p = s.Probe(k);
      for (const auto& n : s.page.staves[k].notes) {
        const Candidate c = CandidateFor(s.Staff(k), n.accidentalBox, n.code, false);
        const Candidate f = CandidateFor(s.Staff(k), n.accidentalBox, n.code, true);
        drawn[n.accidental]++;
        Rect16 out(0, 0, 0, 0);
        const int cs = ScoreSharpShape(p, c.P, &out, c.yc, c.n, c.m, c.S);
        if (cs > 0) {
          EXPECT_EQ(out, c.P);  // the box of a pass is handed back
        }
        sharp[n.accidental] += cs > 0;
        natural[n.accidental] += ScoreNaturalShape(p, c.P, nullptr, c.yc, c.n, c.m, c.S) > 0;
        flat[n.accidental] += ScoreFlatShape(p, f.P, nullptr, f.yc, f.S) > 0;
      }
    }
    for (const auto& h : held) {
      if (std::string(h.degradation) != d.name) continue;
      const std::string what = std::string(d.name) + " " + pagegen::AccidentalName(h.kind);
      ASSERT_EQ(drawn[h.kind], 30) << what;
      auto check = [&](int got, int level, bool own, const char* scorer) {
        if (level < 0) return;
        if (own)
          EXPECT_GE(got, level) << what << " by the " << scorer << " scorer";
        else
          EXPECT_LE(got, level) << what << " taken by the " << scorer << " scorer";
      };
      check(sharp[h.kind], h.sharp, h.kind == Accidental::kSharp, "sharp");
      check(natural[h.kind], h.natural, h.kind == Accidental::kNatural, "natural");
      check(flat[h.kind], h.flat, h.kind == Accidental::kFlat, "flat");
    }
    // Double sharps are no sharps.
    EXPECT_EQ(sharp[Accidental::kDoubleSharp], 0) << d.name;
  }
}

// A natural of the second engraver scanned at 200 dpi, between three staff lines, as the note
// search boxes it: nine columns, its strokes a pixel wide in the first and the last. Half the
// odd width rounded down left the last column out of the right stroke's half, so the natural
// scored under its threshold and its note kept the sharp before it in the measure.
TEST(AccidentalShapes, ANaturalWhoseRightStrokeIsTheLastColumnOfAnOddBox) {
  const char* const kNatural[] = {
      "...........", "...........", "###########", "###########", ".#.........", ".#.........", ".#.........",
      ".#.........", ".#.........", ".#.........", ".#.........", ".#.........", ".#.......#.", ".#....####.",
      "###########", "###########", ".#########.", ".#########.", ".####....#.", ".##......#.", ".#.......#.",
      ".#.......#.", ".#.......#.", ".#.......#.", ".#....####.", ".##.######.", ".#########.", "###########",
      "###########", ".#####...#.", ".##......#.", ".........#.", ".........#.", ".........#.", ".........#.",
      ".........#.", ".........#.", ".........#.", ".........#.", "...........", "...........", "...........",
  };
  constexpr int x0 = 100, y0 = 100, rows = int(std::size(kNatural));
  const TestPage page = DrawnPage(300, 300, [&](int x, int y) {
    const int r = y - y0, c = x - x0;
    if (r < 0 || r >= rows) return false;
    // The staff lines run on beyond the sign.
    if (kNatural[r][0] == '#') return true;
    return c >= 0 && c < 11 && kNatural[r][c] == '#';
  });
  ASSERT_TRUE(BuildRunsOnly(page));
  StaveEntry staff{};
  std::vector<int16_t> work(size_t(SignWorkWords(Geo())));
  const SignProbe probe{Geo(), staff, work.data()};
  const Rect16 P(x0 + 1, y0 + 1, x0 + 10, y0 + 41);
  const int yc = y0 + 21, S = 50, m = 2 * S / 5, n = (P.right - P.left) >> 1;
  const int natural = ScoreNaturalShape(probe, P, nullptr, yc, n, m, S);
  EXPECT_GT(natural, 0);
  EXPECT_LT(ScoreSharpShape(probe, P, nullptr, yc, n, m, S), natural);
}

TEST(AccidentalShapes, TheKeyMatchersFitTheBoxOfEveryKeyAccidental) {
  // Found per kind out of 17 sharps and 12 flats, held at the level measured: on thin strokes
  // the sharps' strokes break up and some are missed, never misplaced.
  const struct {
    const char* degradation;
    int sharps, flats;
  } held[] = {{"clean", 17, 12}, {"blur", 17, 12}, {"heavy", 17, 11}, {"thin", 10, 12}, {"speckled", 17, 12}};
  for (const auto& h : held) {
    const Degradation* d = nullptr;
    for (const Degradation& x : Degradations())
      if (std::string(x.name) == h.degradation) d = &x;
    ASSERT_NE(d, nullptr);
    SetUpSignPage s = SetUpSigns(WithDegradation(TenStaves(), *d));
    ASSERT_TRUE(s.ok) << h.degradation << ": " << s.error;
    int found[2] = {}, drawn[2] = {}, wrong = 0;
    for (size_t k = 0; k < s.page.staves.size(); ++k) {
      const auto& t = s.page.staves[k];
      // Each accidental searched in the window a key search gives it: from the previous one's
      // right edge (the clef's for the first), wide enough for one sign.
      int x = t.clefBox.right;
      for (size_t i = 0; i < t.keyBoxes.size(); ++i) {
        int L[5];
        StaffLinesAt(s.Staff(k), x, L);
        const int S = L[4] - L[0];
        Rect16 w(x, L[0], x + ((S + 4) >> 3) + ((S + 2) >> 2) + (i == 0 ? S : 0), L[4]);
        const bool sharps = t.key > 0;
        const int c =
            sharps ? MatchKeySharp(s.Probe(k), &w, t.keyCodes[i]) : MatchKeyFlat(s.Probe(k), &w, t.keyCodes[i]);
        const auto& tb = t.keyBoxes[i];
        drawn[sharps]++;
        if (c > 0) {
          // The fitted box holds the sign's strokes: the ink's edges within a unit or two.
          const bool placed = std::abs(w.left - tb.left) <= 4 && std::abs(w.right - tb.right) <= 6;
          found[sharps] += placed;
          wrong += !placed;
        }
        x = c > 0 ? w.right : tb.right;
      }
    }
    EXPECT_EQ(drawn[1], 17);
    EXPECT_EQ(drawn[0], 12);
    EXPECT_GE(found[1], h.sharps) << h.degradation << " sharps";
    EXPECT_GE(found[0], h.flats) << h.degradation << " flats";
    EXPECT_EQ(wrong, 0) << h.degradation;
  }
}

TEST(AccidentalShapes, TheMatchersRejectWhatIsNoKeyAccidental) {
  // Searched at every key position right of a clef with no key signature (the window then
  // holds the time signature) and right of the time signature (notes follow).
  pagegen::SignRecipe r;
  for (int k = 0; k < 5; ++k) r.staves.push_back({pagegen::ClefKind(k), 0, pagegen::GridTimeSigs()[size_t(k)]});
  SetUpSignPage s = SetUpSigns(r);
  ASSERT_TRUE(s.ok) << s.error;
  int taken = 0;
  for (size_t k = 0; k < s.page.staves.size(); ++k) {
    const auto& t = s.page.staves[k];
    for (int code = 0x7F; code <= 0x89; ++code) {
      int L[5];
      StaffLinesAt(s.Staff(k), t.clefBox.right, L);
      const int S = L[4] - L[0];
      Rect16 w(t.clefBox.right, L[0], t.clefBox.right + S, L[4]);
      Rect16 f = w;
      taken += MatchKeySharp(s.Probe(k), &w, code) > 0;
      taken += MatchKeyFlat(s.Probe(k), &f, code) > 0;
    }
  }
  EXPECT_EQ(taken, 0);
}

}  // namespace
}  // namespace vuvoze::test
