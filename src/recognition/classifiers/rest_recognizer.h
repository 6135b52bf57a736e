#pragma once
// Rests among the blobs of the segmentation: whole and half rests as filled blocks hanging
// from the second line or sitting on the middle line (or on a ledger line beyond the staff);
// quarter rests by the profile of their zigzag; eighth to sixty-fourth rests by their slanted
// stem and the knobs of their hooks.
//
// Shapes are scored by closeness: each feature x with an open interval (lo, hi) and a centre
// c contributes 1 - |x - c| inside its interval and 0 outside; a class's score is the mean.

#include <cstdint>
#include <vector>

#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

class CRecogPage;

// Note value codes of the rests found here.
constexpr int kWholeRestCode = 2;
constexpr int kHalfRestCode = 3;
constexpr int kQuarterRestCode = 4;
constexpr int kEighthRestCode = 5;
constexpr int kSixteenthRestCode = 6;
constexpr int kThirtySecondRestCode = 7;
constexpr int kSixtyFourthRestCode = 8;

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
// Fonts draw whole and half rests of different widths: 1.15 spacings in the music font the
// program draws with, 1.52 in the engraved pages' font. The width's centre is their mean, so
// that a thinly printed rest of the narrower font (1.05 to 1.10 spacings, each side eroded
// by a pixel) still scores as a block; with a centre of 1.5 it scored 0.81 to 0.83.
constexpr ClosenessFeature kBlockWidth = {0.923, 1.96, 1.33};
constexpr ClosenessFeature kBlockFill = {0.89, 1.01, 1.0};
constexpr double kBlockMinScore = 0.85;

// A shape more than this many spacings above the top line or below the bottom one is no rest.
constexpr int kRestReachSpacings = 4;
// A row or column lies on a staff line when within this many spacings of it (rows) or of its
// band (the ink test of columns); a black run over a line longer than kLineRunPixels is ink.
constexpr double kLineBandSpacings = 0.3;
constexpr double kInkBandSpacings = 0.35;
constexpr int kLineRunPixels = 10;

// 1 - |x - c| inside (lo, hi), else 0.
double Closeness(double x, const ClosenessFeature& f);

// A rectangle of the class routines: left, top, right, bottom (right and bottom exclusive).
struct RestRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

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

  // The region routines. Rows of a rectangle (rect, its left and right column) that are
  // white or staff lines across it are dropped at both ends, then the rectangle grows over
  // rows that hold some ink.
  void TrimRows(int rect[4], int a, int b);
  // The right and then the left edge move out to the first column white over rows y0 .. y1.
  void WidenToWhiteColumns(int rect[4], int y0, int y1);
  void TrimRegion(int rect[4]);
  bool IsColumnWhite(int x, int y0, int y1) const;
  // The edges move in over columns that hold no ink but staff lines.
  void ShrinkToInkColumns(int rect[4]);
  // 1 - the share of columns black over the stored height; 1 - the share of rows black over
  // the stored width that lie off the staff lines.
  double MeasureNonSolidColumns(const RestRect& r);
  double MeasureOffLineSolidRows(const RestRect& r);

  // The class routines: true when accepted, the rectangle (in/out) then the measured one.
  bool ScoreQuarterRest(int rect[4], int* confidence);
  bool ScoreEighthRest(int rect[4], int* confidence);
  bool ScoreSixteenthRest(int rect[4], int* confidence);
  bool ScoreThirtySecondRest(int rect[4], int* confidence);
  bool ScoreSixtyFourthRest(int rect[4], int* confidence);
  // Their measures.
  bool IsProfileJagged(const RestRect& r);
  double MeasureStraightRun(const RestRect& r) const;
  void MeasureLowerRows(const RestRect& r, double out[6]);
  void MeasureColumnPlateau(const RestRect& r, double out[2]);
  // The slanted stem: its length and width in spacings (0, 0 when none); fills m_rcStem.
  void MeasureRestStem(const RestRect& r, double* length, double* width);
  // The knob of a hook in rows y0 .. y1 of the rest's left part: its height and width in
  // spacings and its fill; false (all 0) when none is there. Fills `knob`.
  bool MeasureKnob(const RestRect& r, int y0, int y1, RestRect* knob, double out[3]);

  // The features of the last try of each class, in the order of its closeness table, and its
  // score.
  double m_Quarter[13] = {}, m_Eighth[9] = {}, m_Sixteenth[12] = {}, m_ThirtySecond[15] = {}, m_SixtyFourth[18] = {};
  double m_dQuarterScore = 0, m_dEighthScore = 0, m_dSixteenthScore = 0, m_dThirtySecondScore = 0,
         m_dSixtyFourthScore = 0;
  RestRect m_rcStem, m_rcHooks[4];

  int m_nHeight = 0, m_nWidth = 0;
  int m_nLineTolerance = 0;  // d / 5
  int m_nSizeLimit = 0;      // d + 4 sp
  int m_nSpacing = 0;        // sp: a quarter of the staff's height at its first sample, rounded
  double m_dBlockScore = 0;
  bool m_bHang = false, m_bSit = false;
  double m_BlockFeatures[3] = {};  // height / sp, width / sp, fill

 private:
  // The class routines' shared start: the bottom rows of a line under the rest dropped, the
  // stored size, the size features of every class, the column and row measures and the stem.
  void MeasureCommon(RestRect& r, double* stemLength, double* stemWidth);
  bool QuarterTry(const RestRect& r, int* confidence);
  // The first four features of a flagged class: height over the class's height, width,
  // non-solid columns, off-line solid rows.
  void SizeFeatures(const RestRect& r, double heightSpacings, double x[4]);
  // Rests of three or more hooks stacked a spacing apart: the size features, each knob's
  // three, the stem's two (x holds 4 + 3 hooks + 2 values), scored against `table`; the stem
  // must reach the lowest knob within stemFitSpacings.
  struct StackedHooks {
    int hooks;
    double heightSpacings;
    const ClosenessFeature* table;
    double accept, stemFitSpacings;
  };
  bool ScoreStackedHooks(int rect[4], int* confidence, const StackedHooks& kind, double* x, double* score);
  int LinesAt(int x, int lines[5]) const;
  std::vector<int16_t> m_Profile;
  const CRecogPage& m_Page;
  const StavesTable& m_Staves;
  StaveEntry m_Staff{};
};

}  // namespace vuvoze
