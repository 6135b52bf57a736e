// RecognizePage from end to end on a real store: units, the page record, barline
// candidates, the deskew retry, cancelling, refused pages, and what a failing page leaves.
// The symbol recognition is swapped for a recording step in the page's own table.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "images/rotate.h"
#include "platform/core/progress.h"
#include "platform/gfx/dib.h"
#include "recog_test_util.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/page_text.h"
#include "recognition/driver/recognition_steps.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "scoremidi/score_midi_api.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

// Records what the symbol recognition found of the steps before it (the text read, in which
// language), and can fail or throw inside the symbol recognition (a page step) or while the
// page's symbols are written (a score step).
struct Recorder {
  std::vector<std::string> calls;
  std::vector<CandidateItem> barlines;  // the page's barline candidates when signs ran
  int staffCountSeen = -1;
  std::function<void()> inSigns;  // run inside the symbol recognition
  std::function<void()> inWrite;  // run while the symbols are written
};
Recorder* g_recorder = nullptr;  // the running test's

// The program's steps up to the barline candidates, one recording step for the symbol
// recognition, and the score steps with the symbols' writing recorded.
bool RecordSigns(CPageRecognizer& page) {
  Recorder& r = *g_recorder;
  if (const PageText* text = page.Text())
    r.calls.push_back("text " + std::to_string(text->reader.GetLanguage()) + " " +
                      std::to_string(page.TextAreas().Items().size()));
  r.calls.push_back("signs " + std::to_string(page.Job().options));
  r.staffCountSeen = page.m_Page.m_pStavesTable->staffCount;
  r.barlines = page.Barlines().Items();
  if (r.inSigns) r.inSigns();
  return true;
}

bool RecordWrite(CPageRecognizer&) {
  g_recorder->calls.push_back("write");
  if (g_recorder->inWrite) g_recorder->inWrite();
  return true;
}

std::vector<RecognitionStep> RecordingSteps() {
  std::vector<RecognitionStep> steps;
  bool signs = false;
  for (const RecognitionStep& step : RecognitionSteps()) {
    if (step.phase == StepPhase::kPage && signs) continue;
    steps.push_back(step);
    if (step.name == std::string("symbols")) steps.back().run = RecordWrite;
    if (step.name == std::string("barline candidates")) {
      steps.push_back({"signs", StepPhase::kPage, "recorded", RecordSigns});
      signs = true;
    }
  }
  return steps;
}

// RecognizePage over the recording steps.
int RecognizeWithSteps(CScoreStore* store, ScoreHeader* header, RecognitionJob* job,
                       const std::vector<RecognitionStep>& steps) {
  CPageRecognizer page;
  page.SetSteps(steps);
  int recognised = RecognizePageImage(page, *job);
  page.m_Page.m_Messages.ShowAll();
  if (recognised) recognised = WriteRecognizedPage(page, store, header, nullptr);
  return recognised;
}

class PageSetUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = CreateScoreStore();
    ASSERT_NE(store, nullptr);
    header = InitScoreStore(store);
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(InsertPart(store, header, 0, "Part", "P"));
    g_recorder = &rec;
  }
  void TearDown() override {
    g_recorder = nullptr;
    DestroyScoreStore(store);
  }
  RecognitionJob Job(const TestPage& page) {
    RecognitionJob job{};
    std::strcpy(job.imagePath, "/scans/song.tif");
    job.imageNumber = 3;
    job.pDibHeader = page.dib.data();
    job.options = 0x4B0;
    job.deskewRetryAllowed = 1;
    job.rowAssemblyFlag = 7;
    return job;
  }
  int Recognize(RecognitionJob* job) { return RecognizeWithSteps(store, header, job, steps); }
  int Pages() {
    LeaveToHeader(header, 3);
    GoToPart(header, 3, 0);
    return GetPageCount(header, 3);
  }

  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
  Recorder rec;
  std::vector<RecognitionStep> steps = RecordingSteps();
  CScoreStore* store = nullptr;
  ScoreHeader* header = nullptr;
};

TEST_F(PageSetUpTest, RecognisedPageIsAppendedWithItsFormatAndNameAndEveryStageRuns) {
  const TestPage page = MakeTestPage("dpi=300 systems=2b,2b,1n");
  RecognitionJob job = Job(page);
  job.recognizeText = 1;
  job.textLanguage = 2;
  EXPECT_EQ(Recognize(&job), 1);
  EXPECT_EQ(job.deskewValue, 0);
  EXPECT_EQ(rec.staffCountSeen, 5);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"text 2 0", "signs 1200", "write"}));
  EXPECT_EQ(Pages(), 1);
  const PageFormat* pf = GetLevelPageFormat(header, 0);
  ASSERT_NE(pf, nullptr);
  // In force, paper, orientation, inch, 300 dpi, the page's size in pixels; the margins are the
  // layout's (the music's placement on the page).
  const int16_t expected[8] = {1, 4, 0, 3, 300, 4, 2550, 3300};
  EXPECT_EQ(std::memcmp(pf, expected, sizeof expected), 0);
  EXPECT_STREQ(GetPageImageName(header, 0), "/scans/song.tif");
  EXPECT_EQ(GetPageImageNumber(header, 0), 3);
  EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(PageSetUpTest, ResolutionUnitsAndRowLength) {
  EXPECT_EQ(CRecogPage::RecognitionDpi(0), 300);
  struct Case {
    int32_t ppm;
    int dpi, unit, sixth;
  } cases[] = {{0, 300, 4, 50},     {11811, 300, 4, 50}, {7874, 200, 3, 33}, {23622, 600, 9, 100},
               // Truncated, not rounded: 11,832 pels a metre is 300.56 dpi, 11,809 is 299.98.
               {11832, 300, 4, 50}, {11809, 299, 4, 49}, {-5, 300, 4, 50}};
  for (const Case& c : cases) {
    Geo().SetUnits(CRecogPage::RecognitionDpi(c.ppm));
    EXPECT_EQ(Geo().m_nRecogDpi, c.dpi) << c.ppm;
    EXPECT_EQ(Geo().m_nRecogUnit, c.unit) << c.ppm;
    EXPECT_EQ(Geo().m_nRecogSixthInch, c.sixth) << c.ppm;
  }
  EXPECT_EQ(BilevelBytesPerRow(2500), 316);
  EXPECT_EQ(BilevelBytesPerRow(2528), 316);
  EXPECT_EQ(BilevelBytesPerRow(2529), 320);
}

// The candidate list keeps staff order, then left edges; every barline and each space-barline
// within two units of one goes in (a space-barline near two barlines twice).
TEST(BarlineCandidates, BarlinesAndTheSpaceBarlinesNearThemInStaffAndLeftEdgeOrder) {
  auto staves = std::make_unique<StavesTable>();
  auto bars = std::make_unique<BarlineTable>();
  auto spaces = std::make_unique<BarlineTable>();
  staves->staffCount = 3;
  const std::vector<std::vector<int>> barXs = {{100, 104}, {}, {500}}, spaceXs = {{103, 109, 120}, {300}, {}};
  for (size_t i = 0; i < 3; ++i) {
    BarlineBlock& b = bars->staff[i];
    b.setCount(int(barXs[i].size()) + 1);
    for (size_t k = 0; k < barXs[i].size(); ++k)
      b.rec[k + 1] = {int16_t(barXs[i][k]), 10, int16_t(barXs[i][k] + 3), 90, 0};
    BarlineBlock& sb = spaces->staff[i];
    sb.setCount(int(spaceXs[i].size()) + 1);
    for (size_t k = 0; k < spaceXs[i].size(); ++k)
      sb.rec[k + 1] = {int16_t(spaceXs[i][k]), 0, int16_t(spaceXs[i][k] + 3), 10, 2};
  }
  CPageRecognizer r;
  r.m_Page.SetUnits(300);  // two units: 8 pixels
  r.m_Page.m_pStavesTable = staves.get();
  r.m_Page.m_pBarlineTable = bars.get();
  r.m_Page.m_pSpaceBarlineTable = spaces.get();
  AddBarlineCandidates(r);
  std::vector<std::pair<int, int>> got;
  for (const CandidateItem& c : r.Barlines()) got.emplace_back(c.staff, c.rect.left);
  // 103 lies near both barlines, 109 near 104 only, 120 near none; staff 1 has no barline.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 100}, {0, 103}, {0, 103}, {0, 104}, {0, 109}, {2, 500}}));
  // A later item goes in front of an equal left edge of its staff, behind the earlier staves.
  r.AddBarlineCandidate(2, Rect16(500, 0, 501, 5), kBarlineCandidate);
  r.AddBarlineCandidate(1, Rect16(900, 0, 901, 5), kSpaceBarlineCandidate);
  got.clear();
  for (const CandidateItem& c : r.Barlines()) got.emplace_back(c.staff, c.rect.bottom);
  EXPECT_EQ(got,
            (std::vector<std::pair<int, int>>{{0, 90}, {0, 10}, {0, 10}, {0, 90}, {0, 10}, {1, 5}, {2, 5}, {2, 90}}));
  r.Clear();
  EXPECT_TRUE(r.Barlines().empty());
  EXPECT_EQ(r.m_Page.m_pStavesTable, nullptr);
}

// A generated page's barlines reach the candidate list, one candidate per barline record.
TEST_F(PageSetUpTest, TheBarlinesFoundOnAPageBecomeCandidates) {
  const TestPage page = MakeTestPage("dpi=300 systems=2b,1n");
  RecognitionJob job = Job(page);
  ASSERT_EQ(Recognize(&job), 1);
  EXPECT_EQ(rec.staffCountSeen, 3);
  EXPECT_FALSE(rec.barlines.empty());
  for (size_t i = 1; i < rec.barlines.size(); ++i) {
    const CandidateItem &a = rec.barlines[i - 1], &b = rec.barlines[i];
    EXPECT_TRUE(a.staff < b.staff || (a.staff == b.staff && a.rect.left <= b.rect.left)) << i;
  }
}

// A page turned by 2 degrees is given back with its drift; turned back by the angle that
// drift defines (the caller's angle turns clockwise), it is recognised.
TEST_F(PageSetUpTest, TurnedPageAsksForTheDeskewRetryAndIsRecognisedAfterTurning) {
  pagegen::Page turned = pagegen::MakePage(pagegen::ParseRecipe("dpi=300 systems=2b,2b,2b,2b turn=2 thickness=4"));
  const TestPage page{pagegen::RecognitionDib(*turned.image), turned.truth};
  RecognitionJob job = Job(page);
  EXPECT_EQ(Recognize(&job), 0);
  ASSERT_NE(job.deskewValue, 0);
  EXPECT_TRUE(std::find(rec.calls.begin(), rec.calls.end(), "signs 1200") == rec.calls.end());
  const double angle = -std::atan(1.0 / job.deskewValue) * 57.29577950560105;
  EXPECT_NEAR(angle, 2.0, 0.2);
  EXPECT_EQ(Pages(), 0);  // a page given back is not written

  ImagePtr back = NewImage();
  ASSERT_EQ(Rotate(back.get(), turned.image.get(), -angle, 1), 0);  // Rotate turns counterclockwise
  ImgSetXDpi(back.get(), 300);
  const TestPage again{pagegen::RecognitionDib(*back), {}};
  RecognitionJob retry = Job(again);
  EXPECT_EQ(Recognize(&retry), 1);
  EXPECT_EQ(retry.deskewValue, 0);
  EXPECT_EQ(rec.staffCountSeen, 8);
  // With the retry used up, the turned page is recognised as it is.
  RecognitionJob last = Job(page);
  last.deskewRetryAllowed = 0;
  EXPECT_EQ(Recognize(&last), 1);
  EXPECT_EQ(last.deskewValue, 0);
}

// Cancel reaches a page through its progress: the page stops at its next step and is not
// written.
TEST_F(PageSetUpTest, CancellingDuringTheSetUpFailsThePageAfterTheSetUp) {
  std::vector<RecognitionStep> cancelling = steps;
  for (RecognitionStep& step : cancelling)
    if (step.name == std::string("set-up")) step.run = [](CPageRecognizer& page) {
        const bool r = StepSetUp(page);
        page.m_Page.m_Progress.Cancel();  // the user presses Cancel meanwhile
        return r;
      };
  const TestPage page = MakeTestPage("dpi=200 systems=1n");
  RecognitionJob job = Job(page);
  EXPECT_EQ(RecognizeWithSteps(store, header, &job, cancelling), 0);
  EXPECT_EQ(job.failure, kPageFailureOther);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(Pages(), 0);
}

TEST_F(PageSetUpTest, BlankPageFailsWithoutAMessage) {
  const TestPage page = MakeTestPage("dpi=300");
  RecognitionJob job = Job(page);
  EXPECT_EQ(Recognize(&job), 0);
  EXPECT_EQ(job.deskewValue, 0);
  EXPECT_TRUE(ui.Texts().empty());
}

// A page whose geometry leaves the 16-bit range is refused before the score is touched.
TEST_F(PageSetUpTest, PageBeyondSixteenBitsIsRefusedBeforeAnythingIsAppended) {
  struct Case {
    int32_t width, height, ppm;
  } cases[] = {{40000, 10, 11811}, {10, 40000, 11811}, {10, -10, 11811}, {100, 100, 1400000}};
  for (const Case& c : cases) {
    ui.Clear();
    std::vector<uint8_t> dib(48, 0);
    BitmapInfoHeader h;
    h.biWidth = c.width;
    h.biHeight = c.height;
    h.biBitCount = 1;
    h.biXPelsPerMeter = c.ppm;
    WriteBitmapInfoHeader(dib.data(), h);
    RecognitionJob job{};
    job.pDibHeader = dib.data();
    job.recognizeText = 1;
    job.textLanguage = 1;
    EXPECT_EQ(Recognize(&job), 0) << c.width << "x" << c.height;
    EXPECT_EQ(ui.Messages().size(), 1u) << c.width << "x" << c.height;
  }
  EXPECT_EQ(Pages(), 0);
  EXPECT_TRUE(rec.calls.empty());
}

// A page that cannot be appended is recognised but not written, and leaves no page.
TEST_F(PageSetUpTest, APageThatCannotBeAppendedIsNotWritten) {
  LeaveToHeader(header, 0);  // row 0 above part level: no page can be inserted
  const TestPage page = MakeTestPage("dpi=200 systems=1n");
  RecognitionJob job = Job(page);
  job.recognizeText = 1;
  job.textLanguage = 1;
  EXPECT_EQ(Recognize(&job), 0);
  EXPECT_EQ(job.failure, kPageFailureOther);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"text 1 0", "signs 1200"}));
  EXPECT_EQ(Pages(), 0);
}

// Exceptions no step handles end the page: it fails like any other, with a message saying
// why. Thrown while the page is recognised, they leave the score untouched; thrown while it is
// written, the new page goes again and the undo switches and the MIDI keeping are as they were
// when the page began, whatever the step had switched. A later page goes in as usual.
TEST_F(PageSetUpTest, UnhandledRecognitionExceptionsFailOnlyThePage) {
  const TestPage page = MakeTestPage("dpi=200 systems=2b");
  struct Thrower {
    std::function<void()> raise;
    const char* says;  // in the message
  } throwers[] = {
      {[] { throw CLocExc_BadNumStem(300); }, "(CLocExc_BadNumStem"},
      {[] { throw CLocExc_BadStaveParamsTrBufNum(11); }, "(CLocExc_BadStaveParamsTrBufNum"},
      {[] { throw CLocLostLocalizerAllocateError(); }, "Memory"},
      {[] { throw CLocExc_NoEmptyStem(); }, "(CLocExc_NoEmptyStem"},
      {[] { throw std::bad_alloc(); }, "Memory"},
  };
  store->m_bUndoEnabled = 1;
  store->m_bUndoRecording = 0;
  EnableMidiSync(store, false);
  for (const bool writing : {false, true}) {
    for (const Thrower& thrower : throwers) {
      SCOPED_TRACE(std::string(writing ? "writing " : "recognising ") + thrower.says);
      rec.calls.clear();
      ui.Clear();
      auto raise = [&] {
        store->m_bUndoEnabled = 0;
        store->m_bUndoRecording = 1;
        EnableMidiSync(store, true);
        LeaveToHeader(header, 0);
        thrower.raise();
      };
      rec.inSigns = writing ? std::function<void()>() : raise;
      rec.inWrite = writing ? raise : std::function<void()>();
      RecognitionJob job = Job(page);
      const int pagesBefore = Pages();
      EXPECT_EQ(Recognize(&job), 0);
      EXPECT_EQ(job.failure, kPageFailureOther);
      ASSERT_EQ(ui.Messages().size(), 1u);
      EXPECT_NE(ui.Messages()[0].text.find(thrower.says), std::string::npos) << ui.Messages()[0].text;
      EXPECT_EQ(rec.calls.back(), writing ? "write" : "signs 1200");
      EXPECT_EQ(Pages(), pagesBefore);
      if (writing) {
        EXPECT_EQ(store->m_bUndoEnabled, 1);
        EXPECT_EQ(store->m_bUndoRecording, 0);
        EXPECT_FALSE(IsMidiSyncEnabled(store));
      }
      store->m_bUndoEnabled = 1;
      store->m_bUndoRecording = 0;
      EnableMidiSync(store, false);
      LeaveToHeader(header, 0);
      GoToPart(header, 0, 0);
    }
  }
  rec.inSigns = rec.inWrite = nullptr;
  RecognitionJob job = Job(page);
  EXPECT_EQ(Recognize(&job), 1);
  EXPECT_EQ(Pages(), 1);
  EnableMidiSync(store, true);
}

}  // namespace
}  // namespace vuvoze::test
