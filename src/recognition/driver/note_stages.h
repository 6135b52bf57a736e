#pragma once
// The stem stages of the symbol recognition: what is learnt about each stem (its beam lines,
// its note heads, their accidentals and dots, its marks and flags), the tests that settle
// conflicts between stems, the final check, the stem's marking in the recognition mask and its
// output into the score as a chord.
//
// The program's stages (note_stages_provider.h) serve every page unless a test gives a page
// fakes of its own (CPageRecognizer::Stages). The defaults here find nothing: a stem gets no
// head (so the page passes drop it), no test decides, and nothing is written; a fake keeps
// them for what it does not script. Every operation works on the stem records it is given and
// keeps no state, so pages recognised at once in several threads share one provider.

#include <cstdint>

#include "platform/core/geometry.h"

namespace vuvoze {

class CStemRecord;
class CStaveParams;
class CRecogMask;
struct ScoreHeader;
struct ChordBeamLink;

// Verdicts of the overlap tests of two stems q and r.
constexpr int kOverlapUndecided = 0;
constexpr int kOverlapDropFirst = 1;   // q goes
constexpr int kOverlapDropSecond = 2;  // r goes

class INoteStages {
 public:
  virtual ~INoteStages() = default;
  // The beam lines at both ends of the stem and its straight segments. Inert: nothing.
  virtual void AnalyseEnds(CStemRecord& stem, CStaveParams& params);
  // The note heads along the stem (the head table rebuilt); the staff's head widths learn from
  // them. Inert: no head.
  virtual void LocalizeNotes(CStemRecord& stem, CStaveParams& params);
  // Whether the stem carries heads on both of its ends and is to be split; SplitStem moves its
  // lower part into `lower`. Inert: never.
  virtual bool NeedsSplit(CStemRecord& stem, const CStaveParams& params);
  virtual void SplitStem(CStemRecord& stem, CStemRecord& lower, const CStaveParams& params);
  // Tenuto marks of q read again against r's ledger lines.
  virtual void ReexamineTenuto(CStemRecord& q, const Rect& ledgerBox, const CStaveParams& params);
  // The three overlap tests of two stems whose bounds meet, asked in this order; a verdict
  // (kOverlap...). Inert: undecided.
  virtual int CutByAccidentals(CStemRecord& q, CStemRecord& r, const CStaveParams& params);
  virtual int FlagOverlap(CStemRecord& q, CStemRecord& r, const CStaveParams& params);
  virtual int ResolveStemOverlap(CStemRecord& q, CStemRecord& r, const CStaveParams& params);
  // q drops each of its head accidentals whose box overlaps one of r's (params: q's staff).
  virtual void DropSharedAccidentals(CStemRecord& q, const CStemRecord& r, const CStaveParams& params);
  // dst takes over src's head positions (direction 0: src lies below, 1: above).
  virtual void TakePositionsFrom(CStemRecord& dst, const CStemRecord& src, int direction, const CStaveParams& params);
  // The accidental search around the stem's heads; the number of accidentals found.
  virtual int SearchAccidentals(CStemRecord& stem, const CStaveParams& params, int pass);
  // The augmentation dots that meet rect are reduced to what the part outside it can hold.
  virtual void TrimDotsByRect(CStemRecord& stem, const Rect& rect);
  // The accidentals of the stem's heads that meet rect are dropped (rect holds another sign).
  virtual void DropAccidentalsIn(CStemRecord& stem, const Rect& rect);
  // Whether the stem's heads or marks explain the rectangle (a key signature taken for them).
  virtual bool ClaimsRect(CStemRecord& stem, const Rect& rect, const CStaveParams& params);
  // The final check; false when the stem is to be dropped. Inert: true.
  virtual bool FinalCheck(CStemRecord& stem, const CStaveParams& params);
  // Paints the stem with its heads and marks into the mask (pass 0 or 1).
  virtual void MarkInMask(CStemRecord& stem, CRecogMask& mask, int pass, const CStaveParams& params);
  // Writes the stem as a chord on row's current staff, by itself (not as a member of a beam);
  // staffShift is the stem's staff minus the staff written to (0 for its own). Sets `emitted`.
  // 1 when written.
  virtual int EmitChord(CStemRecord& stem, ScoreHeader* header, int row, const CStaveParams& params, int staffShift);
  // The same for a stem of a beam of the page's beam list.
  virtual int EmitBeamedChord(CStemRecord& stem, ScoreHeader* header, int row, const CStaveParams& params,
                              int staffShift, const ChordBeamLink& link);
};

}  // namespace vuvoze
