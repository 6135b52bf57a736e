#include "recognition/geometry/wavy_stroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

namespace {

// A stroke is tall when at least this share (in percent) of the rows hold black.
constexpr int kMinBlackRowsPercent = 80;
// Rows needed before the swing can be judged.
constexpr int kMinRows = 12;
// The centre must swing back by at least this many pixels (or a quarter of the stroke's
// mean width, when larger) to count as a turn.
constexpr int kMinSwingPixels = 2;
// A wavy line turns at least this many times.
constexpr int kMinTurns = 4;
// Its turns are regular: the spread of the distances between them stays within this share
// (in percent) of their mean.
constexpr int kMaxTurnSpreadPercent = 50;

}  // namespace

int IsWavyVerticalStroke(const CRecogPage& page, const Rect16& rect) {
  const int left = std::max(0, int(rect.left)), right = std::min(page.Width(), int(rect.right));
  const int top = std::max(0, int(rect.top)), bottom = std::min(page.Height(), int(rect.bottom));
  if (right <= left || bottom - top < kMinRows || !page.m_RowRuns.words) return 0;
  // The centre (twice, to keep halves) and width of the widest run of each row in the box.
  std::vector<int> centre2;
  long widthSum = 0;
  int black = 0;
  int16_t* rec = GetRowRecord(page, top);
  for (int y = top; y < bottom && rec; ++y, rec = NextRecord(rec)) {
    const int16_t* b = RecBounds(rec);
    const int pairs = RecBoundCount(rec) / 2;
    int best = -1, bestWidth = 0;
    for (int k = 0; k < pairs; ++k) {
      const int s = std::max(int(b[2 * k]), left), e = std::min(int(b[2 * k + 1]), right);
      if (b[2 * k] >= right) break;
      if (e - s > bestWidth) {
        bestWidth = e - s;
        best = s + e;
      }
    }
    if (best < 0) continue;
    ++black;
    widthSum += bestWidth;
    centre2.push_back(best);
  }
  const int rows = bottom - top;
  if (black * 100 < rows * kMinBlackRowsPercent) return 0;
  const int swing2 = 2 * std::max<int>(kMinSwingPixels, int(widthSum / std::max(1, black) / 4));
  // Turns of the centre with hysteresis: the direction is set once the centre has moved by
  // the swing, and a turn is counted where it moves back by the swing from its extreme.
  std::vector<int> turns;
  int dir = 0, lo = centre2.front(), hi = centre2.front(), extreme = 0, at = 0;
  for (int k = 1; k < int(centre2.size()); ++k) {
    const int v = centre2[size_t(k)];
    if (dir == 0) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      if (v - lo >= swing2 || hi - v >= swing2) {
        dir = v - lo >= swing2 ? 1 : -1;
        extreme = v;
        at = k;
      }
    } else if ((dir > 0 && v > extreme) || (dir < 0 && v < extreme)) {
      extreme = v;
      at = k;
    } else if (std::abs(extreme - v) >= swing2) {
      turns.push_back(at);
      dir = -dir;
      extreme = v;
      at = k;
    }
  }
  if (int(turns.size()) < kMinTurns) return 0;
  double mean = 0;
  for (size_t k = 1; k < turns.size(); ++k) mean += turns[k] - turns[k - 1];
  mean /= double(turns.size() - 1);
  double var = 0;
  for (size_t k = 1; k < turns.size(); ++k) var += std::pow(turns[k] - turns[k - 1] - mean, 2);
  const double spread = std::sqrt(var / double(turns.size() - 1));
  return spread * 100 <= mean * kMaxTurnSpreadPercent ? 1 : 0;
}

}  // namespace vuvoze
