#pragma once
// What a newly recognised score goes through before the user sees it: chord symbols spelt in
// their key, the whole-score repair passes after recognition, voices offset by less than a
// fraction of a note head joined, and the slurs set on their notes.
//
// The repair passes and the join belong to the score editor engine (editor/score_passes.h);
// CScoreCleanUpPasses runs them, with the chord spelling. The slur post-processing is left to
// the module that will provide it: until then that step does nothing. A score document and the
// recognize tool hand the passes to CleanUpRecognizedScore; tests hand it passes of their own.

namespace vuvoze {

class CGuitarChordLib;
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
  // Joins, without asking, the voices whose neighbouring one-stem chords lie at most
  // `distance` apart, their heads `headWidth` wide (page units). True when any were joined.
  // Inert: false.
  virtual bool JoinVoices(CScoreContext& context, int distance, int headWidth);
  // Sets the slurs of the score on the notes they join. Inert: nothing.
  virtual void PostProcessSlurs(CScoreContext& context);
};

// The repair passes and the join of the score editor engine.
class CScoreCleanUpPasses : public IRecognitionPasses {
 public:
  // With the user's chord library, else the built-in one.
  bool SpellChordSymbols(CScoreContext& context) override;
  void RunChordRepair(CScoreContext& context) override;
  void RunSignatureClear(CScoreContext& context) override;
  void RunSystemEdgeSlurs(CScoreContext& context) override;
  void RunSlurBeams(CScoreContext& context) override;
  void RunUnisonAccidentals(CScoreContext& context) override;
  bool JoinVoices(CScoreContext& context, int distance, int headWidth) override;
};

// Gives every guitar-chord symbol of the score the name of the first library chord of its
// diagram, the sharp or the flat name as the last key signature before it on its staff has
// sharps or flats. Row 0 is put back. False for an empty library.
bool SpellChordSymbolsInKey(CScoreContext& context, const CGuitarChordLib& library);

// Runs the passes over a recognised score in their order: chord spelling, chord repair,
// signature clearing, the join of offset voices (only with joinDistance > 0), the system-edge
// slurs (only when row 0's score-part has more than one page), slurs over beams, unison
// accidentals, the slurs' notes. True when the join ran.
bool CleanUpRecognizedScore(CScoreContext& context, IRecognitionPasses& passes, int joinDistance, int headWidth);

}  // namespace vuvoze
