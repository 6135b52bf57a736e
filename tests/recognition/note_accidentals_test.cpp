// Accidentals in front of note heads, found from the heads the page generator drew: single
// notes with every accidental and two-note chords whose accidentals stand in one column.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "recognition/classifiers/note_accidentals.h"
#include "recognition/driver/stave_record.h"
#include "recognition/driver/stem_accidentals.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/stave_params.h"
#include "sign_test_util.h"

namespace vuvoze::test {
namespace {

using pagegen::Accidental;

int CodeOf(Accidental a) {
  switch (a) {
    case Accidental::kSharp:
      return kAccidentalSharp;
    case Accidental::kFlat:
      return kAccidentalFlat;
    case Accidental::kNatural:
      return kAccidentalNatural;
    case Accidental::kDoubleSharp:
      return kAccidentalDoubleSharp;
    case Accidental::kDoubleFlat:
      return kAccidentalDoubleFlat;
    case Accidental::kNone:
      break;
  }
  return 0;
}

TEST(NoteAccidentals, OverlapIsAShareOfTheFirstBox) {
  const struct {
    Rect16 a, b;
    int perMille;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 0, 15, 10}, 500}, {{0, 0, 10, 10}, {0, 0, 10, 10}, 1000},
      {{0, 0, 10, 10}, {2, 2, 4, 4}, 40},    {{0, 0, 10, 10}, {20, 0, 30, 10}, 0},  // apart
      {{0, 0, 10, 10}, {10, 0, 20, 10}, 0},                                         // touching edges share no area
      {{5, 5, 5, 9}, {0, 0, 10, 10}, 0},  // no area of its own: nothing to divide by
  };
  for (const auto& c : cases) EXPECT_EQ(OverlapPerMille(c.a, c.b), c.perMille) << c.a.left << "," << c.b.left;
}

// Each group of heads drawn together (a single note or a chord) searched as one stem's heads.
struct KindScore {
  int drawn = 0, right = 0, wrong = 0;
};
std::map<Accidental, KindScore> ScoreNotes(SetUpSignPage& s) {
  std::map<Accidental, KindScore> score;
  for (size_t k = 0; k < s.page.staves.size(); ++k) {
    const auto& notes = s.page.staves[k].notes;
    for (size_t i = 0; i < notes.size();) {
      // Heads in one column form a chord.
      size_t e = i + 1;
      while (e < notes.size() && notes[e].headBox.left == notes[i].headBox.left) ++e;
      Rect16 heads[kMaxAccidentalHeads];
      int32_t codes[kMaxAccidentalHeads];
      const int n = int(e - i);
      for (int h = 0; h < n; ++h) {
        heads[h] = BoxOf(notes[i + size_t(h)].headBox);
        codes[h] = notes[i + size_t(h)].code;
      }
      FindNoteAccidentals(s.Probe(k), heads, codes, n);
      for (int h = 0; h < n; ++h) {
        const auto& t = notes[i + size_t(h)];
        KindScore& ks = score[t.accidental];
        ++ks.drawn;
        if (codes[h] == CodeOf(t.accidental) && std::abs(heads[h].left - t.accidentalBox.left) <= 6)
          ++ks.right;
        else if (codes[h] != 0)
          ++ks.wrong;
      }
      i = e;
    }
  }
  return score;
}

TEST(NoteAccidentals, TheAccidentalOfEveryDrawnHeadIsFound) {
  // Ten staves of notes: per staff five single notes (sharp, flat, natural, double sharp,
  // double flat) and three two-note chords whose accidentals stand in one column, the heads
  // given by the page's truth. Right (the drawn code, its box within two units) and wrong
  // (another code) per kind, held at the level measured:
  // - naturals: Bravura's natural is 0.67 spaces wide, 13 pixels at this size, one pixel
  //   under the search's least width of seven sixteenths of two fifths of the staff height,
  //   so single naturals are not found; in chords the other head's search finds some;
  // - flats: the lower flat of the chord under a natural is not found (the natural's stroke
  //   fills the rows above it where a flat's stem stands alone);
  // - thin strokes break the sharps' strokes; heavy strokes merge a double flat's two flats
  //   into one shape read as a flat.
  const struct {
    const char* degradation;
    int right[5], wrong[5];  // sharp, flat, natural, double sharp, double flat
  } held[] = {
      {"clean", {30, 20, 0, 10, 10}, {0, 0, 0, 0, 0}},     {"blur", {30, 20, 10, 10, 10}, {0, 0, 0, 0, 0}},
      {"heavy", {20, 20, 10, 10, 0}, {0, 0, 0, 0, 10}},    {"thin", {0, 20, 10, 10, 10}, {0, 0, 0, 0, 0}},
      {"speckled", {30, 20, 10, 10, 10}, {0, 0, 0, 0, 0}},
  };
  const Accidental kinds[5] = {Accidental::kSharp, Accidental::kFlat, Accidental::kNatural, Accidental::kDoubleSharp,
                               Accidental::kDoubleFlat};
  for (const auto& h : held) {
    const Degradation* d = nullptr;
    for (const Degradation& x : Degradations())
      if (std::string(x.name) == h.degradation) d = &x;
    ASSERT_NE(d, nullptr);
    pagegen::SignRecipe r;
    for (int k = 0; k < 10; ++k) r.staves.push_back({pagegen::ClefKind(k % 5), 0, {4, 4}});
    SetUpSignPage s = SetUpSigns(WithDegradation(r, *d));
    ASSERT_TRUE(s.ok) << s.error;
    std::map<Accidental, KindScore> score = ScoreNotes(s);
    for (int i = 0; i < 5; ++i) {
      const KindScore& ks = score[kinds[i]];
      const char* name = pagegen::AccidentalName(kinds[i]);
      EXPECT_EQ(ks.drawn, i < 3 ? 30 : 10) << h.degradation << " " << name;
      EXPECT_GE(ks.right, h.right[i]) << h.degradation << " " << name;
      EXPECT_LE(ks.wrong, h.wrong[i]) << h.degradation << " " << name;
    }
  }
}

TEST(NoteAccidentals, OnlyAsManyHeadsAsASearchHoldsAreLookedAt) {
  pagegen::SignRecipe r;
  r.staves.push_back({pagegen::ClefKind::kBass, 0, {4, 4}});
  SetUpSignPage s = SetUpSigns(r);
  ASSERT_TRUE(s.ok) << s.error;
  // Forty copies of a sharp's head: the first fifteen are searched (and claim the one
  // sharp between them), the rest are not touched.
  const pagegen::NoteTruth& sharp = s.page.staves[0].notes[0];
  ASSERT_EQ(sharp.accidental, Accidental::kSharp);
  Rect16 heads[40];
  int32_t codes[40];
  for (int i = 0; i < 40; ++i) {
    heads[i] = BoxOf(sharp.headBox);
    codes[i] = sharp.code;
  }
  EXPECT_EQ(FindNoteAccidentals(s.Probe(0), heads, codes, 40), 1);
  int sharps = 0;
  for (int i = 0; i < kMaxAccidentalHeads; ++i) sharps += codes[i] == kAccidentalSharp;
  EXPECT_EQ(sharps, 1) << "one accidental, claimed once";
  for (int i = kMaxAccidentalHeads; i < 40; ++i) {
    EXPECT_EQ(codes[i], sharp.code);
    EXPECT_EQ(heads[i], BoxOf(sharp.headBox));
  }
  EXPECT_EQ(FindNoteAccidentals(s.Probe(0), heads, codes, 0), 0);
  EXPECT_EQ(FindNoteAccidentals(s.Probe(0), heads, codes, -3), 0);
}

// The accidentals that meet another sign's box are dropped from their heads, and the stem's
// bounds no longer reach over them; the others stay.
TEST(NoteAccidentals, AccidentalsMeetingAnotherSignAreDropped) {
  CStemRecord stem;
  stem.stemRect = {200, 40, 202, 120};
  const struct {
    Rect head, accidental;
    bool meets;
  } heads[] = {
      {{180, 100, 200, 112}, {150, 90, 166, 126}, true},  // inside the sign's box
      {{180, 80, 200, 92}, {170, 70, 178, 106}, false},   // right of it
      {{180, 60, 200, 72}, {140, 50, 156, 86}, true},     // reaching into it
  };
  for (int k = 0; k < 3; ++k) {
    CNoteRecord& h = stem.GetNote(k);
    h.kept = 1;
    h.box = heads[k].head;
    h.accidental = kAccidentalSharp;
    h.accidentalBox = heads[k].accidental;
  }
  stem.headCount = 3;
  stem.UpdateBounds(1);
  ASSERT_EQ(stem.bounds.left, 140);
  const Rect sign{145, 80, 168, 130};
  EXPECT_TRUE(DropAccidentalsMeeting(stem, sign));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(stem.GetNote(k).accidental, heads[k].meets ? -1 : kAccidentalSharp) << k;
    EXPECT_EQ(stem.GetNote(k).accidentalBox.left, heads[k].meets ? 0 : heads[k].accidental.left) << k;
  }
  EXPECT_EQ(stem.bounds.left, 170);
  EXPECT_FALSE(DropAccidentalsMeeting(stem, sign)) << "nothing left to drop";
}

// The chord's search: heads in order, a head right of the stem searched from the stem's left
// edge, the pass recorded, the bounds widened to the accidentals, and a head without one
// keeping what it had.
TEST(NoteAccidentals, AChordsHeadsAreGivenTheAccidentalsFoundForThem) {
  pagegen::SignRecipe r;
  r.staves.push_back({pagegen::ClefKind::kTreble, 0, {4, 4}});
  SetUpSignPage s = SetUpSigns(r);
  ASSERT_TRUE(s.ok) << s.error;
  const auto& notes = s.page.staves[0].notes;
  const pagegen::NoteTruth* chord[2] = {nullptr, nullptr};
  for (size_t i = 0; i + 1 < notes.size(); ++i)
    if (notes[i].headBox.left == notes[i + 1].headBox.left) {
      chord[0] = &notes[i];
      chord[1] = &notes[i + 1];
      break;
    }
  ASSERT_TRUE(chord[0]);
  Rect head0, head1;
  BoxOf(chord[0]->headBox).ToRect(&head0);
  BoxOf(chord[1]->headBox).ToRect(&head1);
  // The chord's heads stand right of the stem (slots 1 and 2, after the left heads); slot 0
  // holds a left head in the page's empty top margin, given an accidental by an earlier pass.
  CStemRecord stem;
  stem.stemRect = {head0.left - 3, std::min(head0.top, head1.top) - 60, head0.left,
                   std::max(head0.bottom, head1.bottom)};
  CNoteRecord& kept = stem.GetNote(0);
  kept.kept = 1;
  kept.left = 1;
  kept.box = {head0.left, 10, head0.right, 10 + head0.Height()};
  kept.position = chord[0]->code + 24;
  kept.accidental = 7;
  kept.accidentalPass = 1;
  for (int k = 0; k < 2; ++k) {
    CNoteRecord& h = stem.GetNote(k + 1);
    h.kept = 1;
    BoxOf(chord[k]->headBox).ToRect(&h.box);
    h.position = chord[k]->code;
  }
  stem.headCount = 3;
  stem.BuildHeadOrder();
  stem.UpdateBounds(1);
  const int boundsLeft = stem.bounds.left;
  CStaveParams params;
  params.page = &Geo();
  params.entry = &s.Staff(0);
  EXPECT_EQ(ClassifyAccidentals(stem, params, 2), 2);
  int leftmost = boundsLeft;
  for (int k = 0; k < 2; ++k) {
    const CNoteRecord& h = stem.GetNote(k + 1);
    EXPECT_EQ(h.accidental, CodeOf(chord[k]->accidental)) << k;
    EXPECT_EQ(h.accidentalPass, 2) << k;
    EXPECT_NEAR(h.accidentalBox.left, chord[k]->accidentalBox.left, 6) << k;
    leftmost = std::min(leftmost, h.accidentalBox.left);
  }
  EXPECT_EQ(stem.bounds.left, leftmost);
  EXPECT_EQ(kept.accidental, 7) << "a head given none keeps its own";
  EXPECT_EQ(kept.accidentalPass, 1);
  CStemRecord empty;
  EXPECT_EQ(ClassifyAccidentals(empty, params, 0), 0);
}

}  // namespace
}  // namespace vuvoze::test
