#include "images/staff_spacing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "images/page_image.h"

namespace vuvoze {

namespace {

// The staff finder looks at narrow vertical strips across the middle half of the page, in a
// window of rows that slides down the page until enough strips see staves.
constexpr int kStripWidth = 16;          // pixels: the two bytes from the one holding the strip's left edge
constexpr int kStripStep = 17;           // from one strip's left edge to the next
constexpr int kDarkRowPixels = 8;        // a strip's row is dark with more black pixels than this
constexpr int kMaxLinesPerStrip = 32;    // line centres kept per strip
constexpr int kMaxPointsPerStrip = 20;   // staves kept per strip
constexpr int kMaxStripsPerWindow = 20;  // strips with staves kept per window
constexpr int kMaxWindowRows = 1024;
constexpr int kMinStripsWithStaves = 5;  // fewer and the window slides on
constexpr int kGapTolerance = 3;         // pixels by which a staff's gaps may differ
constexpr int kChainReach = 16;          // pixels a staff may move from one strip to the next
constexpr int kMinChainPoints = 5;       // fewer staff points give no angle
constexpr int kDistanceBins = 150;       // distances of neighbouring lines counted: 1..149
constexpr int kSmoothReach = 2;          // bins on either side added when smoothing
constexpr double kDegreesPerRadian = 57.29577950560105;
// Raw resolutions above this are hundredths of dots per inch.
constexpr double kMaxPlausibleDpi = 7000.0;
constexpr double kInchesPerMetre = 0.0254;

struct Strip {
  int x = 0;
  std::vector<int> points;  // rows of the fifth line of each staff seen
};

int BlackInStrip(const uint8_t* row, int x) {
  const int byte = x / 8;
  return kStripWidth - std::popcount(unsigned(row[byte])) - std::popcount(unsigned(row[byte + 1]));
}

// The strips of one window: records line distances into the histogram and returns the strips
// that see staves.
std::vector<Strip> ScanWindow(const EngineImage* page, int top, int rows, int resolution, std::vector<int>& histogram) {
  const int w = ImgGetWidth(page);
  const int maxRun = resolution / 5 + 1;
  std::vector<Strip> kept;
  std::vector<int> centres;
  for (int x = (w / 4) & ~7; x + kStripWidth < w - w / 4; x += kStripStep) {
    centres.clear();
    int runStart = -1;
    for (int y = top; y <= top + rows; ++y) {
      const bool dark = y < top + rows && BlackInStrip(ImgGetRow(page, y), x) > kDarkRowPixels;
      if (dark && runStart < 0) runStart = y;
      if (!dark && runStart >= 0) {
        const int end = y - 1;
        if (end - runStart < maxRun && int(centres.size()) < kMaxLinesPerStrip) centres.push_back((runStart + end) / 2);
        runStart = -1;
      }
    }
    for (size_t i = 1; i < centres.size(); ++i) {
      const int d = centres[i] - centres[i - 1];
      if (d >= 1 && d < kDistanceBins) ++histogram[size_t(d)];
    }
    Strip strip;
    strip.x = x;
    for (size_t i = 0; i + 4 < centres.size() && int(strip.points.size()) < kMaxPointsPerStrip;) {
      const int last = centres[i + 4] - centres[i + 3];
      bool staff = true;
      for (size_t g = 0; g < 3; ++g)
        if (std::abs(last - (centres[i + g + 1] - centres[i + g])) > kGapTolerance) staff = false;
      if (staff) {
        strip.points.push_back(centres[i + 4]);
        i += 5;  // a staff has five lines: the next staff starts after them
      } else {
        ++i;
      }
    }
    if (!strip.points.empty() && int(kept.size()) < kMaxStripsPerWindow) kept.push_back(std::move(strip));
  }
  return kept;
}

// The longest chain of staff points through the reference strip, as (x, y) pairs.
std::vector<std::pair<int, int>> LongestChain(const std::vector<Strip>& strips) {
  size_t ref = 0;
  for (size_t i = 1; i < strips.size(); ++i)
    if (strips[i].points.size() > strips[ref].points.size()) ref = i;
  std::vector<std::pair<int, int>> best;
  for (int start : strips[ref].points) {
    std::vector<std::pair<int, int>> chain = {{strips[ref].x, start}};
    auto follow = [&](int step) {
      int y = start;
      for (int s = int(ref) + step; s >= 0 && s < int(strips.size()); s += step) {
        const std::vector<int>& pts = strips[size_t(s)].points;
        int nearest = pts.front();
        for (int p : pts)
          if (std::abs(p - y) < std::abs(nearest - y)) nearest = p;
        if (std::abs(nearest - y) >= kChainReach) break;
        chain.emplace_back(strips[size_t(s)].x, nearest);
        y = nearest;
      }
    };
    follow(-1);
    follow(+1);
    if (chain.size() > best.size()) best = std::move(chain);
  }
  return best;
}

}  // namespace

double EstimateStaffSpacingAndSkew(const EngineImage* page, int* spacing, int resolution) {
  if (spacing) *spacing = 0;
  if (!page || !page->dib || ImgGetPixelType(page) != kPixBilevel) return 0.0;
  const int h = ImgGetHeight(page);
  const int rows = std::min(h / 2, kMaxWindowRows);
  std::vector<int> histogram(kDistanceBins, 0);
  std::vector<Strip> strips;
  bool found = false;
  for (int top = h / 8; rows > 0;) {
    strips = ScanWindow(page, top, rows, resolution, histogram);
    if (int(strips.size()) >= kMinStripsWithStaves) {
      found = true;
      break;
    }
    // The next window starts at the middle of this one, while it ends above the last eighth.
    const int next = top + rows / 2;
    if (rows / 2 == 0 || next + rows >= h - h / 8) break;
    top = next;
  }
  if (!found) return 0.0;

  if (spacing) {
    // The commonest distance, each bin smoothed with its neighbours (itself counted twice).
    int bestBin = 0, bestCount = -1;
    for (int i = 0; i < kDistanceBins; ++i) {
      int count = histogram[size_t(i)];
      for (int j = i - kSmoothReach; j <= i + kSmoothReach; ++j)
        if (j >= 1 && j < kDistanceBins) count += histogram[size_t(j)];
      if (count > bestCount) {
        bestCount = count;
        bestBin = i;
      }
    }
    *spacing = bestBin;
  }

  const std::vector<std::pair<int, int>> chain = LongestChain(strips);
  if (int(chain.size()) < kMinChainPoints) return 0.0;
  double n = double(chain.size()), sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& [x, y] : chain) {
    sx += x;
    sy += y;
    sxx += double(x) * x;
    sxy += double(x) * y;
  }
  const double denominator = n * sxx - sx * sx;
  if (denominator == 0) return 0.0;
  const double slope = (n * sxy - sx * sy) / denominator;
  return -std::atan(slope) * kDegreesPerRadian;
}

void AcquiredPageResolution(ImagePtr* page, int* xDpi, int* yDpi) {
  *xDpi = *yDpi = 0;
  int32_t xPpm = 0, yPpm = 0;
  if (GetPageResolution(page, &xPpm, nullptr, &yPpm, nullptr, nullptr) != kImgOk) return;
  double x = xPpm * kInchesPerMetre;
  double y = yPpm * kInchesPerMetre;
  bool corrected = false;
  if (x > kMaxPlausibleDpi) x /= 100, corrected = true;
  if (y > kMaxPlausibleDpi) y /= 100, corrected = true;
  *xDpi = int(std::lround(x));
  *yDpi = int(std::lround(y));
  if (corrected) SetPageResolution(page, uint32_t(DpiToPelsPerMetre(*xDpi)), 1, uint32_t(DpiToPelsPerMetre(*yDpi)), 1);
}

int AutoResolutionFromPreview(int spacing) {
  if (spacing <= 0) return 0;
  const int dpi = kWantedStaffSpacing * kPreviewResolution / spacing / 10 * 10;
  return std::clamp(dpi, kMinScanResolution, kMaxScanResolution);
}

int ProposeScanResolution(int resolution, int spacing) {
  if (spacing <= 0 || std::abs(spacing - kWantedStaffSpacing) <= kSpacingTolerance) return 0;
  return std::clamp(resolution * kWantedStaffSpacing / spacing / 10 * 10, kMinScanResolution, kMaxScanResolution);
}

int SuggestScanResolution(int resolution, int spacing) {
  if (spacing <= 0 || std::abs(spacing - kWantedStaffSpacing) <= kSpacingTolerance) return 0;
  return std::clamp(resolution * kWantedStaffSpacing / spacing, kMinScanResolution, kMaxScanResolution);
}

}  // namespace vuvoze
