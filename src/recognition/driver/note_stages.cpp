/*
 * Neutral bodies for the stem stages, so a class derived from INoteStages overrides just the
 * operations it cares about. The parameters are unnamed because no body reads or changes them, and
 * a stage with a result returns a constant.
 */
#include "recognition/driver/note_stages.h"

namespace vuvoze {

void INoteStages::AnalyseEnds(CStemRecord&, CStaveParams&) {}
void INoteStages::LocalizeNotes(CStemRecord&, CStaveParams&) {}
bool INoteStages::NeedsSplit(CStemRecord&, const CStaveParams&) { return false; }
void INoteStages::SplitStem(CStemRecord&, CStemRecord&, const CStaveParams&) {}
void INoteStages::ReexamineTenuto(CStemRecord&, const Rect&, const CStaveParams&) {}
// The overlap tests answer 0 here because either other code is a decision: 1 would have the caller
// drop q, and 2 would drop r, without the stems having been compared.
int INoteStages::CutByAccidentals(CStemRecord&, CStemRecord&, const CStaveParams&) { return kOverlapUndecided; }
int INoteStages::FlagOverlap(CStemRecord&, CStemRecord&, const CStaveParams&) { return kOverlapUndecided; }
int INoteStages::ResolveStemOverlap(CStemRecord&, CStemRecord&, const CStaveParams&) { return kOverlapUndecided; }
void INoteStages::DropSharedAccidentals(CStemRecord&, const CStemRecord&, const CStaveParams&) {}
void INoteStages::TakePositionsFrom(CStemRecord&, const CStemRecord&, int, const CStaveParams&) {}
int INoteStages::SearchAccidentals(CStemRecord&, const CStaveParams&, int) { return 0; }
void INoteStages::TrimDotsByRect(CStemRecord&, const Rect&) {}
void INoteStages::DropAccidentalsIn(CStemRecord&, const Rect&) {}
bool INoteStages::ClaimsRect(CStemRecord&, const Rect&, const CStaveParams&) { return false; }
// True means keep, so this yes/no stage differs from the ones returning false: false here would
// have each stem dropped.
bool INoteStages::FinalCheck(CStemRecord&, const CStaveParams&) { return true; }
void INoteStages::MarkInMask(CStemRecord&, CRecogMask&, int, const CStaveParams&) {}
int INoteStages::EmitChord(CStemRecord&, ScoreHeader*, int, const CStaveParams&, int) { return 0; }
int INoteStages::EmitBeamedChord(CStemRecord&, ScoreHeader*, int, const CStaveParams&, int, const ChordBeamLink&) {
  return 0;
}

}  // namespace vuvoze
