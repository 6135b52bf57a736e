#pragma once
// Note heads without a stem (whole notes, and open heads written without one): the stem-based
// note search never sees them, so each blob the rests did not take is sliced into head-sized
// pieces and every piece is tested for a hollow oval: its hole, its outline, its moments, its
// place on the staff and the ledger lines that place implies. Around a head that passes, the
// places where a second of a chord would stand are tried too.
//
// Coordinates are page pixels, x to the right, y downwards; a box's right and bottom are
// exclusive. Staff positions count half line spacings upwards from the bottom line, which is
// 128 (136 the top line).

#include <cstdint>

#include "recognition/classifiers/sign_profiles.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

class CRecogPage;

// A blob yields at most this many heads (more are accepted but not kept).
constexpr int kMaxStemlessHeads = 10;
// A blob is cut into slices of about this many line spacings.
constexpr double kHeadSliceSpacings = 0.9;
// Positions a stemless head may take: eleven half spacings below the bottom line to nine
// above the top line.
constexpr int kLowestHeadPosition = 117;
constexpr int kHighestHeadPosition = 145;
// Positions that need no ledger line: the staff and the spaces just beyond it.
constexpr int kLowestUnledgeredPosition = 127;
constexpr int kHighestUnledgeredPosition = 137;
// A row is a ledger line when one black run covers this share of the search window's width.
constexpr double kLedgerCoverShare = 0.9;

// A head found in the current blob: its box and its staff position.
struct StemlessHead {
  int box[4];
  int position;
};

// The ledger lines in rows top .. bottom - 1 of columns left .. right - 1: bands of rows
// that one black run crosses almost wholly. Counting stops at maxLines.
int CountLedgerLines(const CRecogPage& page, const int rect[4], int maxLines);

class CStemlessHeadPass {
 public:
  CStemlessHeadPass(const CRecogPage& page, const StavesTable& staves);

  // True when at least one head was found in the blob `box` of staff `staff`; the heads are
  // Head(0 .. GetHeadCount() - 1). The box itself is left as it is.
  bool Classify(const int box[4], int staff);
  int GetHeadCount() const { return m_nHeads; }
  const StemlessHead& Head(int i) const { return m_aHeads[i]; }

  // The pieces, one level each (the tests reach them after Setup).
  // Copies the staff; false for a staff the table does not hold or a staff without spacing.
  bool Setup(int staff);
  // Normalize and ClassifyHead; the box is normalised in place. Stores the head when fewer
  // than kMaxStemlessHeads are held.
  bool TryHead(int box[4]);
  // The places of a second beside the head `box`: left and right, half a head lower and
  // higher.
  void TryNeighbours(const int box[4]);
  // Tightens the box around one head; false when what is left is too small for one.
  bool Normalize(int box[4]);
  // The head tests on a normalised box; nonzero when accepted.
  int ClassifyHead(const int box[4]);
  // The position code of a box on the current staff (uses m_bOnLine).
  int StaffPosition(const int box[4]) const;
  // The number of strokes across the box along three rows (9: ink inside the hole).
  int CountCrossings(const int box[4]) const;
  // Nonzero when the ledger lines between the head and the staff are those its position needs.
  int LedgerMatches(const int box[4], int position) const;

  int m_nSpacing = 0;       // sp: a quarter of the staff's height, rounded
  int m_nLineDistance = 0;  // d: the staff table's spacing
  bool m_bOnLine = false;
  bool m_bLightPrint = false;  // the staff's lines are thin: light print (see Setup)
  int m_nLineY = 0;
  int m_nHoleWidth = -1, m_nHoleHeight = -1;
  int m_nMeanHoleWidth = 0;
  double m_dRiseRatio = 0;
  int m_nCrossings = 0;
  double m_dSpread = 0, m_dElongation = 0;
  int m_nAccepted = 0;
  double m_dMeanHeight = 0, m_dMeanWidth = 0;

 private:
  void TrimTopBottom(int box[4]) const;
  void TrimSides(int box[4]) const;
  void ExtendTopBottom(int box[4]) const;
  bool FindLineThrough(const int box[4]);
  // The hole of a head in a space (box, centre): width, mean width, height and rise ratio
  // into the members; false when the hole is open.
  bool MeasureSpaceHole(const int box[4], int xc, int yc, bool openTest);
  bool MeasureLineHole(const int box[4]);
  bool Black(int x, int y) const;
  // The black vertical run through (x, y): its length, 0 when the pixel is white.
  int ColumnRunLength(int x, int y) const;

  const CRecogPage& m_Page;
  const StavesTable& m_Staves;
  StaveEntry m_Staff{};
  int m_nHeads = 0;
  StemlessHead m_aHeads[kMaxStemlessHeads] = {};
};

}  // namespace vuvoze
