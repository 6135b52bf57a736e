#pragma once
// The stem stages of page recognition: what every page uses unless a test gives it fakes. It finds the heads along each
// stem, settles the conflicts between stems, writes each stem as a chord and erases it from the page. It keeps no state
// of its own: the staff's running sizes live in the stave parameters it is given.

#include "recognition/driver/note_localisation.h"
#include "recognition/driver/note_stages.h"

namespace vuvoze {

class CNoteStages final : public INoteStages, private IStemLocalisationSteps {
 public:
  void LocalizeNotes(CStemRecord& stem, CStaveParams& params) override;
  bool NeedsSplit(CStemRecord& stem, const CStaveParams& params) override;
  void SplitStem(CStemRecord& stem, CStemRecord& lower, const CStaveParams& params) override;
  int CutByAccidentals(CStemRecord& q, CStemRecord& r, const CStaveParams& params) override;
  int FlagOverlap(CStemRecord& q, CStemRecord& r, const CStaveParams& params) override;
  int ResolveStemOverlap(CStemRecord& q, CStemRecord& r, const CStaveParams& params) override;
  // params are those of src's staff.
  void TakePositionsFrom(CStemRecord& dst, const CStemRecord& src, int direction, const CStaveParams& params) override;
  int SearchAccidentals(CStemRecord& stem, const CStaveParams& params, int pass) override;
  void AnalyseEnds(CStemRecord& stem, CStaveParams& params) override;
  void ReexamineTenuto(CStemRecord& q, const Rect& ledgerBox, const CStaveParams& params) override;
  void DropSharedAccidentals(CStemRecord& q, const CStemRecord& r, const CStaveParams& params) override;
  void TrimDotsByRect(CStemRecord& stem, const Rect& rect) override;
  void DropAccidentalsIn(CStemRecord& stem, const Rect& rect) override;
  bool ClaimsRect(CStemRecord& stem, const Rect& rect, const CStaveParams& params) override;
  bool FinalCheck(CStemRecord& stem, const CStaveParams& params) override;
  void MarkInMask(CStemRecord& stem, CRecogMask& mask, int pass, const CStaveParams& params) override;
  int EmitChord(CStemRecord& stem, ScoreHeader* header, int row, const CStaveParams& params, int staffShift) override;
  int EmitBeamedChord(CStemRecord& stem, ScoreHeader* header, int row, const CStaveParams& params, int staffShift,
                      const ChordBeamLink& link) override;

 private:
  // What the localisation of one stem asks of the other stages.
  void FindAccidentals(CStemRecord& stem, const CStaveParams& params) override;
  void CountEndBeams(CStemRecord& stem, int end, const CStaveParams& params) override;
  void FindAugmentationDots(CStemRecord& stem, const CStaveParams& params) override;
  int FindFlags(const CStemRecord& stem, bool upperEnd, Rect* flagBox, const CStaveParams& params) override;
};

}  // namespace vuvoze
