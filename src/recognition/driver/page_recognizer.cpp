#include "recognition/driver/page_recognizer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "recognition/geometry/loc_exc.h"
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

void CPageRecognizer::AddVerticalEvent(int staff, const Rect16& rect, int code) {
  m_VerticalEvents.push_back({{staff, ToItemRect(rect)}, code});
}

void CPageRecognizer::AddArpeggio(int staff, const Rect16& rect) { m_Arpeggios.push_back({staff, ToItemRect(rect)}); }

void CPageRecognizer::AddClefCandidate(int staff, const Rect16& rect, int code) {
  m_Clefs.push_back({{staff, ToItemRect(rect)}, code, false});
}

void CPageRecognizer::AddKeySignatureCandidate(int staff, bool flats, int count, const Rect16& rect) {
  m_KeySignatures.push_back({{staff, ToItemRect(rect)}, count, flats});
}

void CPageRecognizer::AddTimeSignatureCandidate(int staff, const Rect16& rect, int code) {
  m_TimeSignatures.push_back({{staff, ToItemRect(rect)}, code, false});
}

CStaveRecord& CPageRecognizer::GetStave(int n) {
  if (n < 0 || n >= kMaxStaveRecords) throw CLocExc_BadNumStave(n);
  auto& slot = m_apStaves[size_t(n)];
  if (!slot) {
    slot.reset(new (std::nothrow) CStaveRecord);
    if (!slot) throw CLocExc_NoMemory();
  }
  return *slot;
}

int CPageRecognizer::GetStaveCount() const {
  int n = 0;
  while (n < kMaxStaveRecords && m_apStaves[size_t(n)]) ++n;
  return n;
}

void CPageRecognizer::ClearStaves() {
  for (auto& stave : m_apStaves) stave.reset();
  m_aStaffLinks = LinkedStaves();
}

std::array<std::array<int, 2>, kMaxStaveRecords> CPageRecognizer::LinkedStaves() {
  std::array<std::array<int, 2>, kMaxStaveRecords> links;
  for (auto& l : links) l = {1, 1};
  return links;
}

void CPageRecognizer::ClearFindings() {
  m_Barlines.clear();
  m_TextAreas.clear();
  m_Clefs.clear();
  m_KeySignatures.clear();
  m_TimeSignatures.clear();
  m_VerticalEvents.clear();
  m_Arpeggios.clear();
  m_SignLists.Clear();
  m_StemFinder.Clear();
  m_SizeBytes[0] = m_SizeBytes[1] = 0;
  ClearStaves();
}

void CPageRecognizer::Clear() {
  ClearFindings();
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
