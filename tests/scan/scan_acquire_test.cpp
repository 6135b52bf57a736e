// Acquiring pages: SANE's test backend at several resolutions in line art and grey, its
// document feeder, the scan frame and its crop, and every way a scan can fail, each leaving no
// page behind.

#include <gtest/gtest.h>

#include <cmath>

#include "images/image_files.h"
#include "images/scan_acquire.h"
#include "platform/core/ui_recorder.h"
#include "platform/scan/sane_manager.h"
#include "scan/fake_scanner.h"

namespace vuvoze::test {
namespace {

using scan::ScanStatus;

// The colour of pixel (x, y) of a page image: true for black.
bool IsBlack(const EngineImage* page, int x, int y) {
  const uint8_t* row = ImgGetRow(page, y);
  if (ImgGetPixelType(page) == kPixBilevel) return !((row[x / 8] >> (7 - x % 8)) & 1);  // a set bit is white
  return row[x] < 128;
}

// The first column (and row) of the test backend's second grid square: squares of 10 mm,
// each edge one pixel past the millimetres' pixel.
int GridEdge(int dpi) { return int(std::floor(10.0 * dpi / 25.4)) + 1; }

TEST(AcquirePage, TheTestBackendScansItsGridAtEachResolutionInLineArtAndGrey) {
  scan::CSaneManager manager;
  for (int dpi : {150, 300, 600}) {
    for (bool grey : {false, true}) {
      SCOPED_TRACE(std::to_string(dpi) + (grey ? " dpi grey" : " dpi line art"));
      CScanRequests requests;
      requests.QueueCapability(kScanXResolution, dpi);
      requests.QueueCapability(kScanYResolution, dpi);
      requests.QueueCapability(kScanBitDepth, grey ? 8 : 1);
      // Half an inch by six tenths: not whole millimetres, so the scanner's area is larger
      // and the page is cropped to the area asked for.
      requests.QueueFrame(0, 0, 0.5, 0.6);
      ImagePtr page;
      ScanReport report;
      ASSERT_EQ(AcquirePage(manager, "", requests, grey, 128, &page, report), kScanOk) << report.log.front();
      ASSERT_TRUE(page);
      EXPECT_EQ(ImgGetWidth(page.get()), dpi / 2);
      EXPECT_EQ(ImgGetHeight(page.get()), dpi * 6 / 10);
      EXPECT_EQ(ImgGetXDpi(page.get()), dpi);
      EXPECT_EQ(ImgGetYDpi(page.get()), dpi);
      EXPECT_EQ(ImgGetPixelType(page.get()), grey ? kPixGrey8 : kPixBilevel);
      if (!grey) {
        // The page-image palette: entry 0 black, entry 1 white.
        const BitmapInfoHeader h = GetImageHeader(page.get());
        EXPECT_EQ(h.biBitCount, 1);
      }
      EXPECT_TRUE(requests.Entries().empty());
      // The grid: white at the top-left, black from the second square on, white again where
      // the second row and column meet.
      const int e = GridEdge(dpi);
      EXPECT_FALSE(IsBlack(page.get(), 0, 0));
      EXPECT_FALSE(IsBlack(page.get(), e - 1, e - 1));
      EXPECT_TRUE(IsBlack(page.get(), e, 0));
      EXPECT_TRUE(IsBlack(page.get(), 0, e));
      EXPECT_FALSE(IsBlack(page.get(), e, e));
    }
  }
}

TEST(AcquirePage, AFrameTheScannerRoundsIsCroppedToTheFrameAskedFor) {
  auto state = std::make_shared<FakeScannerState>();
  state->page = [](int dpi) { return FakeMusicPage(dpi, 8, 0, 8.5, 2); };
  CFakeScanManager manager(state);
  struct Case {
    const char* what;
    double frame[4];
    int width, height;
  } cases[] = {
      // 0.5 to 8.25 inches: the scanner takes 12 to 210 mm, the page is cut back to 7.75 inches.
      {"half inches", {0.5, 0, 8.25, 1.0}, 775, 100},
      // Whole millimetres: nothing to cut.
      {"whole millimetres", {0, 0, 127 / 25.4, 127 / 25.4}, 500, 500},
  };
  for (const Case& c : cases) {
    CScanRequests requests;
    requests.QueueCapability(kScanXResolution, 100);
    requests.QueueCapability(kScanYResolution, 100);
    requests.QueueFrame(c.frame[0], c.frame[1], c.frame[2], c.frame[3]);
    ImagePtr page;
    ScanReport report;
    ASSERT_EQ(AcquirePage(manager, CFakeScanManager::kName, requests, false, 128, &page, report), kScanOk) << c.what;
    EXPECT_EQ(ImgGetWidth(page.get()), c.width) << c.what;
    EXPECT_EQ(ImgGetHeight(page.get()), c.height) << c.what;
  }
  // The frame was sent rounded outward: left down, right up.
  EXPECT_NE(std::find(state->sets.begin(), state->sets.end(), "tl-x=12.000000"), state->sets.end());
  EXPECT_NE(std::find(state->sets.begin(), state->sets.end(), "br-x=210.000000"), state->sets.end());
}

TEST(AcquirePage, APageOfMusicArrivesAsScannedInThePagePolarity) {
  auto state = std::make_shared<FakeScannerState>();
  ImagePtr source = FakeMusicPage(200, 10, 0, 3, 2);
  state->page = [&](int) {
    ImagePtr copy = NewImage();
    CopyImage(copy.get(), source.get());
    return copy;
  };
  CFakeScanManager manager(state);
  CScanRequests requests;
  requests.QueueCapability(kScanXResolution, 200);
  requests.QueueCapability(kScanYResolution, 200);
  requests.QueueFrame(0, 0, 3, 2);
  ImagePtr page;
  ScanReport report;
  ASSERT_EQ(AcquirePage(manager, "", requests, false, 128, &page, report), kScanOk);
  ASSERT_EQ(ImgGetWidth(page.get()), 600);
  ASSERT_EQ(ImgGetHeight(page.get()), 400);
  int differ = 0, ink = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) {
      const bool src = (ImgGetRow(source.get(), y)[x / 8] >> (7 - x % 8)) & 1;
      ink += src;
      differ += src != IsBlack(page.get(), x, y);
    }
  EXPECT_GT(ink, 1000);
  EXPECT_EQ(differ, 0);
  // The scanner was opened with the first device it listed and closed after the page.
  EXPECT_EQ(state->openDevices, 0);
}

TEST(AcquirePage, EveryFailureIsReportedAndLeavesNoPage) {
  struct Case {
    const char* what;
    std::function<void(FakeScannerState&)> setUp;
    bool missingLibrary;
    int cancelAtPump;
    ScanStatus status;
  } cases[] = {
      {"no scanner library", nullptr, true, -1, ScanStatus::kNoLibrary},
      {"no scanner attached", [](FakeScannerState& s) { s.noDevices = true; }, false, -1, ScanStatus::kNoDevice},
      {"the scanner is busy", [](FakeScannerState& s) { s.busy = true; }, false, -1, ScanStatus::kDeviceBusy},
      {"the scanner goes during the scan", [](FakeScannerState& s) { s.loseAfterBytes = 5000; }, false, -1,
       ScanStatus::kIoError},
      {"the user cancels the scan", nullptr, false, 0, ScanStatus::kCancelled},
  };
  for (const Case& c : cases) {
    ScriptedUi ui;
    ScopedUserInterface scope(ui);
    ui.CancelProgressAtPump(c.cancelAtPump);
    auto state = std::make_shared<FakeScannerState>();
    if (c.setUp) c.setUp(*state);
    std::unique_ptr<scan::IScanManager> manager;
    if (c.missingLibrary)
      manager = std::make_unique<scan::CSaneManager>("libsane-not-there.so.9");
    else
      manager = std::make_unique<CFakeScanManager>(state);
    CScanRequests requests;
    requests.QueueCapability(kScanXResolution, 300);
    requests.QueueFrame(0, 0, 2, 2);
    ImagePtr page = CreateImage(3, 3);  // what the caller held stays
    const EngineImage* before = page.get();
    ScanReport report;
    EXPECT_EQ(AcquirePage(*manager, CFakeScanManager::kName, requests, false, 128, &page, report), kScanFailed)
        << c.what;
    EXPECT_EQ(page.get(), before) << c.what;
    EXPECT_EQ(report.status, c.status) << c.what;
    EXPECT_FALSE(report.log.empty()) << c.what;
    EXPECT_EQ(requests.Entries().size(), 2u) << c.what << ": the requests stay for the next try";
    EXPECT_EQ(state->openDevices, 0) << c.what << ": the scanner is closed";
    if (c.cancelAtPump >= 0) {
      EXPECT_GT(state->cancels, 0) << c.what;
    }
  }
}

TEST(ScanFeederToFile, TheFeedersPagesBecomeOneTiffFileWholeOrNotAtAll) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "feeder";
  std::filesystem::create_directories(dir);
  auto frame = [](CScanRequests& r) {
    r.QueueCapability(kScanXResolution, 100);
    r.QueueCapability(kScanYResolution, 100);
    r.QueueFrame(0, 0, 1, 0.5);
  };
  {
    // The test backend's feeder holds ten pages.
    scan::CSaneManager manager;
    CScanRequests requests;
    frame(requests);
    ScanReport report;
    const std::filesystem::path path = dir / "sane.tif";
    ASSERT_EQ(ScanFeederToFile(manager, "", requests, path, false, 128, report), kScanOk);
    int count = 0;
    ASSERT_EQ(GetImageFilePageCount(path, &count), 0);
    EXPECT_EQ(count, 10);
    EXPECT_TRUE(requests.Entries().empty());
  }
  struct Case {
    const char* what;
    int pages;
    int64_t loseAfter;
    int result;
    int written;
  } cases[] = {
      {"three pages", 3, -1, kScanOk, 3},
      {"an empty feeder", 0, -1, kScanFailed, 0},
      {"the scanner goes during a page", 3, 100, kScanFailed, 0},
  };
  for (const Case& c : cases) {
    auto state = std::make_shared<FakeScannerState>();
    state->feederPages = c.pages;
    state->loseAfterBytes = c.loseAfter;
    CFakeScanManager manager(state);
    CScanRequests requests;
    frame(requests);
    ScanReport report;
    const std::filesystem::path path = dir / (std::string(c.what) + ".tif");
    EXPECT_EQ(ScanFeederToFile(manager, "", requests, path, true, 128, report), c.result) << c.what;
    int count = 0;
    if (c.written > 0) {
      ASSERT_EQ(GetImageFilePageCount(path, &count), 0) << c.what;
      EXPECT_EQ(count, c.written) << c.what;
    } else {
      EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
      EXPECT_EQ(report.status, c.pages == 0 ? ScanStatus::kNoDocs : ScanStatus::kIoError) << c.what;
    }
    EXPECT_EQ(state->openDevices, 0) << c.what;
  }
}

}  // namespace
}  // namespace vuvoze::test
