#include "recognition/driver/page_recognizer.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/geometry/page_buffers.h"

namespace vuvoze {

namespace {
Rect ToItemRect(const Rect16& r) { return {r.left, r.top, r.right, r.bottom}; }
}  // namespace

void CPageRecognizer::AddBarlineCandidate(int staff, const Rect16& rect, int) {
  const CandidateItem item{staff, ToItemRect(rect)};
  auto at = std::find_if(m_Barlines.begin(), m_Barlines.end(), [&](const CandidateItem& b) {
    return b.staff > staff || (b.staff == staff && b.rect.left >= item.rect.left);
  });
  m_Barlines.insert(at, item);
}

void CPageRecognizer::AddTextArea(const Rect16& rect) { m_TextAreas.push_back({-1, ToItemRect(rect)}); }

void CPageRecognizer::Clear() {
  m_Barlines.clear();
  m_TextAreas.clear();
  m_Page.ReleaseBuffers();
}

void AddBarlineCandidates(CPageRecognizer& recognizer) {
  const CRecogPage& page = recognizer.m_Page;
  if (!page.m_pStavesTable || !page.m_pBarlineTable || !page.m_pSpaceBarlineTable) return;
  const int near = kSpaceBarlineUnits * page.m_nRecogUnit;
  const StavesTable& staves = *page.m_pStavesTable;
  for (int i = 0; i < staves.staffCount && i < kMaxPageStaves; ++i) {
    const BarlineBlock& bars = page.m_pBarlineTable->staff[i];
    const BarlineBlock& spaces = page.m_pSpaceBarlineTable->staff[i];
    const int n = std::min<int>(bars.count(), kBarlinesPerStaff);
    const int m = std::min<int>(spaces.count(), kBarlinesPerStaff);
    for (int k = 1; k < n; ++k) {
      const BarlineRecord& b = bars.rec[k];
      recognizer.AddBarlineCandidate(i, Rect16(b.left, b.top, b.right, b.bottom), kBarlineCandidate);
      for (int j = 1; j < m; ++j) {
        const BarlineRecord& s = spaces.rec[j];
        if (s.left - b.left > near) break;
        if (std::abs(s.left - b.left) <= near)
          recognizer.AddBarlineCandidate(i, Rect16(s.left, s.top, s.right, s.bottom), kSpaceBarlineCandidate);
      }
    }
  }
}

}  // namespace vuvoze
