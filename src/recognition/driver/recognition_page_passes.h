#pragma once
// The page passes of the program: the passes over the whole page after every staff has its
// stems, and the writing of what the page's lists hold into the score.

#include "recognition/driver/page_passes.h"

namespace vuvoze {

class CRecognitionPagePasses : public IRecognitionPagePasses {
 public:
  // Staves that open or close a system link to no staff above or below.
  void MarkSystemEdges(CPageRecognizer& page, ScoreHeader* header, int row) override;
  // Stems reaching into the gap above or below their staff are copied into that staff too;
  // then the beam lines at the ends of every stem.
  void JoinStavesStems(CPageRecognizer& page) override;
  // The heads of every stem; stems without heads dropped, two-sided stems split, overlapping
  // stems of a staff and stems found on two neighbouring staves settled, then the final check
  // (stem_page_passes.cpp).
  void RunStemPostPasses(CPageRecognizer& page) override;
  // The mean of the staves' mean open-head widths.
  int GetMeanHeadWidth(CPageRecognizer& page) override;
  // What was recognised erased in the mask (on a copy of the page, which the job reads until
  // the page is done), and the accidentals searched again on what remains
  // (recheck_page_passes.cpp).
  void MaskAndRecheck(CPageRecognizer& page, RecognitionJob& job) override;
  // Dots taken from rest flags, key signatures that are a chord's accidentals, and marks that
  // belong to other symbols or to a neighbouring stem, dropped (recheck_page_passes.cpp).
  void RunLateRecheck(CPageRecognizer& page, RecognitionJob& job) override;
  // Ties, slurs, hairpins and brackets sought on the untouched page (the mask would have
  // erased the heads and stems their ends touch); the job reads the erased page again
  // afterwards.
  void LocaliseLineSymbols(CPageRecognizer& page, RecognitionJob& job, WorkBufferTable& buffers) override;
  // In this order: clefs, key signatures, time signatures, then the stems of every staff as
  // chords, the page's chord columns laid out again, the rests, the arpeggios in front of
  // their chords, the line symbols (curves, ties between notes, brackets), then the pedal
  // marks and the dynamics.
  void EmitRecognitionResults(CPageRecognizer& page, ScoreHeader* header, int row) override;
};

// Of two overlapping stems of a staff, the first overlap test that decides drops one; when
// none does, the first gives up the accidentals it shares with the second
// (stem_page_passes.cpp).
void SettleStemOverlaps(CPageRecognizer& page);

// Installs the program's page passes for the life of the object and puts back what was there.
class ScopedRecognitionPagePasses {
 public:
  ScopedRecognitionPagePasses() : m_pPrevious(SetRecognitionPagePasses(&m_Passes)) {}
  ~ScopedRecognitionPagePasses() { SetRecognitionPagePasses(m_pPrevious); }
  ScopedRecognitionPagePasses(const ScopedRecognitionPagePasses&) = delete;
  ScopedRecognitionPagePasses& operator=(const ScopedRecognitionPagePasses&) = delete;

 private:
  CRecognitionPagePasses m_Passes;
  IRecognitionPagePasses* m_pPrevious;
};

}  // namespace vuvoze
