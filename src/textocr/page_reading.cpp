/*
 * Reads a page zone by zone: the layout cuts it into zones, and each is measured for skew, turned
 * straight if needed and handed to AreaOcr. The zones stay in the local ZoneShell until the page
 * is done. Cancelling is checked before and after each zone, and a cancelled run returns before
 * the final progress report.
 */
#include "textocr/page_reading.h"

#include <algorithm>
#include <cmath>

#include "images/deskew.h"
#include "images/image_messages.h"
#include "images/rotate.h"
#include "textocr/zone_layout.h"
#include "textocr/zone_recognition.h"

namespace vuvoze::textocr {
namespace {

// Deskew's answer when it could not measure the image.
constexpr double kDeskewFailed = -1000.0;

}  // namespace

int TileSizeForDpi(int dpi) { return std::max(kMinTileSize, dpi * kTilePercentOfDpi / 100); }

void RecognizeTextPage(EngineRun& run, EngineImage& page) {
  const int tw = TileSizeForDpi(ImgGetXDpi(&page)), th = TileSizeForDpi(ImgGetYDpi(&page));
  if (run.ReportProgress(kProgressPageStart)) return;
  ZoneShell shell;
  LayoutState state;
  ZoneLayout(run, state, &page, 1, tw, th, shell);
  const int n = int(shell.zones.size());
  const int span = kProgressDone - kProgressZonesStart;
  for (int i = 0; i < n; ++i) {
    // Both ends come from the zone's index, so each share starts where the last ended: a span of
    // 90 over 4 zones is cut at 22, 45 and 67.
    const int start = kProgressZonesStart + span * i / n, end = kProgressZonesStart + span * (i + 1) / n;
    if (run.ReportProgress(start)) return;
    FindSkewing(run, *shell.zones[size_t(i)], start, end);
    if (run.Cancelled()) return;
  }
  run.ReportProgress(kProgressDone);
}

void FindSkewing(EngineRun& run, EngineImage& zone, int progressStart, int progressEnd) {
  const double angle = Deskew(&zone);
  // The failure value is excluded by name because its magnitude could pass for a large angle.
  const bool turn = angle != kDeskewFailed && std::fabs(angle) >= kMinDeskewDegrees;
  run.ReportZone(zone, turn ? angle : 0.0);
  if (turn) {
    // The turned copy lives only in this block, so nothing may keep a pointer to it once AreaOcr
    // returns.
    EngineImage straight;
    if (Rotate(&straight, &zone, angle, 1) != kImgOk) {
      FatalError("AreaOcr", "Error while deskewing zone");
      return;
    }
    AreaOcr(run, straight, progressStart, progressEnd);
    return;
  }
  AreaOcr(run, zone, progressStart, progressEnd);
}

}  // namespace vuvoze::textocr
