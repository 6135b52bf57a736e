#include "recognition/classifiers/rest_recognizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"
#include "store/rect16.h"

namespace vuvoze {

double Closeness(double x, const ClosenessFeature& f) { return x > f.lo && x < f.hi ? 1 - std::fabs(x - f.centre) : 0; }

bool CRestRecognizer::SetRegion(const int rect[4], int staff) {
  if (staff < 0 || staff >= m_Staves.staffCount || staff >= kMaxPageStaves) return false;
  m_Staff = m_Staves.entries[staff];
  m_nHeight = rect[3] - rect[1];
  m_nWidth = rect[2] - rect[0];
  const int d = m_Staff.spacing;
  m_nSpacing = (m_Staff.sample[0].y[4] - m_Staff.sample[0].y[0] + 2) / 4;
  m_nLineTolerance = d / 5;
  m_nSizeLimit = d + 4 * m_nSpacing;
  return true;
}

bool CRestRecognizer::TestBlockRest(int rect[4], int* confidence) {
  *confidence = 0;
  m_bHang = m_bSit = false;
  m_dBlockScore = 0;
  const int sp = m_nSpacing;
  if (sp <= 0) return false;
  const int T = rect[1], B = rect[3], L = rect[0];
  int R = rect[2];
  if (B - T > kBlockMaxHeightSpacings * sp || B <= T || R <= L) return false;
  int32_t lines[6] = {(L + R) / 2};
  GetStaffLinesAt(lines, &m_Staff);
  const int M = (T + B) / 2;
  const int t = (m_nLineTolerance + 2) / 4;
  const int half = int(kBlockHangSpacings * sp);
  m_bHang = -t < M - lines[2] && M - lines[2] < half;
  m_bSit = -t < lines[3] - M && lines[3] - M < half;

  // A block drawn a little wider than its blob: take the columns whose black run through the
  // middle still spans most of its height.
  auto blackAcross = [&](int x) {
    int16_t y = int16_t(M), end = 0;
    if (GetColumnRun(m_Page, x, &y, &end) != 0 || end == y) return false;
    return std::min<int>(end, B) - std::max<int>(y, T) > kBlockColumnShare * (B - T);
  };
  while (R < m_Page.Width() && blackAcross(R)) ++R;

  if (!m_bHang && !m_bSit) {
    const int reach = int(kLedgerReachSpacings * sp);
    const double longer = (R - L) + kLedgerOverhangSpacings * sp;
    auto ledger = [&](int y) {
      int16_t x = int16_t(L), end = 0;
      return GetRowRun(m_Page, &x, &end, y) == 0 && end > x && end - x > longer;
    };
    for (int o = -reach; o < kLedgerReachSpacings * sp; ++o) {
      if (ledger(T - o)) m_bHang = true;
      if (ledger(B + o)) m_bSit = true;
    }
    if (m_bHang && m_bSit) return false;
  }
  const int h = B - T, w = R - L;
  if (R > m_Page.Width() || B > m_Page.Height() || L < 0 || T < 0) return false;
  std::vector<int16_t> rows(size_t(h), 0);
  int16_t lo, hi, mean;
  GetRowProfile(m_Page, Rect16(L, T, R, B), &lo, &hi, &mean, rows.data());
  long black = 0;
  for (int16_t v : rows) black += v;
  m_BlockFeatures[0] = double(h) / sp;
  m_BlockFeatures[1] = double(w) / sp;
  m_BlockFeatures[2] = double(black) / (double(h) * w);
  m_dBlockScore = (Closeness(m_BlockFeatures[0], kBlockHeight) + Closeness(m_BlockFeatures[1], kBlockWidth) +
                   Closeness(m_BlockFeatures[2], kBlockFill)) /
                  3;
  if (m_dBlockScore <= kBlockMinScore || (!m_bHang && !m_bSit)) return false;
  rect[2] = R;
  return true;
}

bool CRestRecognizer::Recognize(int rect[4], int staff, int* code, int* confidence) {
  *code = *confidence = 0;
  int work[4] = {rect[0], rect[1], rect[2], rect[3]};
  if (!SetRegion(work, staff)) return false;
  int conf = 0;
  if (TestBlockRest(work, &conf)) {
    *code = m_bHang ? kWholeRestCode : kHalfRestCode;
    *confidence = conf;
    return true;
  }
  // The quarter and flagged rest classes are not recognised yet.
  return false;
}

}  // namespace vuvoze
