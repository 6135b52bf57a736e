// The symbol recognition of a page driven over scripted classifiers given to the page: the
// start symbols of every staff, what is in force after each bar, the measure walks and their
// bounds, the stem pass, the page passes in order (steps of a table of the test's own),
// cancelling and running out of memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/memory.h"
#include "platform/core/progress.h"
#include "recog_test_util.h"
#include "recognition/classifiers/staff_symbols.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recognition_steps.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/driver/recognize_signs.h"
#include "recognition/geometry/page_setup.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

constexpr int kClef = 3;
constexpr int kTwoFlats = kKeyFlats + 2;
constexpr int kHeadWidth = 17;

// Classifiers that find a clef and two flats at the start of staff 0 only, a box for every
// measure they are asked for, and record what they are asked.
struct ScriptedClassifiers : IStaffSymbolClassifiers {
  std::vector<std::string> calls;
  std::vector<BarlineRecord> tail;  // per staff, the record at the stem walk's bound
  // Per staff, at the first measure box of the first walk: its left x, bar count, slot base,
  // first measure and its record 1.
  struct Seen {
    const StaveEntry* entry;
    int left, count, base, first, bar1Left, bar1Right;
  };
  std::vector<Seen> seen;
  bool cancelAtTimeSignatures = false;
  std::string phase = "start";

  int FindStaffStartClef(CPageRecognizer&, StaffSymbolRects& r, WorkBufferTable&, const StaveEntry& e,
                         int staff) override {
    if (staff != 0) return 0;
    phase = "start";
    r.rect[kClefRect] = Rect16(e.left + 4, e.sample[0].y[0] - 10, e.left + 40, e.sample[0].y[4] + 10);
    return kClef;
  }
  int FindKeySignature(CPageRecognizer&, int, int clef, StaffSymbolRects& r, const StaffContext& c,
                       WorkBufferTable&) override {
    const Rect16 from = r.rect[kFirstKeyRect];
    calls.push_back("key after " + std::to_string(from.left) + "-" + std::to_string(from.right) + " x " +
                    std::to_string(c.current->sample[0].x));
    if (clef != kClef) return 0;
    r.rect[1] = Rect16(from.right + 2, from.top, from.right + 14, from.bottom);
    r.rect[2] = Rect16(from.right + 16, from.top, from.right + 28, from.bottom);
    return kTwoFlats;
  }
  void FindTimeSignatures(CPageRecognizer& page, const StaffContext&, WorkBufferTable&, MeasureSlot&) override {
    calls.push_back("time");
    if (cancelAtTimeSignatures) page.m_Page.m_Progress.Cancel();  // the user presses Cancel
    cancelAtTimeSignatures = false;
  }
  int BuildMeasureBox(CPageRecognizer&, int m, const StaffContext& c, StaffLineProbe[2], MeasureBox& box,
                      BarlineBlock& bars) override {
    const StaveEntry& e = *c.current;
    calls.push_back(phase + " m" + std::to_string(m));
    if (phase == "start" && (seen.empty() || seen.back().entry != &e))
      seen.push_back({&e, e.left, bars.count(), bars.rec[0].right, m, bars.rec[1].left, bars.rec[1].right});
    if (phase == "stems" && m == bars.rec[0].flags) tail.push_back(bars.rec[m]);
    const int left = m <= 1 ? e.left : bars.rec[m - 1].right;
    box.upper = Rect16(left, e.sample[0].y[0] - 40, left + 50, e.sample[0].y[0]);
    box.staff = Rect16(left, e.sample[0].y[0], left + 50, e.sample[0].y[4]);
    box.lower = Rect16(left, e.sample[0].y[4], left + 50, e.sample[0].y[4] + 40);
    return 1;
  }
  int FindSignatureChange(CPageRecognizer&, int staff, int, MeasureSlot& slot, const StaffContext&,
                          WorkBufferTable&) override {
    calls.push_back("signature staff " + std::to_string(staff) + " key " + std::to_string(slot.key[staff]));
    return 1;
  }
  void SegmentPage(CPageRecognizer&, RecognitionJob&) override {
    calls.push_back("segment");
    phase = "stems";
  }
  void ScanMeasureBand(CPageRecognizer&, int, MeasureBox&, const StaffContext&, WorkBufferTable&) override {
    calls.push_back("scan");
  }
  void AnalyseStaffMeasure(CPageRecognizer&, const StaffContext&, WorkBufferTable&, MeasureBox&, int staff) override {
    calls.push_back("analyse staff " + std::to_string(staff));
  }
  void BuildStaveStems(CPageRecognizer& page, int staff, WorkBufferTable& buffers) override {
    const CStaveParams& p = page.GetStave(staff).params;
    calls.push_back("stems staff " + std::to_string(staff) + (p.valid && p.trBufs == &buffers ? " set up" : " bare"));
  }
};

// Page passes that record their order and what the lists hold when they are written: the
// steps of the passes swapped for recording ones in the test's own table.
struct ScriptedPasses {
  std::vector<std::string> calls;
  size_t clefs = 0, keys = 0;
  int keyCount = 0;
  bool keyFlats = false;
  int staveRecords = 0;
};
ScriptedPasses* g_passes = nullptr;  // the running test's

bool Record(const char* what) {
  g_passes->calls.push_back(what);
  return true;
}

bool RecordWrite(CPageRecognizer& page) {
  ScriptedPasses& p = *g_passes;
  p.calls.push_back("emit");
  p.clefs = page.Clefs().size();
  p.keys = page.KeySignatures().size();
  if (p.keys) {
    p.keyCount = page.KeySignatures()[0].count;
    p.keyFlats = page.KeySignatures()[0].flats;
  }
  p.staveRecords = page.GetStaveCount();
  return true;
}

std::vector<RecognitionStep> ScriptedSteps() {
  std::vector<RecognitionStep> steps(RecognitionSteps().begin(), RecognitionSteps().end());
  const std::pair<const char*, bool (*)(CPageRecognizer&)> swaps[] = {
      {"system edges", [](CPageRecognizer&) { return Record("edges"); }},
      {"stems across staves", [](CPageRecognizer&) { return Record("join"); }},
      {"beams", [](CPageRecognizer&) { return Record("beams"); }},
      {"notes", [](CPageRecognizer&) { return Record("notes"); }},
      {"head width",
       [](CPageRecognizer& page) {
         page.Job().meanHeadWidth = kHeadWidth;
         return true;
       }},
      {"mask", [](CPageRecognizer&) { return Record("mask"); }},
      {"late recheck", [](CPageRecognizer&) { return Record("late"); }},
      {"line symbols", [](CPageRecognizer&) { return Record("lines"); }},
      {"symbols", RecordWrite},
  };
  for (const auto& [name, run] : swaps) {
    auto at = std::find_if(steps.begin(), steps.end(), [&](const RecognitionStep& s) { return s.name == std::string(name); });
    EXPECT_NE(at, steps.end()) << name;
    if (at != steps.end()) at->run = run;
  }
  return steps;
}

class RecognizeSignsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = CreateScoreStore();
    ASSERT_NE(store, nullptr);
    header = InitScoreStore(store);
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(InsertPart(store, header, 0, "Part", "P"));
    g_passes = &passes;
  }
  void TearDown() override {
    g_passes = nullptr;
    DestroyScoreStore(store);
  }
  // The page recognised with the scripted classifiers and passes, and written; the memory
  // blocks live before and after.
  int Recognize(const TestPage& page) {
    job = RecognitionJob{};
    std::strcpy(job.imagePath, "/scans/page.tif");
    job.pDibHeader = page.dib.data();
    CPageRecognizer recognizer({&classifiers, nullptr});
    recognizer.SetSteps(steps);
    liveBefore = MemLiveBlocks();
    int recognised = RecognizePageImage(recognizer, job);
    recognizer.m_Page.m_Messages.ShowAll();
    if (recognised) recognised = WriteRecognizedPage(recognizer, store, header, nullptr);
    recognizer.Clear();
    liveAfter = MemLiveBlocks();
    return recognised;
  }
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : classifiers.calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
  ScriptedClassifiers classifiers;
  ScriptedPasses passes;
  std::vector<RecognitionStep> steps = ScriptedSteps();
  size_t liveBefore = 0, liveAfter = 0;
  CScoreStore* store = nullptr;
  ScoreHeader* header = nullptr;
  RecognitionJob job{};
};

TEST_F(RecognizeSignsTest, StartSymbolsWalksStemsAndPassesInOrder) {
  const TestPage page = MakeTestPage("dpi=300 systems=1n,1n measures=3");
  ASSERT_EQ(Recognize(page), 1);
  EXPECT_TRUE(ui.Texts().empty());
  ASSERT_EQ(classifiers.seen.size(), 2u);
  // Three bars a staff after the record of its start, which opens the staff.
  for (const ScriptedClassifiers::Seen& s : classifiers.seen) {
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.bar1Left, s.left);
  }
  // Staff 0's key is sought right of its clef; staff 1 has none and starts from the point of
  // its first sample, a rectangle of no width.
  const std::vector<std::string> keys = CallsStartingWith("key");
  ASSERT_EQ(keys.size(), 2u);
  const int left0 = classifiers.seen[0].left;
  EXPECT_EQ(keys[0].substr(0, keys[0].find(" x ")),
            "key after " + std::to_string(left0 + 4) + "-" + std::to_string(left0 + 40));
  const std::string x1 = keys[1].substr(keys[1].find(" x ") + 3);
  EXPECT_EQ(keys[1], "key after " + x1 + "-" + x1 + " x " + x1);
  // The first measure of each staff (a system of its own) starts after its start symbols:
  // staff 0's two flats of 12 pixels right of the clef, staff 1's first sample.
  EXPECT_EQ(classifiers.seen[0].bar1Right, left0 + 40 + 28);
  EXPECT_EQ(classifiers.seen[1].bar1Right, std::stoi(x1));
  // The time signatures at the starts, then after each bar but the last of the largest count.
  EXPECT_EQ(CallsStartingWith("time").size(), 5u);
  // The first walk from the measure after the slot base to the last record; the changes
  // asked after bars 2 to 4 (the last bar ends the staff, so nothing follows it), with staff
  // 0's two flats in force and no key on staff 1.
  std::vector<std::string> first;
  for (const ScriptedClassifiers::Seen& s : classifiers.seen) {
    EXPECT_EQ(s.first, s.base + 1);
    for (int m = s.first; m <= s.count; ++m) first.push_back("start m" + std::to_string(m));
  }
  EXPECT_EQ(CallsStartingWith("start m"), first);
  const std::string flats = std::to_string(kTwoFlats);
  EXPECT_EQ(CallsStartingWith("signature"),
            (std::vector<std::string>{"signature staff 0 key " + flats, "signature staff 0 key " + flats,
                                      "signature staff 0 key " + flats, "signature staff 1 key 0",
                                      "signature staff 1 key 0", "signature staff 1 key 0"}));
  // The stem walk skips the opening measure (its bar stands at the staff's start); staff 0's
  // bands are scanned measure by measure after it.
  EXPECT_EQ(CallsStartingWith("stems"),
            (std::vector<std::string>{"stems m2", "stems m3", "stems m4", "stems m5", "stems m1", "stems m2",
                                      "stems m3", "stems m4", "stems m5", "stems staff 0 set up", "stems m2",
                                      "stems m3", "stems m4", "stems m5", "stems staff 1 set up"}));
  EXPECT_EQ(CallsStartingWith("scan").size(), 5u);
  EXPECT_EQ(CallsStartingWith("analyse").size(), 8u);
  EXPECT_EQ(CallsStartingWith("segment").size(), 1u);
  EXPECT_EQ(passes.calls,
            (std::vector<std::string>{"edges", "join", "beams", "notes", "mask", "late", "lines", "emit"}));
  EXPECT_EQ(passes.clefs, 1u);
  EXPECT_EQ(passes.keys, 1u);
  EXPECT_EQ(passes.keyCount, 2);
  EXPECT_TRUE(passes.keyFlats);
  EXPECT_EQ(passes.staveRecords, 2);
  EXPECT_EQ(job.meanHeadWidth, kHeadWidth);
}

// A staff without bars: the stem pass closes its one measure with a bar two units wide at the
// staff's right end and walks measures 1 and 2.
TEST_F(RecognizeSignsTest, AStaffWithoutBarsGetsOneAtItsEnd) {
  const TestPage page = MakeTestPage("dpi=300 systems=1n measures=0");
  ASSERT_EQ(Recognize(page), 1);
  EXPECT_TRUE(CallsStartingWith("signature").empty());
  // Measures 1 and 2 walked for stems, then measure 1 for the band scan of the page's first staff.
  EXPECT_EQ(CallsStartingWith("stems m"), (std::vector<std::string>{"stems m1", "stems m2", "stems m1"}));
  ASSERT_EQ(classifiers.tail.size(), 1u);
  const int u = 300 / 64;
  EXPECT_EQ(classifiers.tail[0].right - classifiers.tail[0].left, 2 * u);
  EXPECT_NEAR(classifiers.tail[0].right, page.truth.staves[0].right, u);
}

// Cancel pressed before the segmentation: nothing later runs, the page is not recognised, and
// the next page starts with empty lists.
TEST_F(RecognizeSignsTest, CancellingStopsBeforeTheSegmentationAndEmptiesTheLists) {
  const TestPage page = MakeTestPage("dpi=300 systems=1n,1n measures=2");
  classifiers.cancelAtTimeSignatures = true;
  EXPECT_EQ(Recognize(page), 0);
  EXPECT_EQ(job.failure, kPageFailureOther);
  EXPECT_TRUE(CallsStartingWith("segment").empty());
  EXPECT_TRUE(CallsStartingWith("stems").empty());
  EXPECT_TRUE(passes.calls.empty());
  EXPECT_EQ(liveAfter, liveBefore);
  EXPECT_EQ(Recognize(page), 1);
  EXPECT_EQ(passes.clefs, 1u);
  EXPECT_EQ(passes.keys, 1u);
}

// The slot block, each of the ten buffers and the clef table failing in turn: one message
// naming the stage, the page not recognised, every block taken so far given back.
TEST_F(RecognizeSignsTest, EachFailedAllocationShowsOneMessageAndLeaksNothing) {
  const TestPage page = MakeTestPage("dpi=300 systems=1n measures=2");
  static long s_after = 0;
  RecognitionStep* memory = nullptr;
  for (RecognitionStep& step : steps)
    if (step.name == std::string("signs memory")) memory = &step;
  ASSERT_NE(memory, nullptr);
  memory->run = [](CPageRecognizer& p) {
    MemFailAfter(s_after);
    const bool r = StepSignsMemory(p);
    MemFailAfter(-1);
    return r;
  };
  for (long k = 0; k <= 12; ++k) {
    SCOPED_TRACE(k);
    s_after = k;
    ui.Clear();
    const int result = Recognize(page);
    if (k < 12) {
      EXPECT_EQ(liveAfter, liveBefore);  // a page written takes the score's blocks
    }
    if (k == 12) {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(ui.Texts().empty());
      continue;
    }
    EXPECT_EQ(result, 0);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text,
              k == 0 ? "RecognizeSigns: Not enough memory." : "RecognizeChords: Not enough memory.");
    EXPECT_EQ(ui.Messages()[0].caption, "ERROR");
  }
}

// The measure-start profile on a drawn page: a stroke in each band stands out of it, a stroke
// inside a chord diagram's area does not, and the merged list holds them in order of x.
TEST(ProfileMeasureStart, StrokesOfEachBandOutsideTheChordAreasInOrderOfX) {
  auto stroke = [](int x, int y, int left, int top, int height) {
    return x >= left && x < left + 3 && y >= top && y < top + height;
  };
  const TestPage page = DrawnPage(600, 300, [&](int x, int y) {
    return stroke(x, y, 100, 20, 40) || stroke(x, y, 300, 20, 40) ||  // above the staff
           stroke(x, y, 200, 90, 45) ||                               // on it
           stroke(x, y, 150, 170, 40);                                // below it
  });
  ASSERT_TRUE(BuildRunsOnly(page));
  std::vector<std::vector<int16_t>> memory(8, std::vector<int16_t>(4000, 0));
  WorkBufferTable buffers{};
  for (int i = 0; i < 8; ++i) buffers[i] = memory[size_t(i)].data();
  for (int i = 0; i < 4; ++i) ClearSegmentList(buffers, i);
  buffers[kChordAreas][0] = kChordAreaHeader + 4;
  const int16_t area[4] = {290, 0, 310, 80};
  std::copy(area, area + 4, buffers[kChordAreas] + kChordAreaHeader);
  ClearSegmentList(buffers, kLowerBandAreas);
  StaveEntry entry{};
  entry.spacing = 20;
  entry.level = 10;
  StaffContext context;
  context.current = &entry;
  MeasureBox box{};
  box.upper = Rect16(0, 0, 600, 80);
  box.staff = Rect16(0, 80, 600, 160);
  box.lower = Rect16(0, 160, 600, 240);
  ASSERT_EQ(ProfileMeasureStart(Geo(), context, buffers, box), 1);
  auto entries = [&](int list) {
    std::vector<std::vector<int>> out;
    for (int k = kSegmentFirst; k + 4 <= buffers[list][0]; k += 4)
      out.push_back({buffers[list][k], buffers[list][k + 1], buffers[list][k + 2], buffers[list][k + 3]});
    return out;
  };
  // (x, width, peak, the band's middle row); thresholds 30 off the staff, 40 on it.
  EXPECT_EQ(entries(kUpperSegments), (std::vector<std::vector<int>>{{100, 3, 40, 40}}));
  EXPECT_EQ(entries(kStaffSegments), (std::vector<std::vector<int>>{{200, 3, 45, 120}}));
  EXPECT_EQ(entries(kLowerSegments), (std::vector<std::vector<int>>{{150, 3, 40, 200}}));
  // Merged and refined: each stroke's columns, length and middle row.
  EXPECT_EQ(entries(kMergedSegments),
            (std::vector<std::vector<int>>{{100, 3, 40, 40}, {150, 3, 40, 190}, {200, 3, 45, 112}}));
  // An empty staff band: nothing to profile.
  box.staff = Rect16(0, 80, 0, 160);
  EXPECT_EQ(ProfileMeasureStart(Geo(), context, buffers, box), 0);
  Geo().ReleaseBuffers();
}

}  // namespace
}  // namespace vuvoze::test
