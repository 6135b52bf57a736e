#pragma once
// Rests among the blobs of the segmentation: whole and half rests as filled blocks hanging
// from the second line or sitting on the middle line (or on a ledger line beyond the staff).
//
// Shapes are scored by closeness: each feature x with an open interval (lo, hi) and a centre
// c contributes 1 - |x - c| inside its interval and 0 outside; a class's score is the mean.

#include <cstdint>

#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

class CRecogPage;

// Note value codes of the rests found here.
constexpr int kWholeRestCode = 2;
constexpr int kHalfRestCode = 3;

// A block is at most this many line spacings high.
constexpr int kBlockMaxHeightSpacings = 5;
// A block's middle lies within half a spacing below the second line (hanging) or above the
// middle line (sitting); a ledger line counts within 0.2 of a spacing of its edge when it is
// longer than the block by more than half a spacing.
constexpr double kBlockHangSpacings = 0.5;
constexpr double kLedgerReachSpacings = 0.2;
constexpr double kLedgerOverhangSpacings = 0.5;
// The black column through the block's middle that still belongs to it covers more than
// this share of its height.
constexpr double kBlockColumnShare = 0.85;
// Height and width in line spacings, and the share of black: interval and centre of each.
struct ClosenessFeature {
  double lo, hi, centre;
};
constexpr ClosenessFeature kBlockHeight = {0.44, 0.91, 0.65};
constexpr ClosenessFeature kBlockWidth = {0.923, 1.96, 1.5};
constexpr ClosenessFeature kBlockFill = {0.89, 1.01, 1.0};
constexpr double kBlockMinScore = 0.85;

// 1 - |x - c| inside (lo, hi), else 0.
double Closeness(double x, const ClosenessFeature& f);

class CRestRecognizer {
 public:
  CRestRecognizer(const CRecogPage& page, const StavesTable& staves) : m_Page(page), m_Staves(staves) {}

  // Whether rect (left, top, right, bottom; in/out) on page staff `staff` is a rest: its note
  // value code and the confidence (score x 100; 0 for blocks). Both 0 when it is not.
  bool Recognize(int rect[4], int staff, int* code, int* confidence);
  // Copies the staff and sets the measures of the rectangle; false for a staff the table
  // does not hold.
  bool SetRegion(const int rect[4], int staff);
  // The block test of whole and half rests on rect (its right edge may grow); sets the hang
  // and sit flags and the block score.
  bool TestBlockRest(int rect[4], int* confidence);

  int m_nHeight = 0, m_nWidth = 0;
  int m_nLineTolerance = 0;  // d / 5
  int m_nSizeLimit = 0;      // d + 4 sp
  int m_nSpacing = 0;        // sp: a quarter of the staff's height at its first sample, rounded
  double m_dBlockScore = 0;
  bool m_bHang = false, m_bSit = false;
  double m_BlockFeatures[3] = {};  // height / sp, width / sp, fill

 private:
  const CRecogPage& m_Page;
  const StavesTable& m_Staves;
  StaveEntry m_Staff{};
};

}  // namespace vuvoze
