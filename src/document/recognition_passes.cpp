#include "document/recognition_passes.h"

#include "document/score_context.h"
#include "editor/score_passes.h"
#include "store/store_rows.h"

namespace vuvoze {

bool IRecognitionPasses::SpellChordSymbols(CScoreContext&) { return false; }
void IRecognitionPasses::RunChordRepair(CScoreContext&) {}
void IRecognitionPasses::RunSignatureClear(CScoreContext&) {}
void IRecognitionPasses::RunSystemEdgeSlurs(CScoreContext&) {}
void IRecognitionPasses::RunSlurBeams(CScoreContext&) {}
void IRecognitionPasses::RunUnisonAccidentals(CScoreContext&) {}
bool IRecognitionPasses::JoinVoices(CScoreContext&, int, int) { return false; }
void IRecognitionPasses::PostProcessSlurs(CScoreContext&) {}

namespace {
IRecognitionPasses g_NoRecognitionPasses;
}  // namespace

ServiceSlot<IRecognitionPasses> g_RecognitionPasses("IRecognitionPasses", &g_NoRecognitionPasses);

void CScoreCleanUpPasses::RunChordRepair(CScoreContext& context) { CChordRepairPass(&context, kEditRow).Run(); }
void CScoreCleanUpPasses::RunSignatureClear(CScoreContext& context) { CSignatureClearPass(&context, kEditRow).Run(); }
void CScoreCleanUpPasses::RunSystemEdgeSlurs(CScoreContext& context) { CSystemEdgeSlurPass(&context, kEditRow).Run(); }
void CScoreCleanUpPasses::RunSlurBeams(CScoreContext& context) { CSlurBeamPass(&context, kEditRow).Run(); }
void CScoreCleanUpPasses::RunUnisonAccidentals(CScoreContext& context) {
  CUnisonAccidentalPass(&context, kEditRow).Run();
}
bool CScoreCleanUpPasses::JoinVoices(CScoreContext& context, int distance, int headWidth) {
  return JoinOffsetVoices(context, distance, kJoinByOverlap, headWidth, distance) > 0;
}

bool CleanUpRecognizedScore(CScoreContext& context, int joinDistance, int headWidth) {
  IRecognitionPasses& passes = g_RecognitionPasses.Get();
  passes.SpellChordSymbols(context);
  passes.RunChordRepair(context);
  passes.RunSignatureClear(context);
  const bool joined = joinDistance > 0;
  if (joined) passes.JoinVoices(context, joinDistance, headWidth);
  ScoreHeader* h = context.GetScore();
  // The system-edge slurs are ties across page turns too: they are looked for only where the
  // part has pages to turn.
  bool manyPages = false;
  {
    CRowPosition keep(&context, kWalkRow, false);
    LeaveToHeader(h, kWalkRow);
    const int part = GetPartIndex(h, kEditRow);
    manyPages = GoToPart(h, kWalkRow, part < 0 ? 0 : part) && GetPageCount(h, kWalkRow) > 1;
  }
  if (manyPages) passes.RunSystemEdgeSlurs(context);
  passes.RunSlurBeams(context);
  passes.RunUnisonAccidentals(context);
  passes.PostProcessSlurs(context);
  return joined;
}

}  // namespace vuvoze
