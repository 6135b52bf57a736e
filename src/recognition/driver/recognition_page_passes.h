#pragma once
// The passes over the whole page after every staff has its stems: stems moved between the
// staves of a system, the stem post-passes, the mean note-head width, the recognition mask and
// the rechecks it allows, ties, slurs and hairpins; and the writing of every candidate list
// into the score. Each is a step of the table (recognition_steps.h); the passes keep no state
// of their own.

#include <cstdint>

#include "recognition/geometry/stave_params.h"

namespace vuvoze {

class CPageRecognizer;
class CStoreContext;
struct ScoreHeader;
struct RecognitionJob;

class CRecognitionPagePasses {
 public:
  // Staves that open or close a system link to no staff above or below.
  void MarkSystemEdges(CPageRecognizer& page);
  // Stems reaching into the gap above or below their staff are copied into that staff too;
  // then the beam lines at the ends of every stem.
  void JoinStavesStems(CPageRecognizer& page);
  // The beams of the page built from the stems of all its staves, every stem end told of its
  // beam; what the building cannot settle leaves the beams it made.
  void BuildBeams(CPageRecognizer& page);
  // The heads of every stem; stems without heads dropped, two-sided stems split, overlapping
  // stems of a staff and stems found on two neighbouring staves settled, stems at the minority
  // end of their beam rechecked, then the final check (stem_page_passes.cpp).
  void RunStemPostPasses(CPageRecognizer& page);
  // The mean of the staves' mean open-head widths; 0 when no head was found.
  int GetMeanHeadWidth(CPageRecognizer& page);
  // What was recognised erased in the mask (on a copy of the page, which the job reads until
  // the page is done), and the accidentals searched again on what remains
  // (recheck_page_passes.cpp).
  void MaskAndRecheck(CPageRecognizer& page, RecognitionJob& job);
  // Dots taken from rest flags, key signatures that are a chord's accidentals, and marks that
  // belong to other symbols or to a neighbouring stem, dropped (recheck_page_passes.cpp).
  void RunLateRecheck(CPageRecognizer& page, RecognitionJob& job);
  // Ties, slurs, hairpins and brackets sought on the untouched page (the mask would have
  // erased the heads and stems their ends touch); the job reads the erased page again
  // afterwards.
  void LocaliseLineSymbols(CPageRecognizer& page, RecognitionJob& job, WorkBufferTable& buffers);
  // Writes every candidate list of the page into row's page of the score, without laying out
  // what is written, in this order: the beams with their stems, clefs, key signatures, time
  // signatures, then the stems of every staff as chords, the page's chord columns laid out
  // once by the editor of the context (when it has one), the rests, the arpeggios in front of
  // their chords, the pedal marks and the dynamics, the line symbols (curves, ties between
  // notes made and slurs shaped by the context's editor, brackets).
  void EmitRecognitionResults(CPageRecognizer& page, CStoreContext& context, int row);
};

// Of two overlapping stems of a staff, the first overlap test that decides drops one; when
// none does, the first gives up the accidentals it shares with the second
// (stem_page_passes.cpp).
void SettleStemOverlaps(CPageRecognizer& page);

// The passes as steps of the table.
bool StepSystemEdges(CPageRecognizer& page);
bool StepStavesStems(CPageRecognizer& page);
bool StepBeams(CPageRecognizer& page);
bool StepNotes(CPageRecognizer& page);
bool StepHeadWidth(CPageRecognizer& page);
bool StepMaskAndRecheck(CPageRecognizer& page);
bool StepLateRecheck(CPageRecognizer& page);
bool StepLineSymbols(CPageRecognizer& page);
bool StepEmitSymbols(CPageRecognizer& page);

}  // namespace vuvoze
