#pragma once
// The stem candidates of the staff being analysed: vertical strokes found in the rectangles
// of each measure. The finder scans the column profile for sharp rises, follows each
// candidate column down across short gaps, widens it to the stroke's width, and keeps strokes
// longer than a line spacing, narrower than a stem can be, nearer their own staff than a
// neighbour and outside the areas already claimed. The strokes of one staff accumulate,
// sorted (decreasing left edge, then top) and merged, until another staff is asked for.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

class CRecogPage;

// A staff holds at most this many strokes; further ones are counted as dropped.
constexpr int kMaxStemStrokes = 1000;
// Stroke measures in tenths of a line spacing: the least rise of the column count that starts
// a stroke (and the least column maximum of a rectangle worth scanning), and the longest
// white gap bridged inside a stroke.
constexpr int kMinRiseTenths = 4;
constexpr int kMaxGapTenths = 3;
// Columns over which a rise or a fall is sought; columns sampled right of a stroke's column
// when measuring its extent.
constexpr int kRiseWidth = 1;
constexpr int kExtentSpread = 4;
// A stroke is narrower than max(6, 1.3 (d / 5 + 2)) pixels, d the line distance.
constexpr int kMinStemWidthLimit = 6;
// ... and, in heavy print, narrower than the staff's lines are thick plus this many pixels.
constexpr int kStemOverLinePixels = 2;
// Two strokes whose tops and bottoms each differ by less than this fraction (in fifths) of the
// larger height are one; strokes whose edges differ by less than kMergeEdgePixels join their
// heights.
constexpr int kMergeHeightFifths = 1;
constexpr int kMergeEdgePixels = 2;
// A neighbour staff that does not exist is this far away.
constexpr int kNoStaffDistance = 1000;

class CStemFinder {
 public:
  struct Candidate {
    int left = 0, top = 0, right = 0, bottom = 0;
  };

  // Empties the strokes (the page recognizer's reset).
  void Clear() {
    m_Candidates.clear();
    m_nDropped = 0;
  }
  // Empties the strokes when the staff differs from the one being collected.
  void ResetForStaff(int staff);
  // Scans the three rectangles of a measure of staff `staves[1]` (its neighbours in staves[0]
  // and staves[2], null when none). Excluded areas clip strokes first, then the first sign
  // candidate that meets a stroke. Returns 1.
  int Run(const CRecogPage& page, const StaveEntry* const staves[3], const Candidate regions[3],
          const std::vector<Candidate>* areas = nullptr, const std::vector<Candidate>* signs = nullptr);
  // One pass over neighbouring strokes: one inside the other (borders included) goes.
  void RemoveNested();

  // A stroke into the sorted table, merging with one it meets; false when the table is full
  // (the stroke is counted as dropped).
  bool InsertSorted(Candidate c);
  // Takes a stroke as it is (the order of the caller).
  void Add(const Candidate& candidate) { m_Candidates.push_back(candidate); }
  const std::vector<Candidate>& Candidates() const { return m_Candidates; }
  int Dropped() const { return m_nDropped; }

  // Line spacing, rise, gap and width limits of the staff being scanned (after Run).
  int m_nMinRise = 0, m_nMaxGap = 0, m_nMaxWidth = kMinStemWidthLimit, m_nSpread = 2;

 private:
  void ScanRegion(const Candidate& rect);
  int RiseAt(const int16_t* profile, int x, int w) const;
  int NextStroke(int x, int* y, int* yEnd) const;
  void Examine(Candidate c);
  bool VerticalExtent(Candidate* c) const;
  bool FitWidth(Candidate* c);
  bool NearerOwnStaff(const Candidate& c) const;
  bool ClipAgainstAreas(Candidate* c) const;
  bool MergeInto(size_t i, const Candidate& c);
  void Place(const Candidate& c);

  std::vector<Candidate> m_Candidates;
  int m_nDropped = 0;
  int m_nStaff = 0;
  int m_nSpacing = 0;
  const CRecogPage* m_pPage = nullptr;
  const StaveEntry* m_pStaves[3] = {};
  Candidate m_Regions[3];
  const std::vector<Candidate>* m_pAreas = nullptr;
  const std::vector<Candidate>* m_pSigns = nullptr;
  std::vector<int16_t> m_Profile;
};

}  // namespace vuvoze
