/*
 * Supplies the cancelled answers recognition gets while no dialogs are installed, screens page
 * resolutions, and tallies a score's systems for the report. A page's resolution is tested first,
 * and only one that fails the test reaches the dialog slot. The tally walks parts, pages and
 * systems on one cursor row and feeds each system it reaches into the running extremes.
 */
#include "recognition/driver/recognition_dialogs.h"

#include "platform/gfx/dib.h"
#include "recognition/driver/recog_page_list.h"
#include "store/store_limits.h"
#include "store/store_rows.h"

namespace vuvoze {

bool IRecognitionDialogs::RunBeginRecognition(CRecogPageList&) { return false; }
bool IRecognitionDialogs::RunRecognitionOptions() { return false; }
bool IRecognitionDialogs::CorrectResolution(const std::string&, int, uint32_t*, uint32_t*) { return false; }
bool IRecognitionDialogs::RunUnifyAfterRecognition(int16_t*) { return false; }
void IRecognitionDialogs::ShowPageInformation(const CPageImage&, const std::string&, int) {}
int IRecognitionDialogs::RunSystemReport(const SystemCounts&, bool*) { return kReportCancelled; }

namespace {
bool Plausible(int dpi) { return dpi >= kMinPlausibleDpi && dpi <= kMaxPlausibleDpi; }
}  // namespace

bool ResolutionLooksWrong(int32_t xPelsPerMeter, int32_t yPelsPerMeter) {
  return !Plausible(PelsPerMeterToDpi(xPelsPerMeter)) || !Plausible(PelsPerMeterToDpi(yPelsPerMeter));
}

bool OfferResolutionCorrection(const std::string& file, int page, int32_t xPelsPerMeter, int32_t yPelsPerMeter,
                               uint32_t* xDpi, uint32_t* yDpi) {
  *xDpi = uint32_t(PelsPerMeterToDpi(xPelsPerMeter));
  *yDpi = uint32_t(PelsPerMeterToDpi(yPelsPerMeter));
  // Both outputs already hold the converted values here, so a page that passes leaves the caller
  // with its own resolution in dots per inch.
  if (!ResolutionLooksWrong(xPelsPerMeter, yPelsPerMeter)) return false;
  return g_RecognitionDialogs.Get().CorrectResolution(file, page, xDpi, yDpi);
}

void SystemCounts::AddSystem(int staves, int page) {
  ++systems;
  if (staves > largestStaves) {
    largestStaves = staves;
    largestCount = 1;
    largestPage = page;
  } else if (staves == largestStaves) {
    ++largestCount;
  }
  // Zero stands for no smallest yet; without that test no real staff count could fall below it.
  // Systems of 4, 2 and 4 staves end with largest 4 counted twice and smallest 2 counted once.
  if (smallestStaves == 0 || staves < smallestStaves) {
    smallestStaves = staves;
    smallestCount = 1;
    smallestPage = page;
  } else if (staves == smallestStaves) {
    ++smallestCount;
  }
}

SystemCounts CountScoreSystems(ScoreHeader* h) {
  SystemCounts counts;
  LeaveToHeader(h, kWalkRow);
  for (int p = 0; p < GetPartCount(h); ++p) {
    LeaveToHeader(h, kWalkRow);
    if (!GoToPart(h, kWalkRow, p)) continue;
    const int pages = GetPageCount(h, kWalkRow);
    for (int g = 0; g < pages; ++g) {
      LeavePage(h, kWalkRow);
      if (!GoToPage(h, kWalkRow, g)) continue;
      ++counts.pages;
      const int systems = GetSystemCount(h, kWalkRow);
      for (int s = 0; s < systems; ++s) {
        LeaveSystem(h, kWalkRow);
        // The page count was raised on entering the page, so it serves as the running page number
        // across parts; a page that cannot be entered takes no number.
        if (GoToSystem(h, kWalkRow, s)) counts.AddSystem(GetStaffCount(h, kWalkRow), counts.pages);
      }
    }
  }
  LeaveToHeader(h, kWalkRow);
  return counts;
}

namespace {
IRecognitionDialogs g_CancelledRecognitionDialogs;
}  // namespace

ServiceSlot<IRecognitionDialogs> g_RecognitionDialogs("IRecognitionDialogs", &g_CancelledRecognitionDialogs);

}  // namespace vuvoze
