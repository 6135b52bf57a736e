// RecognizePage from end to end on a real store: units, the page record, barline
// candidates, the deskew retry, cancelling, refused pages, and what a failing page leaves.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "convert/score_midi_api.h"
#include "images/rotate.h"
#include "platform/core/progress.h"
#include "platform/gfx/dib.h"
#include "recog_test_util.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/driver/sign_recognizer.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/page_stages.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

// Records what the stages around the set-up are asked, and can fail or throw inside the
// symbol recognition.
struct Recorder : IRecognitionNeighbours, ISignRecognizer {
  std::vector<std::string> calls;
  std::vector<CandidateItem> barlines;  // the page's barline candidates when signs ran
  int staffCountSeen = -1;
  std::function<void()> inSigns;  // run inside the symbol recognition

  int StartTextRecognition(const uint8_t*, int language, int) override {
    calls.push_back("text start " + std::to_string(language));
    return 1;
  }
  int CollectTextAreas() override {
    calls.push_back("text areas");
    return 1;
  }
  void EndTextRecognition() override { calls.push_back("text end"); }
  int RecognizeSigns(CPageRecognizer& page, ScoreHeader*, RecognitionJob* job) override {
    calls.push_back("signs " + std::to_string(job->options));
    staffCountSeen = page.m_Page.m_pStavesTable->staffCount;
    barlines = page.Barlines().Items();
    if (inSigns) inSigns();
    return 1;
  }
};

class PageSetUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = CreateScoreStore();
    ASSERT_NE(store, nullptr);
    header = InitScoreStore(store);
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(InsertPart(store, header, 0, "Part", "P"));
    SetRecognitionNeighbours(&rec);
    SetSignRecognizer(&rec);
    BeginProgress(0, true);
  }
  void TearDown() override {
    EndProgress();
    SetRecognitionNeighbours(nullptr);
    SetSignRecognizer(nullptr);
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
  int Pages() {
    LeaveToHeader(header, 3);
    GoToPart(header, 3, 0);
    return GetPageCount(header, 3);
  }

  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
  Recorder rec;
  CScoreStore* store = nullptr;
  ScoreHeader* header = nullptr;
};

TEST_F(PageSetUpTest, RecognisedPageIsAppendedWithItsFormatAndNameAndEveryStageRuns) {
  const TestPage page = MakeTestPage("dpi=300 systems=2b,2b,1n");
  RecognitionJob job = Job(page);
  job.recognizeText = 1;
  job.textLanguage = 2;
  EXPECT_EQ(RecognizePage(store, header, &job), 1);
  EXPECT_EQ(job.deskewValue, 0);
  EXPECT_EQ(rec.staffCountSeen, 5);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"text start 2", "text areas", "signs 1200", "text end"}));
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
  } cases[] = {{0, 300, 4, 50}, {11811, 300, 4, 50}, {7874, 200, 3, 33}, {23622, 600, 9, 100}};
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
  ASSERT_EQ(RecognizePage(store, header, &job), 1);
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
  EXPECT_EQ(RecognizePage(store, header, &job), 0);
  ASSERT_NE(job.deskewValue, 0);
  EXPECT_TRUE(std::find(rec.calls.begin(), rec.calls.end(), "signs 1200") == rec.calls.end());
  const double angle = -std::atan(1.0 / job.deskewValue) * 57.29577950560105;
  EXPECT_NEAR(angle, 2.0, 0.2);
  EXPECT_EQ(Pages(), 1);  // the caller removes the page it gave back
  GoToPage(header, 0, 0);
  ASSERT_TRUE(RemovePage(store, header));

  ImagePtr back = NewImage();
  ASSERT_EQ(Rotate(back.get(), turned.image.get(), -angle, 1), 0);  // Rotate turns counterclockwise
  ImgSetXDpi(back.get(), 300);
  const TestPage again{pagegen::RecognitionDib(*back), {}};
  RecognitionJob retry = Job(again);
  EXPECT_EQ(RecognizePage(store, header, &retry), 1);
  EXPECT_EQ(retry.deskewValue, 0);
  EXPECT_EQ(rec.staffCountSeen, 8);
  // With the retry used up, the turned page is recognised as it is.
  RecognitionJob last = Job(page);
  last.deskewRetryAllowed = 0;
  EXPECT_EQ(RecognizePage(store, header, &last), 1);
  EXPECT_EQ(last.deskewValue, 0);
}

TEST_F(PageSetUpTest, CancellingDuringTheSetUpFailsThePageAfterTheSetUp) {
  ui.CancelProgressAtPump(1);  // the second pump: after the set-up
  const TestPage page = MakeTestPage("dpi=200 systems=1n");
  RecognitionJob job = Job(page);
  EXPECT_EQ(RecognizePage(store, header, &job), 0);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"text end"}));
}

TEST_F(PageSetUpTest, BlankPageFailsWithoutAMessage) {
  const TestPage page = MakeTestPage("dpi=300");
  RecognitionJob job = Job(page);
  EXPECT_EQ(RecognizePage(store, header, &job), 0);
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
    EXPECT_EQ(RecognizePage(store, header, &job), 0) << c.width << "x" << c.height;
    EXPECT_EQ(ui.Messages().size(), 1u) << c.width << "x" << c.height;
  }
  EXPECT_EQ(Pages(), 0);
  EXPECT_TRUE(rec.calls.empty());
}

// The text recognition started for a page ends when the page cannot be appended.
TEST_F(PageSetUpTest, FailedInsertionEndsTheTextRecognition) {
  LeaveToHeader(header, 0);  // row 0 above part level: no page can be inserted
  const TestPage page = MakeTestPage("dpi=200 systems=1n");
  RecognitionJob job = Job(page);
  job.recognizeText = 1;
  job.textLanguage = 1;
  EXPECT_EQ(RecognizePage(store, header, &job), 0);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"text start 1", "text areas", "text end"}));
}

// Exceptions no stage handles end the page: it fails like any other, its buffers are
// released, text recognition ends, and the undo switches and the MIDI keeping are as they
// were when the page began, whatever the stage had switched.
TEST_F(PageSetUpTest, UnhandledRecognitionExceptionsFailOnlyThePage) {
  const TestPage page = MakeTestPage("dpi=200 systems=2b");
  const std::function<void()> throwers[] = {
      [] { throw CLocExc_BadNumStem(300); },
      [] { throw CLocExc_BadStaveParamsTrBufNum(11); },
      [] { throw CLocLostLocalizerAllocateError(); },
      [] { throw CLocExc_NoEmptyStem(); },
      [] { throw std::bad_alloc(); },
  };
  store->m_bUndoEnabled = 1;
  store->m_bUndoRecording = 0;
  ScoreMidi().EnableMidiSync(false);
  for (const auto& thrower : throwers) {
    rec.calls.clear();
    rec.inSigns = [&] {
      store->m_bUndoEnabled = 0;
      store->m_bUndoRecording = 1;
      ScoreMidi().EnableMidiSync(true);
      LeaveToHeader(header, 0);
      thrower();
    };
    RecognitionJob job = Job(page);
    job.recognizeText = 1;
    job.textLanguage = 3;
    const int pagesBefore = Pages();
    EXPECT_EQ(RecognizePage(store, header, &job), 0);
    EXPECT_EQ(rec.calls.back(), "text end");
    EXPECT_EQ(store->m_bUndoEnabled, 1);
    EXPECT_EQ(store->m_bUndoRecording, 0);
    EXPECT_FALSE(ScoreMidi().IsMidiSyncEnabled());
    // Row 0 stands on the new page, so the caller's removal takes that page.
    EXPECT_EQ(GetCursorDepth(header, 0), kDepthPage);
    EXPECT_EQ(GetPageIndex(header, 0), pagesBefore);
    ASSERT_TRUE(RemovePage(store, header));
    EXPECT_EQ(Pages(), pagesBefore);
  }
  ScoreMidi().EnableMidiSync(true);
}

}  // namespace
}  // namespace vuvoze::test
