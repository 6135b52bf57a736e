// The symbol classifiers as recognition calls them: a page recognised through the driver
// with the program's classifiers installed, checked against the truth of what was drawn on
// it, and the measure boxes that tell every later search where to look.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pagegen/sign_page.h"
#include "pagegen/symbol_page.h"
#include "platform/core/progress.h"
#include "recog_test_util.h"
#include "recognition/classifiers/clefs.h"
#include "recognition/classifiers/rest_recognizer.h"
#include "recognition/driver/recognition_steps.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/driver/staff_symbol_classifiers.h"
#include "recognition/geometry/page_setup.h"
#include "store/store.h"
#include "symscore/symbol_score.h"

namespace vuvoze::test {
namespace {

// What the page's lists hold, as the classifiers left them, when the page is written into the
// score (the page passes skipped).
struct Findings {
  std::vector<CodedCandidate> rests;
  std::vector<CandidateItem> arpeggios;
  std::vector<CandidateItem> stems;
  std::vector<CPageRecognizer::StemlessChord> wholeNotes;
  std::vector<CodedCandidate> clefs;
  std::vector<KeySignatureCandidate> keys;
  std::vector<TimeSignatureCandidate> times;
  CSignLists signs;
  void Take(CPageRecognizer& page) {
    signs = page.m_SignLists;
    clefs = page.Clefs().Items();
    keys = page.KeySignatures().Items();
    times = page.TimeSignatures().Items();
    rests = page.VerticalEvents().Items();
    const CArpeggioCollector& lines = page.Arpeggios();
    for (int i = 0; i < lines.Count(); ++i) {
      const Rect16& a = lines.CandidateRect(i);
      arpeggios.push_back({lines.FirstStaff(i), Rect{a.left, a.top, a.right, a.bottom}});
    }
    wholeNotes = page.StemlessChords();
    for (int s = 0; s < page.GetStaveCount(); ++s) {
      const CStaveRecord& stave = page.GetStave(s);
      for (int i = 0; i < stave.stemCount; ++i) stems.push_back({s, stave.stems[size_t(i)].stemRect});
    }
  }
};

struct Recognised {
  int result = 0;
  Findings findings;
  std::vector<pagegen::SymbolTruth> truth;
};
Findings* g_findings = nullptr;  // the running recognition's

bool TakeFindings(CPageRecognizer& page) {
  g_findings->Take(page);
  return true;
}

Recognised RecogniseDib(const std::vector<uint8_t>& dib, int options = 0) {
  Recognised out;
  CScoreStore* store = CreateScoreStore();
  ScoreHeader* header = InitScoreStore(store);
  InsertPart(store, header, 0, "Part", "P");
  ScriptedUi ui;
  ScopedUserInterface scopedUi(ui);
  RecognitionJob job{};
  std::strcpy(job.imagePath, "/scans/symbols.tif");
  job.pDibHeader = dib.data();
  job.options = options;
  static const std::vector<RecognitionStep> steps = StepsWithoutPagePasses({{"symbols", TakeFindings}});
  g_findings = &out.findings;
  CPageRecognizer page;
  page.SetSteps(steps);
  out.result = RecognizePageImage(page, job);
  if (out.result) out.result = WriteRecognizedPage(page, store, header, nullptr);
  g_findings = nullptr;
  DestroyScoreStore(store);
  return out;
}

Recognised RecogniseSymbolPage(const std::string& recipe, int options = 0) {
  const pagegen::SymbolPage page = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe(recipe));
  Recognised out = RecogniseDib(pagegen::RecognitionDib(*page.page.image), options);
  out.truth = page.symbols;
  return out;
}

double Overlap(const Rect& r, const pagegen::SymbolTruth& s) {
  const int a[4] = {r.left, r.top, r.right, r.bottom};
  const int b[4] = {s.left, s.top, s.right, s.bottom};
  return symscore::Overlap(a, b);
}

double Overlap(const int box[4], const pagegen::SymbolTruth& s) {
  return Overlap(Rect{box[0], box[1], box[2], box[3]}, s);
}

// The truth symbols of a class matched by a find at the overlap.
template <typename Finds, typename Matches>
int Matched(const std::vector<pagegen::SymbolTruth>& truth, const std::string& cls, const Finds& finds,
            Matches&& matches) {
  int n = 0;
  for (const auto& s : truth) {
    if (s.cls != cls) continue;
    bool hit = false;
    for (const auto& f : finds) hit |= matches(f, s);
    n += hit;
  }
  return n;
}

TEST(StaffClassifiers, RecognitionFindsTheRestsArpeggiosMarksAndStemsOfAPage) {
  const Recognised r = RecogniseSymbolPage("staves=8 repeats=2", kRecogPedals);
  ASSERT_EQ(r.result, 1);
  const Findings& f = r.findings;
  // Rests of every value with their note value codes, and nothing else taken for a rest.
  const struct {
    const char* cls;
    int code;
  } rests[] = {{"rest-1", kWholeRestCode},       {"rest-2", kHalfRestCode},       {"rest-4", kQuarterRestCode},
               {"rest-8", kEighthRestCode},      {"rest-16", kSixteenthRestCode}, {"rest-32", kThirtySecondRestCode},
               {"rest-64", kSixtyFourthRestCode}};
  for (const auto& rest : rests)
    EXPECT_EQ(Matched(r.truth, rest.cls, f.rests,
                      [&](const CodedCandidate& c, const pagegen::SymbolTruth& s) {
                        return c.code == rest.code && Overlap(c.item.rect, s) >= symscore::kMatchOverlap;
                      }),
              2)
        << rest.cls;
  EXPECT_EQ(f.rests.size(), 14u);
  // Whole notes as chords of one head each, on a line or in a space as drawn (the page draws
  // them on the middle line and in the space below it).
  ASSERT_EQ(f.wholeNotes.size(), 4u);
  for (const auto& [cls, position] : {std::pair<std::string, int>{"head-whole-line", 132}, {"head-whole-space", 131}})
    EXPECT_EQ(Matched(r.truth, cls, f.wholeNotes,
                      [&, position = position](const CPageRecognizer::StemlessChord& c, const pagegen::SymbolTruth& s) {
                        return c.chord.headCount == 1 && c.chord.heads[0].position == position &&
                               Overlap(c.chord.heads[0].box, s) >= symscore::kMatchOverlap;
                      }),
              2)
        << cls;
  EXPECT_EQ(Matched(r.truth, "arpeggio", f.arpeggios,
                    [](const CandidateItem& c, const pagegen::SymbolTruth& s) {
                      return Overlap(c.rect, s) >= symscore::kMatchOverlap;
                    }),
            2);
  // Every dynamics and pedal mark in its own list, and nothing more; the music font's sfz is
  // not recognised.
  for (int m = 0; m < kSignMarkCount; ++m) {
    const SignMarkInfo& info = MarkInfo(SignMark(m));
    EXPECT_EQ(Matched(r.truth, info.name, f.signs.Items(SignMark(m)),
                      [](const SignItem& c, const pagegen::SymbolTruth& s) {
                        return Overlap(c.box, s) >= symscore::kMatchOverlap;
                      }),
              m == kMarkSFZ ? 0 : 2)
        << info.name;
  }
  EXPECT_EQ(f.signs.Count(), 20u);
  // Each flagged note's stem reaches the stave record: its left edge within two pixels of the
  // flag's, on the staff the note stands on.
  for (const auto& s : r.truth) {
    if (s.cls.rfind("flags-", 0) != 0) continue;
    bool found = false;
    for (const CandidateItem& stem : f.stems)
      found |= std::abs(stem.rect.left - s.left) <= 2 && stem.rect.top <= s.top + 2 && stem.rect.bottom > s.bottom;
    EXPECT_TRUE(found) << s.cls << " at " << s.left << "," << s.top;
  }
}

TEST(StaffClassifiers, PedalMarksAreSoughtOnlyWhenTheUserAskedForThem) {
  const Recognised r = RecogniseSymbolPage("staves=8 repeats=2", 0);
  ASSERT_EQ(r.result, 1);
  EXPECT_TRUE(r.findings.signs.Items(kMarkPedalDown).empty());
  EXPECT_TRUE(r.findings.signs.Items(kMarkPedalUp).empty());
  EXPECT_EQ(r.findings.signs.Items(kMarkMF).size(), 2u);
}

// A staff of lines 20 apart from x 100 to 1100, between staves above and below.
StaveEntry Staff(int top) {
  StaveEntry e{};
  e.spacing = 20;
  e.left = 100;
  e.right = 1100;
  e.sampleCount = 3;
  for (int i = 0; i < 3; ++i) {
    e.sample[i].x = 100 + 500 * i;
    for (int l = 0; l < 5; ++l) e.sample[i].y[l] = top + 20 * l;
  }
  return e;
}

TEST(StaffClassifiers, ClefsKeysAndTimesOfEveryStaffReachThePageLists) {
  // Each clef kind twice with keys of both kinds and the grid's time signatures, notes with
  // accidentals, a clef change in front of the last bar and a key change after it.
  pagegen::SignRecipe r;
  for (int k = 0; k < 10; ++k) {
    r.staves.push_back({pagegen::ClefKind(k % pagegen::kClefKinds), (k * 4) % 15 - 7,
                        pagegen::GridTimeSigs()[size_t(k) % pagegen::GridTimeSigs().size()]});
    r.staves.back().changeKey = (k * 5) % 15 - 7;
  }
  const pagegen::SignPage page = pagegen::MakeSignPage(r);
  const Recognised got = RecogniseDib(pagegen::RecognitionDib(*page.page.image));
  ASSERT_EQ(got.result, 1);
  // Every staff's clef, its key (which needs the clef) and time; every clef change, each once.
  int changes = 0, keyChanges = 0;
  for (size_t k = 0; k < page.staves.size(); ++k) {
    const auto& t = page.staves[k];
    const int s = int(k);
    std::vector<const CodedCandidate*> starts, found;
    for (const CodedCandidate& c : got.findings.clefs)
      if (c.item.staff == s) (c.code & kClefChangeBit ? found : starts).push_back(&c);
    ASSERT_EQ(starts.size(), 1u) << k;
    EXPECT_EQ(starts[0]->code, int(t.clef) + 1) << k;
    EXPECT_NEAR(starts[0]->item.rect.left, t.clefBox.left, 2) << k;
    ASSERT_EQ(found.size(), 1u) << k;
    EXPECT_EQ(found[0]->code, kClefChangeBit + int(t.changeClef) + 1) << k;
    EXPECT_NEAR(found[0]->item.rect.left, t.changeBox.left, 3) << k;
    ++changes;
    // The key at the start, and the change after the bar when one was drawn; a key found
    // after the bar is never a wrong one.
    int startKeys = 0;
    for (const KeySignatureCandidate& c : got.findings.keys) {
      if (c.item.staff != s) continue;
      const int key = c.flats ? -c.count : c.count;
      if (c.item.rect.left < t.barX) {
        ++startKeys;
        EXPECT_EQ(key, t.key) << k;
      } else {
        EXPECT_EQ(key, t.changeKey) << k;
        keyChanges += key == t.changeKey;
      }
    }
    EXPECT_EQ(startKeys, t.key != 0 ? 1 : 0) << k;
    bool time = false;
    for (const TimeSignatureCandidate& c : got.findings.times)
      if (c.item.staff == s) {
        time = true;
        // Symbols are 0 over their code: 0/4 common time, 0/2 cut time.
        EXPECT_EQ(c.first, t.time.symbol() ? 0 : t.time.numerator) << k;
        EXPECT_EQ(c.second, t.time.denominator) << k;
      }
    EXPECT_TRUE(time) << k;
  }
  EXPECT_EQ(changes, 10);
  // Key changes: every one of the 9 drawn (the tenth staff keeps its key).
  EXPECT_GE(keyChanges, 9);
}

TEST(StaffClassifiers, MeasureBoxesRunBetweenTheBarsAndStopAtTheStaffsEnd) {
  CPageRecognizer page;
  page.m_Page.SetGeometry(1200, 1000, 11811);  // 300 dpi
  const int unit = page.m_Page.m_nRecogUnit;
  const StaveEntry above = Staff(100), staff = Staff(300), below = Staff(400);
  StaffContext context;
  context.previous = &above;
  context.current = const_cast<StaveEntry*>(&staff);
  context.next = &below;
  BarlineBlock bars{};
  bars.setCount(3);  // bars at 500 and 800
  bars.rec[1] = {495, 300, 505, 380, 0};
  bars.rec[2] = {795, 300, 805, 380, 0};
  CStaffSymbolClassifiers classifiers;
  const struct {
    int m;
    int previousRight;  // the symbols standing before the measure
    int result, left, right;
  } cases[] = {
      {1, 0, 1, 100 + unit, 495 - unit},    // from the staff's start to the first bar
      {1, 300, 1, 300 + unit, 495 - unit},  // after the start symbols
      {2, 0, 1, 505 + unit, 795 - unit},    // between two bars
      {3, 0, 1, 805 + unit, 1100 - unit},   // from the last bar to the staff's end
      {4, 1099, 0, 0, 0},                   // nothing is left of the staff
  };
  for (const auto& c : cases) {
    MeasureBox box{};
    box.previous = Rect16(0, 0, c.previousRight, 0);
    StaffLineProbe probes[2] = {};
    ASSERT_EQ(classifiers.BuildMeasureBox(page, c.m, context, probes, box, bars), c.result) << "measure " << c.m;
    if (!c.result) continue;
    // The staff band reaches half a staff height past the lines, but only three quarters of
    // the way to the staff below (its top line at 400); the region above reaches two staff
    // heights up but stops a quarter of a staff height short of the staff above (its bottom
    // line at 180), and the one below has no room left.
    EXPECT_EQ(box.staff, Rect16(c.left, 260, c.right, 395)) << "measure " << c.m;
    EXPECT_EQ(probes[0].x, c.left);
    EXPECT_EQ(probes[1].x, c.right);
    EXPECT_EQ(probes[1].y[4], 380);
    EXPECT_EQ(box.upper, Rect16(c.left, 200, c.right, 300)) << "measure " << c.m;
    EXPECT_EQ(box.lower, Rect16(c.left, 380, c.right, 380)) << "measure " << c.m;
  }
  // A staff without bars: its second measure ends at the bar the driver appended.
  BarlineBlock none{};
  none.setCount(1);
  none.rec[2] = {1090, 300, 1100, 380, 0};
  MeasureBox box{};
  StaffLineProbe probes[2] = {};
  ASSERT_EQ(classifiers.BuildMeasureBox(page, 2, context, probes, box, none), 1);
  EXPECT_EQ(box.staff.left, 100 + unit);
  EXPECT_EQ(box.staff.right, 1090 - unit);
}

}  // namespace
}  // namespace vuvoze::test
