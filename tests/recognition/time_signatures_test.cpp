// Time signatures right of the staff-start symbols: reading one staff, the choice over a
// system's readings, and the vote that settles a system.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "images/image_files.h"
#include "pagegen/pagegen.h"
#include "pagegen/print_recipe.h"
#include "recog_test_util.h"
#include "recognition/classifiers/clefs.h"
#include "recognition/classifiers/key_signatures.h"
#include "recognition/classifiers/time_digits.h"
#include "recognition/classifiers/time_signatures.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "sign_test_util.h"

namespace vuvoze::test {
namespace {

int Expected(const pagegen::TimeSig& t) {
  if (t.none()) return 0;
  return t.symbol() ? t.denominator : TimeResult(t.numerator, t.denominator);
}

Rect16 StartOf(const pagegen::SignStaffTruth& t) {
  return t.keyBoxes.empty() ? BoxOf(t.clefBox) : BoxOf(t.keyBoxes.back());
}

// Every clef with each of the nine time signatures, after keys of every size.
pagegen::SignRecipe GridSample(int first) {
  pagegen::SignRecipe r;
  for (int k = first; k < first + 15; ++k)
    r.staves.push_back({pagegen::ClefKind(k % 5), (k % 15) - 7, pagegen::GridTimeSigs()[size_t(k % 9)]});
  r.notes = false;
  return r;
}

TEST(TimeSignatures, EveryTimeSignatureOfTheGridIsReadRightOfTheKey) {
  // Read per page of 15 staves (three pages, 45 staves: each clef with each time signature),
  // held at the level measured. Heavy strokes close the cut-time C's gaps and merge the 1 of
  // 12 with its 2; blur rounds a 5's corner into a 6's.
  const struct {
    const char* degradation;
    int right;
  } held[] = {{"clean", 45}, {"blur", 40}, {"heavy", 30}, {"thin", 45}, {"speckled", 40}};
  for (const auto& h : held) {
    const Degradation* d = nullptr;
    for (const Degradation& x : Degradations())
      if (std::string(x.name) == h.degradation) d = &x;
    ASSERT_NE(d, nullptr);
    int right = 0, staves = 0;
    std::string misses;
    for (const int first : {0, 15, 30}) {
      SetUpSignPage s = SetUpSigns(WithDegradation(GridSample(first), *d));
      ASSERT_TRUE(s.ok) << h.degradation << ": " << s.error;
      for (size_t k = 0; k < s.page.staves.size(); ++k, ++staves) {
        const auto& t = s.page.staves[k];
        Rect16 box = StartOf(t);
        const int got = ReadTimeSignatureAfter(s.Probe(k), &box);
        if (got == Expected(t.time)) {
          ++right;
          // The box found is the signature's: its ink within two units on both sides.
          EXPECT_NEAR(box.left, t.timeBox.left, 8) << h.degradation << " " << pagegen::TimeSigName(t.time);
          EXPECT_NEAR(box.right, t.timeBox.right, 8) << h.degradation << " " << pagegen::TimeSigName(t.time);
        } else {
          misses += " " + pagegen::TimeSigName(t.time) + " read " + std::to_string(got) + ";";
        }
      }
    }
    EXPECT_EQ(staves, 45);
    EXPECT_GE(right, h.right) << h.degradation << ":" << misses;
  }
}

// The time signature a system of the time_keys pages starts with, from their truth (a token
// "key:time" per signature, a line per system): the result word it reads as.
int StartTimeOf(const std::string& line) {
  const std::string first = line.substr(0, line.find(' '));
  const std::string time = first.substr(first.find(':') + 1);
  if (time == "C") return kCommonTimeResult;
  if (time == "cut") return kCutTimeResult;
  return TimeResult(std::stoi(time.substr(0, time.find('/'))), std::stoi(time.substr(time.find('/') + 1)));
}

// What a one-staff system settles on at its start: the reading right of the staff's clef and
// key, through the vote, which checks a symbol once more (the result word, 0 for none).
int VotedStartTimeSignature(const SignProbe& probe) {
  Rect16 clefBox, boxes[kKeyAreaBoxes];
  const int clef = RecognizeStaffStartClef(probe, &clefBox);
  for (Rect16& b : boxes) b = clefBox;
  const int keys = FindKeySignature(probe, true, clef, boxes) & 0xFF;
  std::vector<TimeVoteStaff> staves(1);
  staves[0].staff = &probe.staff;
  staves[0].box = staves[0].lastKeyOrClef = keys > 0 ? boxes[keys - 1] : clefBox;
  staves[0].hasKey = keys > 0;
  const TimeVoteResult vote = RecognizeSystemTimeSignatures(probe.page, probe.work, staves);
  if (!vote.added) return 0;
  return vote.numerator == 0 ? vote.denominator : TimeResult(vote.numerator, vote.denominator);
}

// The engraver's pages of every time signature after every key (engraved/time_keys_1 to 3:
// thirteen one-staff systems each, every key of 0 to 7 sharps and 1 to 7 flats at some system's
// start), in every print of the engraved-page guard: the signature each system starts with,
// read right of the key found at the staff's start. Held per print at the level reached. Every
// 9/8 was read as 3/8: the staff line through the 9's waist, and in thin print a pixel's waver
// of its stroke, made its third quarter rise and fall again, which the 9's test takes for a 3.
// At 200 dpi the 5 of 5/4 and the 2 of 2/4 were no digits (33 of 39): the band in which ink
// must cross the staff's first space was a row short, and the 5's upright, a pixel wide there,
// brought too little. Speckled, a speck in the upper hole of the 8 of 9/8 stopped the hole's
// tracing as a stroke would, and the 8 was no digit (38 of 39). The system's vote then keeps
// what was read: at 200 dpi it refused the cut time of two systems, whose stroke stops short of
// the outer lines and, the lines a pixel thinner there, fell a pixel short of three spaces; and
// speckled, a common time whose top space held a speck (a mean of one pixel a row where the
// check asked for none). At 200 dpi the 12/8 after three flats lost the thin edges of its 1 and 2
// to the box's margin (38 of 39).
TEST(TimeSignatures, TheEngraversSignaturesAfterEveryKeyAreReadAtEachSystemStartInEveryPrint) {
  const int held[] = {39, 39, 39, 39, 39, 39};  // of 39 systems, in the order of the prints
  const int voted[] = {39, 39, 39, 39, 39, 39};  // of them, kept by the system's vote
  static_assert(std::size(held) == std::size(pagegen::kPrintVariants));
  static_assert(std::size(voted) == std::size(pagegen::kPrintVariants));
  for (size_t v = 0; v < std::size(pagegen::kPrintVariants); ++v) {
    const std::string variant(pagegen::kPrintVariants[v]);
    int right = 0, kept = 0, systems = 0;
    std::string misses;
    for (const char* name : {"time_keys_1", "time_keys_2", "time_keys_3"}) {
      EngravedSignPage page = SetUpEngravedSignPage(name, variant);
      ASSERT_TRUE(page.ok) << page.error;
      const std::vector<std::string>& lines = page.truth;
      for (size_t k = 0; k < lines.size(); ++k, ++systems) {
        const SignProbe probe = page.Probe(k);
        const int got = ReadStartTimeSignature(probe), want = StartTimeOf(lines[k]);
        right += got == want;
        const int settled = VotedStartTimeSignature(probe);
        kept += got == want && settled == want;
        if (got == want && settled != want)
          misses += " " + std::string(name) + " system " + std::to_string(k) + " refused by the vote;";
        if (got != want) {
          std::ostringstream miss;
          miss << " " << name << " system " << k << " (" << lines[k].substr(0, lines[k].find(' '))
               << ") read " << std::hex << got << ";";
          misses += miss.str();
        }
      }
    }
    EXPECT_EQ(systems, 39);
    std::printf("[ starts   ] %-9s %d of %d system starts read right, %d kept by the vote%s\n", variant.c_str(), right,
                systems, kept, misses.c_str());
    EXPECT_GE(right, held[v]) << variant << ":" << misses;
    EXPECT_GE(kept, voted[v]) << variant << ":" << misses;
  }
}

// Specks of a worn page at a time signature's digits are paper to the digit reader. Each case is
// a signature of the engraver's pages, read right of the last sharp of the key before it (the
// box where that key ends on the page), in the clean, thinner and speckled print (the specks are
// the speckled print's own):
// - 6/8 after four sharps: a speck in the 6's lower hole stood two pixels from its right stroke,
//   which the speck rule then took for part of the digit, and the hole's tracer stopped at it as
//   at the hole's top, so the 6 was no digit;
// - 3/4 after five sharps: a speck just right of the 4 kept the columns beside it from reading
//   as the box's margin, so the 4's box took them in and no digit fitted the wider box;
// - 3/2 after three sharps: a speck joined to the ball of the 3's lower stroke end stood in the
//   mouth of the lower bay; the walk down the bay went on from the middle of its top row, which
//   fell on the speck, and ended there, so the 3 had no lower bay.
TEST(TimeSignatures, SpecksAtADigitAreReadAsPaper) {
  const struct {
    const char* page;
    size_t system;
    int keyLeft, keyRight;  // the last sharp's columns
    int numerator, denominator;
  } cases[] = {
      {"time_keys_1", 2, 1535, 1559, 6, 8},  // third system, fourth bar
      {"time_keys_2", 1, 841, 865, 3, 4},    // second system, second bar
      {"time_keys_2", 0, 1206, 1230, 3, 2},  // first system, third bar
  };
  for (const char* variant : {"clean", "thinner", "speckled"}) {
    for (const auto& c : cases) {
      EngravedSignPage page = SetUpEngravedSignPage(c.page, variant);
      ASSERT_TRUE(page.ok) << page.error;
      const SignProbe probe = page.Probe(c.system);
      int L[5];
      StaffLinesAt(probe.staff, c.keyLeft, L);
      Rect16 box(int16_t(c.keyLeft), int16_t(L[0]), int16_t(c.keyRight), int16_t(L[4]));
      EXPECT_EQ(ReadTimeSignatureAfter(probe, &box), TimeResult(c.numerator, c.denominator))
          << c.page << " system " << c.system << " " << variant;
    }
  }
}

// The system's vote checks a common time's C once more: its lower arm must stand out of the
// columns right of the C's middle. The engraver's C after five flats at 200 dpi (second page,
// seventh system, fourth bar) rises there three pixels over a mean of two; a rise asked in
// pixels rather than in staff spaces dropped it, and every later note of the page was re-timed.
TEST(TimeSignatures, TheVoteKeepsACommonTimeWhoseArmRisesLittleAt200Dpi) {
  EngravedSignPage page = SetUpEngravedSignPage("time_keys_2", "200dpi");
  ASSERT_TRUE(page.ok) << page.error;
  const SignProbe probe = page.Probe(6);
  int L[5];
  constexpr int kFifthFlatLeft = 1113, kFifthFlatRight = 1125;
  StaffLinesAt(probe.staff, kFifthFlatLeft, L);
  std::vector<TimeVoteStaff> staves(1);
  staves[0].staff = &probe.staff;
  staves[0].box = staves[0].lastKeyOrClef =
      Rect16(int16_t(kFifthFlatLeft), int16_t(L[0]), int16_t(kFifthFlatRight), int16_t(L[4]));
  staves[0].hasKey = true;
  const TimeVoteResult vote = RecognizeSystemTimeSignatures(probe.page, probe.work, staves);
  EXPECT_TRUE(vote.added);
  EXPECT_EQ(vote.numerator, 0);
  EXPECT_EQ(vote.denominator, kCommonTimeResult);
  EXPECT_EQ(staves[0].result, kCommonTimeResult);
}

// The 12/8 of the engraver's pages at 200 dpi: the 1's flag holds ink above the 1's middle
// only, the 2's last column below its middle only. Columns white through one part of the half
// were taken for the box's margin, which cut both away, and the 1 and the 2 left were no pair of
// digits. Each case is read right of the key before it (the last accidental's columns), or at the
// system's start after its clef and key.
TEST(TimeSignatures, AOneAndATwoKeepTheirThinEdgesAt200Dpi) {
  const struct {
    const char* page;
    size_t system;
    int keyLeft, keyRight;  // the last accidental's columns; 0, 0 at the system's start
  } cases[] = {
      {"time_keys_1", 12, 1338, 1347},  // thirteenth system, last bar: after the naturals of seven flats
      {"time_keys_2", 9, 1019, 1031},   // tenth system, fourth bar: after two flats
      {"time_keys_2", 12, 0, 0},        // thirteenth system's start: after three flats
  };
  for (const auto& c : cases) {
    EngravedSignPage page = SetUpEngravedSignPage(c.page, "200dpi");
    ASSERT_TRUE(page.ok) << page.error;
    const SignProbe probe = page.Probe(c.system);
    int got = 0;
    if (c.keyRight == 0) {
      got = ReadStartTimeSignature(probe);
    } else {
      int L[5];
      StaffLinesAt(probe.staff, c.keyLeft, L);
      Rect16 box(int16_t(c.keyLeft), int16_t(L[0]), int16_t(c.keyRight), int16_t(L[4]));
      got = ReadTimeSignatureAfter(probe, &box);
    }
    EXPECT_EQ(got, TimeResult(12, 8)) << c.page << " system " << c.system << std::hex << ": read " << got;
  }
}

TEST(TimeSignatures, NumbersThatNoTimeSignatureHasAreRejected) {
  // Neither 11 nor 7 is a numerator; what stands in the staff is then no time signature.
  const struct {
    pagegen::TimeSig sig;
    int result;
  } cases[] = {{{11, 8}, 0}, {{7, 8}, 0}, {{12, 8}, TimeResult(12, 8)}};
  pagegen::SignRecipe r;
  for (const auto& c : cases) r.staves.push_back({pagegen::ClefKind::kTreble, 0, c.sig});
  r.notes = false;
  SetUpSignPage s = SetUpSigns(r);
  ASSERT_TRUE(s.ok) << s.error;
  for (size_t k = 0; k < s.page.staves.size(); ++k) {
    Rect16 box = StartOf(s.page.staves[k]);
    EXPECT_EQ(ReadTimeSignatureAfter(s.Probe(k), &box), cases[k].result) << pagegen::TimeSigName(cases[k].sig);
  }
  // The lower half of 3/16 read alone: a one and a six, 16.
  pagegen::SignRecipe r16;
  r16.staves.push_back({pagegen::ClefKind::kTreble, 0, {3, 16}});
  r16.notes = false;
  SetUpSignPage s16 = SetUpSigns(r16);
  ASSERT_TRUE(s16.ok) << s16.error;
  const auto& t = s16.page.staves[0];
  int L[5];
  StaffLinesAt(s16.Staff(0), t.timeBox.left, L);
  const Rect16 box(t.timeBox.left, L[0], t.timeBox.right, L[4]);
  Rect16 upper, lower;
  int lines[5];
  SplitTimeSignatureBox(s16.Probe(0), box, &upper, &lower, lines);
  EXPECT_EQ(ReadDigitOrPair(s16.Probe(0), lower, lines[3]), 16);
  int num = -1, den = -1;
  EXPECT_EQ(ReadTimeSignatureDigits(s16.Probe(0), box, &num, &den), 1);
  EXPECT_EQ(num, 3);
  EXPECT_EQ(den, 16);
}

// A 7 whose stem is a third of its width and more is no 2: the stem's end fills the bottom
// quarter of the digit's box on the mean as much as a 2's bar does. Read in a box fitted to its
// ink (every column of the digit, as the box is when no column of an edge is taken for margin).
TEST(TimeSignatures, AHeavySevenIsNoTwo) {
  pagegen::SignRecipe r;
  r.staves.push_back({pagegen::ClefKind::kTreble, 0, {7, 8}});
  r.notes = false;
  SetUpSignPage s = SetUpSigns(r);
  ASSERT_TRUE(s.ok) << s.error;
  const SignProbe probe = s.Probe(0);
  const auto& t = s.page.staves[0];
  int L[5];
  StaffLinesAt(probe.staff, t.timeBox.left, L);
  Rect16 upper, lower;
  int lines[5];
  SplitTimeSignatureBox(probe, Rect16(t.timeBox.left, L[0], t.timeBox.right, L[4]), &upper, &lower, lines);
  // The columns of the 7's ink between the top line and the middle line: out from its middle
  // to the first white column on either side (the rows of the line through it and next to the
  // lines above and below left out).
  auto inked = [&](int x) {
    for (int y = upper.top + 2; y < upper.bottom - 2; ++y)
      if (std::abs(y - lines[1]) > 2 && IsBlackAt(probe.page, x, y)) return true;
    return false;
  };
  int inkLeft = (upper.left + upper.right) / 2, inkRight = inkLeft;
  while (inked(inkLeft - 1)) --inkLeft;
  while (inked(inkRight)) ++inkRight;
  ASSERT_LT(inkLeft, inkRight);
  const Rect16 seven(int16_t(inkLeft), upper.top, int16_t(inkRight), upper.bottom);
  EXPECT_NE(ClassifyDigit(probe, seven, lines[1]), 2) << seven.left << ".." << seven.right;
  EXPECT_NE(ReadDigitOrPair(probe, seven, lines[1]), 2) << seven.left << ".." << seven.right;
}

TEST(TimeSignatures, ABarlineIsNoTimeSignature) {
  pagegen::SignRecipe r;
  r.staves.push_back({pagegen::ClefKind::kBass, 2, {3, 4}});
  SetUpSignPage s = SetUpSigns(r);
  ASSERT_TRUE(s.ok) << s.error;
  const auto& t = s.page.staves[0];
  int L[5];
  StaffLinesAt(s.Staff(0), t.barX, L);
  EXPECT_EQ(IsNotBarlinePair(s.Probe(0), Rect16(t.barX - 2, L[0], t.barX + 6, L[4])), 0);
  EXPECT_EQ(IsNotBarlinePair(s.Probe(0), Rect16(t.timeBox.left, L[0], t.timeBox.right, L[4])), kNotBarline);
  // Right of the time signature notes with accidentals follow; the tall strokes of a sharp
  // may pass for a cut time's stroke on one staff, but not the symbol's check in the vote.
  std::vector<TimeVoteStaff> staves(1);
  staves[0].staff = &s.Staff(0);
  staves[0].box = staves[0].lastKeyOrClef = BoxOf(t.timeBox);
  staves[0].hasKey = true;
  EXPECT_FALSE(RecognizeSystemTimeSignatures(Geo(), s.work.data(), staves).added);
}

TEST(TimeSignatures, TheSystemChoosesByTheMostReadings) {
  const int n34 = TimeResult(3, 4), n38 = TimeResult(3, 8), n88 = TimeResult(8, 8), n68 = TimeResult(6, 8);
  const struct {
    const char* what;
    std::vector<int> results;
    bool accepted, symbol;
    int numerator, denominator, symbolCode;
  } cases[] = {
      {"one staff's digits are enough", {n34}, true, false, 3, 4, 0},
      {"one reading of two staves", {n34, 0}, true, false, 3, 4, 0},
      {"an 8 on two staves needs three readings", {n88, 0}, false, false, 8, 8, 0},
      {"an 8 read twice is accepted", {n88, n88}, true, false, 8, 8, 0},
      {"an 8 read as often as a 3 is a 3", {n38, n88}, true, false, 3, 8, 0},
      {"the later number wins a tie", {n34, n68}, true, false, 6, 8, 0},
      {"a symbol needs half the staves", {kCommonTimeResult, 0, 0}, false, true, 0, 0, kCommonTimeResult},
      {"half the staves rounded up", {kCommonTimeResult, kCommonTimeResult, 0}, true, true, 0, 0, kCommonTimeResult},
      {"cut time on one staff", {kCutTimeResult}, true, true, 0, 0, kCutTimeResult},
      {"nothing read", {0, 0}, false, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<int> results = c.results;
    const TimeChoice choice = ChooseTimeSignature(results);
    EXPECT_EQ(choice.accepted, c.accepted) << c.what;
    if (!c.accepted) {
      for (int r : results) EXPECT_EQ(r, 0) << c.what << ": a rejected system keeps no reading";
      continue;
    }
    EXPECT_EQ(choice.symbol, c.symbol) << c.what;
    if (c.symbol) {
      EXPECT_EQ(choice.symbolCode, c.symbolCode) << c.what;
    } else {
      EXPECT_EQ(choice.numerator, c.numerator) << c.what;
      EXPECT_EQ(choice.denominator, c.denominator) << c.what;
    }
  }
}

TEST(TimeSignatures, TheVoteGivesEveryStaffTheFirstFoundBoxOrNone) {
  const pagegen::TimeSig none{-1, 0}, c34{3, 4}, common{0, 4};
  const struct {
    const char* what;
    std::vector<pagegen::TimeSig> sigs;
    bool added;
    int numerator, denominator;
  } cases[] = {
      {"staves without a reading take the first found box", {none, c34, none, c34}, true, 3, 4},
      {"a quarter of the staves is enough", {none, none, none, c34}, true, 3, 4},
      {"fewer than a quarter is not", {none, none, none, none, c34}, false, 0, 0},
      {"a symbol on half the staves", {common, none}, true, 0, 4},
  };
  for (const auto& c : cases) {
    pagegen::SignRecipe r;
    for (size_t i = 0; i < c.sigs.size(); ++i)
      r.staves.push_back({pagegen::ClefKind::kTreble, i % 2 ? -2 : 0, c.sigs[i]});
    r.notes = false;
    SetUpSignPage s = SetUpSigns(r);
    ASSERT_TRUE(s.ok) << s.error;
    std::vector<TimeVoteStaff> staves;
    for (size_t k = 0; k < s.page.staves.size(); ++k) {
      TimeVoteStaff v;
      v.staff = &s.Staff(k);
      v.box = v.lastKeyOrClef = StartOf(s.page.staves[k]);
      v.hasKey = !s.page.staves[k].keyBoxes.empty();
      staves.push_back(v);
    }
    const TimeVoteResult vote = RecognizeSystemTimeSignatures(Geo(), s.work.data(), staves);
    EXPECT_EQ(vote.added, c.added) << c.what;
    if (c.added) {
      EXPECT_EQ(vote.numerator, c.numerator) << c.what;
      EXPECT_EQ(vote.denominator, c.denominator) << c.what;
      size_t first = 0;
      while (c.sigs[first].none()) ++first;
      const pagegen::SignBox& f = s.page.staves[first].timeBox;
      for (size_t k = 0; k < staves.size(); ++k) {
        const pagegen::SignBox& want = c.sigs[k].none() ? f : s.page.staves[k].timeBox;
        EXPECT_NEAR(staves[k].box.left, want.left, 8) << c.what << ", staff " << k;
      }
    } else {
      for (size_t k = 0; k < staves.size(); ++k) {
        const auto& t = s.page.staves[k];
        const int x = t.keyBoxes.empty() ? -t.clefBox.right : t.keyBoxes.back().right;
        EXPECT_EQ(staves[k].box.left, x) << c.what << ", staff " << k;
        EXPECT_EQ(staves[k].box.right, x) << c.what << ", staff " << k;
        EXPECT_EQ(staves[k].result, 0) << c.what;
      }
    }
  }
}

TEST(TimeSignatures, TheSecondEngraversSignaturesAreReadAtEachSystemStart) {
  // Its 3 has a flat top and thin stroke ends, so its left half holds little ink: read by its
  // two bays open to the left (the 3/4 opening the second system went unread, and that system
  // played in 4/4).
  const struct {
    const char* name;
    std::vector<int> times;  // per system, from the top
  } pages[] = {
      {"meters_song", {TimeResult(4, 4), TimeResult(3, 4), TimeResult(4, 4), TimeResult(4, 4)}},
      {"doubles_song", {TimeResult(4, 4), 0, 0, 0}},
      {"bass_song", {kCutTimeResult, 0, 0}},
  };
  for (const auto& pg : pages) {
    const TestPage page = LoadTestPage(std::string("engraved/") + pg.name + ".tif");
    ASSERT_EQ(SetUpPage(page), 1) << pg.name;
    const StavesTable& table = *Geo().m_pStavesTable;
    ASSERT_EQ(table.staffCount, int(pg.times.size())) << pg.name;
    std::vector<int16_t> work(size_t(SignWorkWords(Geo())));
    for (int k = 0; k < table.staffCount; ++k) {
      const SignProbe probe{Geo(), table.entries[k], work.data()};
      EXPECT_EQ(ReadStartTimeSignature(probe), pg.times[size_t(k)]) << pg.name << " system " << k;
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
