#pragma once
// The passes over a whole page after every staff has its stems: stems moved between the staves
// of a system, the fixed stem post-passes, the mean note-head width, the recognition mask and
// the rechecks it allows, ties, slurs and hairpins, and the writing of every candidate list
// into the score with the recognised text placed beside it.
//
// They come with the notes, stems, beams and line symbols of the recognition; until then the
// default does nothing, writes nothing and measures no head.

#include <cstdint>

#include "recognition/geometry/stave_params.h"

namespace vuvoze {

class CPageRecognizer;
struct ScoreHeader;
struct RecognitionJob;

class IRecognitionPagePasses {
 public:
  virtual ~IRecognitionPagePasses() = default;
  virtual void MarkSystemEdges(CPageRecognizer&, ScoreHeader*, int /*row*/) {}
  virtual void JoinStavesStems(CPageRecognizer&) {}
  virtual void RunStemPostPasses(CPageRecognizer&) {}
  // The page's mean note-head width in pixels; 0 when no head was found.
  virtual int GetMeanHeadWidth(CPageRecognizer&) { return 0; }
  virtual void MaskAndRecheck(CPageRecognizer&, RecognitionJob&) {}
  virtual void RunLateRecheck(CPageRecognizer&, RecognitionJob&) {}
  virtual void LocaliseLineSymbols(CPageRecognizer&, RecognitionJob&, WorkBufferTable&) {}
  // Writes every candidate list of the page into row's page of the score.
  virtual void EmitRecognitionResults(CPageRecognizer&, ScoreHeader*, int /*row*/) {}
  virtual void PlaceRecognizedText(CPageRecognizer&, ScoreHeader*, int /*row*/) {}
};

IRecognitionPagePasses& RecognitionPagePasses();
// Installs the passes (nullptr: the default); the ones installed before.
IRecognitionPagePasses* SetRecognitionPagePasses(IRecognitionPagePasses* passes);

}  // namespace vuvoze
