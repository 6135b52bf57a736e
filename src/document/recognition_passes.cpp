/*
 * Takes a recognised score through its clean-up: one function fixes the order of the steps, and an
 * interface whose base bodies do nothing carries them out. The engine-backed class overrides these
 * bodies except PostProcessSlurs, so that step stays inert there. The steps hand each other
 * nothing but the score in the context, so each works on what the earlier ones left.
 */
#include "document/recognition_passes.h"

#include "editor/guitar_chord.h"
#include "editor/score_passes.h"
#include "editor/system_walk.h"
#include "scorecontext/score_context.h"
#include "store/record_tags.h"
#include "store/row_guards.h"
#include "store/staff_signatures.h"
#include "store/store_rows.h"
#include "structure/guitar_chord_lib.h"

namespace vuvoze {

bool IRecognitionPasses::SpellChordSymbols(CScoreContext&) { return false; }
void IRecognitionPasses::RunChordRepair(CScoreContext&) {}
void IRecognitionPasses::RunSignatureClear(CScoreContext&) {}
void IRecognitionPasses::RunSystemEdgeSlurs(CScoreContext&) {}
void IRecognitionPasses::RunSlurBeams(CScoreContext&) {}
void IRecognitionPasses::RunUnisonAccidentals(CScoreContext&) {}
bool IRecognitionPasses::JoinVoices(CScoreContext&, int, int) { return false; }
void IRecognitionPasses::PostProcessSlurs(CScoreContext&) {}

bool CScoreCleanUpPasses::SpellChordSymbols(CScoreContext& context) {
  CGuitarChordLib library;
  // LoadDefault is tried only when the new library starts empty; a result of zero or less ends
  // here with the score untouched.
  if (library.GetCount() == 0 && library.LoadDefault() <= 0) return false;
  return SpellChordSymbolsInKey(context, library);
}

bool SpellChordSymbolsInKey(CScoreContext& context, const CGuitarChordLib& library) {
  if (library.GetCount() == 0) return false;
  ScoreHeader* h = context.GetScore();
  // The staff walk below moves kEditRow, so keep must live until the return for the caller's
  // position to be put back.
  CRowPosition keep(&context, kEditRow, false);
  const int parts = GetPartCount(h);
  for (int part = 0; part < parts; ++part) {
    ForEachStaffOfPart(context, kEditRow, part, [&] {
      // The key in force on the staff so far decides between the sharp and the flat name of
      // a diagram's chord; before any key signature neither is preferred.
      uint8_t sign = 0;
      CSymbolCursor walk(&context, kEditRow, -1);
      for (int at = walk.Next(); at >= 0; at = walk.Next()) {
        const SymbolRecord* r = walk.GetRecord();
        if (r->m_dwTag == kTagKeySig) {
          // The latest signature wins: on a staff with chord, sharp key, chord, flat key, chord,
          // the chords get no preference, sharp, then flat. The next staff starts again from 0.
          sign = RecU8(r, kKeySignOffset);
        } else if (r->m_dwTag == kTagGuitarChord) {
          CGuchCursor chord(&context, kEditRow, at);
          chord.LabelFromLibrary(library, sign & kKeySignSharps, sign & kKeySignFlats);
        }
      }
    });
  }
  return true;
}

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

bool CleanUpRecognizedScore(CScoreContext& context, IRecognitionPasses& passes, int joinDistance, int headWidth) {
  passes.SpellChordSymbols(context);
  passes.RunChordRepair(context);
  passes.RunSignatureClear(context);
  // Records that the join was attempted, not that it changed anything: with joinDistance 12 and no
  // voices close enough, JoinVoices gives false but the function still returns true.
  const bool joined = joinDistance > 0;
  if (joined) passes.JoinVoices(context, joinDistance, headWidth);
  ScoreHeader* h = context.GetScore();
  // The system-edge slurs are ties across page turns too: they are looked for only where the
  // part has pages to turn.
  bool manyPages = false;
  {
    // Pages are counted on kWalkRow, so kEditRow stays put; the block closes before the next pass
    // runs, ending keep's hold on the row.
    CRowPosition keep(&context, kWalkRow, false);
    LeaveToHeader(h, kWalkRow);
    const int part = GetPartIndex(h, kEditRow);
    // A negative part index falls back to part 0, and a failed GoToPart leaves manyPages false.
    manyPages = GoToPart(h, kWalkRow, part < 0 ? 0 : part) && GetPageCount(h, kWalkRow) > 1;
  }
  if (manyPages) passes.RunSystemEdgeSlurs(context);
  passes.RunSlurBeams(context);
  passes.RunUnisonAccidentals(context);
  passes.PostProcessSlurs(context);
  return joined;
}

}  // namespace vuvoze
