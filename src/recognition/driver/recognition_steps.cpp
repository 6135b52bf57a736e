/*
 * Holds the ordered table of steps that turns a page picture into score symbols, and the loop that
 * runs one phase of it. The page steps build up candidate lists on the page object, and the score
 * steps then write from that object, so the page phase has to succeed on the same object before
 * the score phase is run. Steps share nothing but the page object they are handed, and each
 * reports by its result whether the run may go on. The order of the table is the order of
 * execution, with the split between phases checked at compile time.
 */
#include "recognition/driver/recognition_steps.h"

#include <cstring>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/page_text.h"
#include "recognition/driver/recognition_page_passes.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/driver/recognize_signs.h"
#include "recognition/geometry/page_setup.h"

namespace vuvoze {

namespace {

constexpr StepPhase kPage = StepPhase::kPage;
constexpr StepPhase kScore = StepPhase::kScore;

// The recognition of a page, in the order its steps run.
constexpr RecognitionStep kSteps[] = {
    // From the page's picture to its candidate lists, on the page object alone.
    {"size", kPage, "the page's size checked against the 16-bit positions of the run form", StepCheckSize},
    {"text", kPage, "the words of the page, when asked for; their areas kept from the symbol search", StepText},
    {"weight", kPage, "light print (lines a pixel thick) recognised from a copy whose strokes are a pixel thicker",
     StepPrintWeight},
    {"set-up", kPage, "units, run forms, staves and systems, barlines, repeat dots, brackets and braces", StepSetUp},
    {"staves", kPage, "a page without staff fails; a page whose staves drift or that shows none asks to be turned",
     StepCheckStaves},
    {"layout", kPage, "systems and staves as the score will hold them, the barlines merged into signs", StepPlanLayout},
    {"barline candidates", kPage, "every barline and the space-barlines near it into the candidate lists",
     StepBarlineCandidates},
    {"signs memory", kPage, "the measure slots and work buffers of the symbol recognition", StepSignsMemory},
    {"start signs", kPage, "the clef, key and time signature at every staff's start", StepStartSymbols},
    {"measure starts", kPage, "what stands at each measure's start; clef and key changes after the bars",
     StepMeasureStarts},
    {"time changes", kPage, "time signatures after the bars of every system", StepTimeChanges},
    {"chord diagrams", kPage, "the chord diagrams above each system", StepChordDiagrams},
    {"segmentation", kPage, "the page cut into blobs: rests, arpeggios, stemless heads, dynamics, pedal marks",
     StepSegmentation},
    {"stems", kPage, "the measures of every staff analysed and their stems built", StepStaffStems},
    {"system edges", kPage, "staves that open or close a system link to no staff beyond it", StepSystemEdges},
    {"stems across staves", kPage, "stems reaching into a gap shared with the staff there; their beam lines",
     StepStavesStems},
    {"beams", kPage, "the beams built from the segments at the stems' ends", StepBeams},
    {"notes", kPage, "the heads of every stem; stems split, settled between staves and checked", StepNotes},
    {"head width", kPage, "the page's mean note-head width, for the job", StepHeadWidth},
    {"mask", kPage, "what was found erased from a copy of the page; accidentals sought again", StepMaskAndRecheck},
    {"late recheck", kPage, "lone heads made stems; dots, keys and marks taken by other symbols dropped",
     StepLateRecheck},
    {"line symbols", kPage, "ties, slurs, hairpins, tuplet brackets and endings on the untouched page",
     StepLineSymbols},
    // Into the score, one page at a time in page order.
    {"page", kScore, "a new page of the part, with its format and image name", StepAppendPage},
    {"systems", kScore, "the page's systems, staves and barlines written", StepWriteLayout},
    {"symbols", kScore, "every candidate list written as the score's symbols", StepEmitSymbols},
    {"measure numbers", kScore, "the part's measures numbered again", StepRenumberMeasures},
    {"text placement", kScore, "the page's words written as lyrics, tempo words, repeat marks and texts",
     StepPlaceText},
};

// Every page step comes before the first score step.
constexpr bool PhasesInOrder() {
  // Set at the first score step and not cleared again, so a later page step is caught however far
  // on it stands: page, score, page gives false at the third entry, while page, page, score
  // passes.
  bool score = false;
  for (const RecognitionStep& s : kSteps) {
    if (s.phase == kScore) score = true;
    if (s.phase == kPage && score) return false;
  }
  return true;
}
static_assert(PhasesInOrder(), "a page step after a score step");

}  // namespace

// The span views a table of static storage, so it stays valid for the whole run of the program and
// callers need not copy it.
std::span<const RecognitionStep> RecognitionSteps() { return kSteps; }

// Walks the list the page itself supplies and skips the steps of the other phase, so a full
// recognition takes one call for each phase. A phase with no steps in the list counts as success.
bool RunRecognitionSteps(CPageRecognizer& page, StepPhase phase) {
  for (const RecognitionStep& step : page.Steps()) {
    if (step.phase != phase) continue;
    // Cancelling is looked at before each page step, so a step already running finishes first, and
    // a cancel during the last one does not change the result. The score phase does not look at
    // it: a cancel there would leave a page partly written.
    if (phase == kPage && page.m_Page.m_Progress.Cancelled()) {
      page.Job().failure = kPageFailureOther;
      return false;
    }
    // The first failing step ends the phase, as later ones build on its results. The job's failure
    // code is not touched here, so a reason has to be set by the step itself.
    if (!step.run(page)) return false;
  }
  return true;
}

}  // namespace vuvoze
