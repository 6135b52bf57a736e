#pragma once
// What a newly recognised score goes through before the user sees it: chord symbols spelt in
// their key, the whole-score repair passes after recognition, voices offset by less than a
// fraction of a note head joined, and the slurs set on their notes. Those passes belong to
// the modules that edit whole scores; they install them here. Until then each step does
// nothing and the score stays as recognition wrote it.

#include "platform/core/service_slot.h"

namespace vuvoze {

class CEMFDoc;
class CScoreContext;

class IRecognitionPasses {
 public:
  virtual ~IRecognitionPasses() = default;
  // Matches every guitar-chord symbol to the key before it; false when there is no chord
  // library. Inert: false.
  virtual bool SpellChordSymbols(CScoreContext& context);
  // The passes over the whole score from the context's row 0, in the order they run.
  // Inert: nothing.
  virtual void RunChordRepair(CScoreContext& context);
  virtual void RunSignatureClear(CScoreContext& context);
  virtual void RunSystemEdgeSlurs(CScoreContext& context);
  virtual void RunSlurBeams(CScoreContext& context);
  virtual void RunUnisonAccidentals(CScoreContext& context);
  // Joins voices whose notes lie at most `distance` pixels apart, without asking. Inert: false.
  virtual bool JoinVoices(CEMFDoc& doc, int distance);
  // Sets the slurs of the score on the notes they join. Inert: nothing.
  virtual void PostProcessSlurs(CScoreContext& context);
};

extern ServiceSlot<IRecognitionPasses> g_RecognitionPasses;

}  // namespace vuvoze
