#pragma once
// Everything recognition learns about one page until it is written into the score: the page's
// geometry (its size, units, run forms, staff and barline tables, CRecogPage) and the candidate
// lists of the symbols found on it. One object per page being recognised; stages take it as
// their context, so two pages can be recognised at once, each with its own object.

#include <cstdint>
#include <vector>

#include "platform/core/geometry.h"
#include "recognition/geometry/recog_page.h"
#include "store/rect16.h"

namespace vuvoze {

// Barline kinds handed to AddBarlineCandidate (the list does not keep the kind).
constexpr int kBarlineCandidate = 0;
constexpr int kSpaceBarlineCandidate = 1;

// An item of a candidate list: the page-wide staff index (-1 for text areas) and a rectangle.
struct CandidateItem {
  int32_t staff = 0;
  Rect rect{};
};

class CPageRecognizer {
 public:
  CPageRecognizer() = default;
  CPageRecognizer(const CPageRecognizer&) = delete;
  CPageRecognizer& operator=(const CPageRecognizer&) = delete;

  // Takes a barline (kind kBarlineCandidate) or a space-barline near one of page staff
  // `staff`. The list stays ordered by staff, then by left edge: a new item goes in front of
  // any item of its staff with an equal or larger left edge.
  void AddBarlineCandidate(int staff, const Rect16& rect, int kind);
  // Takes the rectangle of a recognised word.
  void AddTextArea(const Rect16& rect);
  const std::vector<CandidateItem>& Barlines() const { return m_Barlines; }
  const std::vector<CandidateItem>& TextAreas() const { return m_TextAreas; }

  // Empties every list and releases the page's buffers: nothing of a page survives into the
  // next one.
  void Clear();

  // The geometry of the page.
  CRecogPage m_Page;

 private:
  std::vector<CandidateItem> m_Barlines;
  std::vector<CandidateItem> m_TextAreas;
};

// Hands every barline of the page's barline table and the space-barlines near it (within
// kSpaceBarlineUnits units of its left edge) to the page's candidate lists.
constexpr int kSpaceBarlineUnits = 2;
void AddBarlineCandidates(CPageRecognizer& page);

}  // namespace vuvoze
