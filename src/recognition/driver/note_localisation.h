#pragma once
// The note heads along one stem: a column of candidate head boxes (tries) on both sides of
// the stem at every staff line, ledger line and space it spans, a shape test of each try, the
// consistent set of heads kept, the stem's direction, its flags, and the staff's running head
// widths. The result is the stem's head table.
//
// Profiles are computed from the page's run stores into the staff's work buffers 4 and 5;
// nothing is allocated per stem. Tries, heads and line rows have fixed capacities.

#include <cstdint>

#include "platform/core/geometry.h"
#include "recognition/driver/stave_record.h"

namespace vuvoze {

class CStemRecord;
class CStaveParams;
struct CNoteRecord;

// What a stem's localisation asks of the other stem stages: the beam lines at its ends, the
// accidentals and dots of its heads, its flags. The defaults find nothing.
class IStemLocalisationSteps {
 public:
  virtual ~IStemLocalisationSteps() = default;
  // The beam lines at the upper (end 0) or lower (end 1) end, into stem.ends[end].
  virtual void CountEndBeams(CStemRecord&, int /*end*/, const CStaveParams&) {}
  // The accidentals in front of the heads (first search).
  virtual void FindAccidentals(CStemRecord&, const CStaveParams&) {}
  virtual void FindAugmentationDots(CStemRecord&, const CStaveParams&) {}
  // The flags at the stem's free end (upperEnd: the stem goes up): their number, their box.
  virtual int FindFlags(const CStemRecord&, bool /*upperEnd*/, Rect* /*flagBox*/, const CStaveParams&) { return 0; }
};

// Capacity of the line rows beside a stem.
constexpr int kMaxLineRows = 32;
// A stem at least this share of the staff height (in quarters, +2 rounding) teaches the staff
// its head widths.
constexpr int kWidthLearningStemQuarters = 3;

// A grace note is engraved smaller than the notes it ornaments: its head about two thirds as
// wide as theirs, its stem about three line spacings against three and a half. A stem shorter
// than kGraceStemPercent of the line spacing on which no head of the staff's size is found is
// searched again for heads kGraceHeadScalePercent of the staff's filled-head width; what that
// search finds is kept only on a flagged or beamed stem (grace notes are eighths or shorter),
// so a letter's stem beside its bowl is no note. kGraceHeadWidthPercent of the staff's mean
// filled head tells a grace head from an ordinary one.
constexpr int kGraceStemPercent = 340;
constexpr int kGraceHeadScalePercent = 65;
constexpr int kGraceHeadWidthPercent = 80;
// True when the stem is short enough for a grace note's (line spacing from the staff entry).
bool IsGraceSizedStem(const CStemRecord& stem, const CStaveParams& params);

// The whole localisation of one stem: 1 when it is accepted (heads found at the end its
// direction allows). CLocExc_BadRect for an empty stem rectangle.
int LocalizeNotes(CStemRecord& stem, CStaveParams& params, IStemLocalisationSteps& steps);

// The pieces, for the tests.
int FindNoteHeads(CStemRecord& stem, CStaveParams& params);
int GenerateNoteTries(CStemRecord& stem, const CStaveParams& params);

// The staff and ledger line rows beside a stem, for a window of columns left .. right and
// rows top .. bottom (all inclusive).
struct LineRows {
  int found = 0;  // ledger lines found outside the beam area
  int rows[kMaxLineRows] = {};
  int count = 0;
  int highest = -1;  // position of the highest listed row
  Rect box{};        // of the ledger lines found
  // Positions of the ledger lines found farthest above and below the staff (counted as in
  // found); kNoLedgerPosition when none was found on that side.
  int outermostAbove = kNoLedgerPosition;
  int outermostBelow = kNoLedgerPosition;
};
LineRows FindLineRows(const Rect& window, const int lines[5], const Rect& beamArea, const CStaveParams& params);
// Keeps only the local maxima of a profile of n rows (a plateau keeps its middle row).
void KeepProfilePeaks(int16_t* p, int n);

// Appends a try; CLocExc_NoEmptyNoteTry when the stem holds kMaxNoteTries.
void AddNoteTry(CStemRecord& stem, const Rect& box, int position, int side);
// Tests one try for a head; the try box is narrowed to the head's width. 1 when kept.
int AnalyseHead(CNoteRecord& head, bool left, int position, Rect& tryBox, const CStaveParams& params);
// Head widths from a column profile of n columns whose stem side is its end (left head) or
// its start (right head).
int EstimateFilledWidth(const int16_t* p, int n, bool leftHead, int meanWidth, int tryHeight);
int EstimateOpenWidth(const int16_t* p, int n, bool leftHead, int meanWidth);
// Keeps a consistent set of heads.
void ResolveHeadConflicts(CStemRecord& stem, const CStaveParams& params);

}  // namespace vuvoze
