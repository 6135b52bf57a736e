#pragma once
// Two tools of the sign classifiers: the tightening of a rough blob into the box of one
// connected mark, and the moment features of the black pixels of a box.
//
// The moments are means over the black pixels, with coordinates measured from the box's
// middle and divided by half its diagonal, so that they do not depend on the size of the
// mark; the six rotation-invariant combinations of Hu's invariants (the higher ones as roots,
// so that all six are of one order of size) are what the dynamics and pedal classifiers
// compare with their references.

#include <cstdint>

namespace vuvoze {

class CRecogPage;
struct StavesTable;

class CBlobMoments {
 public:
  explicit CBlobMoments(const CRecogPage& page) : m_Page(page) {}

  // Counts the black pixels of columns left .. right-1 and rows top .. bottom-1 and fills
  // every moment. A box narrower or lower than two pixels, or without black, has all
  // moments 0.
  void Compute(int left, int top, int right, int bottom);
  // The normalised raw moment of order (p, q), p + q <= 3.
  double Moment(int p, int q) const;

  double Phi1() const;
  double Phi2Root() const;
  double Phi3Root() const;
  double Phi4Root() const;
  double Phi5Root() const;
  double Phi6Root() const;

  int Black() const { return m_nBlack; }
  double Scale() const { return m_dScale; }

  double mu11 = 0, mu20 = 0, mu02 = 0, mu12 = 0, mu21 = 0, mu30 = 0, mu03 = 0;

 private:
  const CRecogPage& m_Page;
  int m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
  int m_nBlack = 0;
  double m_dScale = 0, m_dMeanX = 0, m_dMeanY = 0;
  double m_dM00 = 1;
  // Raw sums of x^p y^q over the black pixels, p, q = 0..3 (normalised coordinates).
  double m_Sum[4][4] = {};
};

// The six invariants of a box times 1000, truncated, and its black count.
struct SignFeatures {
  int f[6] = {};
  int black = 0;
};
SignFeatures ComputeSignFeatures(const CRecogPage& page, int left, int top, int right, int bottom);

// A box may grow to at most this many line spacings in either direction. The music font's
// Ped. with its dot is 81 pixels wide at a 20-pixel spacing: with a limit of 4 spacings its
// box stopped growing and the mark was refused whenever its blob was offered from the right.
constexpr double kRefineGrowthSpacings = 4.5;
// A box wholly above the first staff (below the last) by more than this many of its line
// spacings lies outside the music.
constexpr int kRefineOuterSpacings = 4;
// A black run in the row above narrower than this fraction of the line spacing (in fifths)
// is a thin stroke (a stem or a barline touching the mark), which the box does not follow up.
constexpr int kThinStrokeFifths = 1;
// An accepted mark is at least one line spacing high.
constexpr int kRefineMinHeightSpacings = 1;

// Tightens box (left, top, right, bottom; in/out) around the mark it touches, near page
// staff `staff`. True when the box then holds an acceptable mark; false rejects it (the box
// may have moved).
bool RefineSignBox(const CRecogPage& page, const StavesTable& staves, int box[4], int staff);

}  // namespace vuvoze
