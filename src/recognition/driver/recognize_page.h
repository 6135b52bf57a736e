#pragma once
// Recognition of one black-and-white page into the score being built, in two phases
// (recognition_steps.h lists their steps):
//
//   RecognizePageImage   the page phase: from the job's picture to the page object's geometry,
//                        planned layout and candidate lists. Touches nothing but the page
//                        object and the job: pages run it on threads of their own. Its
//                        messages wait in the page (m_Page.m_Messages).
//   WriteRecognizedPage  the score phase: the page appended to row 0's part and everything
//                        found written into it; one page at a time, in page order.
//   RecognizePage        both on the calling thread, the page phase's messages shown between.
//
// A page that fails leaves the score as it was: in its page phase nothing is written; in its
// score phase the page appended is taken out again, with the store's undo switches and the
// MIDI keeping as they were when the page began. Exceptions a step does not handle (the index
// errors, an allocation failure of the segmenter, exhausted memory) end the phase: the page
// fails like any other failed page, with a message saying why.

#include <cstdint>

#include "images/engine_image.h"
#include "recognition/geometry/page_setup.h"

namespace vuvoze {

struct CScoreStore;
struct ScoreHeader;
struct BitmapInfoHeader;
class CPageRecognizer;
class CStoreContext;

// Result values of RecognizePage and its phases.
constexpr int kPageNotRecognized = 0;
constexpr int kPageRecognized = 1;

// A turn smaller than this (degrees) is no reason to turn a page that shows no staff.
constexpr double kMinDeskewDegrees = 0.1;

// Whether a page of this header fits the 16-bit positions of the run form.
bool PageFitsRunForm(const BitmapInfoHeader& bih);

// The page's geometry without the score: sets its units and size from the job's DIB and runs
// the page set-up into `page.m_Page`. Non-zero when the set-up ran through; 0 for a page that
// does not fit the run form (no message), or when the set-up failed (its message in the page).
int AnalysePage(CPageRecognizer& page, const RecognitionJob& job, int pageNumber);

// The skew of an inked page in degrees (what turning it by that many degrees counterclockwise,
// as images' Rotate does, straightens), measured on the job's DIB; 0 when it cannot be
// measured.
double MeasurePageSkew(const RecognitionJob& job);
// The job's page as an engine image (a copy, set bits black); null when the job has no page or
// it does not fit the run form.
ImagePtr JobPageImage(const RecognitionJob& job);
// Whether the page of the job's DIB holds a black pixel.
bool PageHasInk(const RecognitionJob& job);

// The page phase: every page step of the page's table on the job's picture. kPageRecognized
// when all ran; else kPageNotRecognized with job.failure set, or with a turn asked
// (job.deskewValue non-zero, job.deskewAngle the turn), its buffers released. The page's
// messages and findings stay in the page object for the score phase.
int RecognizePageImage(CPageRecognizer& page, RecognitionJob& job);

// The page phase with the one turn a page may take: a page that asks to be turned, and whose
// job carries the picture to turn (RecognitionJob::source), is turned by the angle it asked
// for and recognised again without a further turn. As RecognizePageImage; job.deskewValue
// stays non-zero only when the page could not be turned.
int RecognizePageImageTurning(CPageRecognizer& page, RecognitionJob& job);

// The score phase of a page whose page phase ran through: a new page appended to row 0's
// part (row 0 moves onto it) with its format and image name, and every score step of the
// table. kPageRecognized; kPageNotRecognized when the store failed (a message says why when it
// is not a plain refusal), the page appended taken out again. `context` is the score's context
// (null: the chords are not laid out again). The page's messages are shown, and the page object
// emptied, either way.
int WriteRecognizedPage(CPageRecognizer& page, CScoreStore* store, ScoreHeader* header, CStoreContext* context);

// Both phases of one page on this thread into `header` (the store's current header; row 0
// moves), the page phase's messages shown before the score is touched. 1 when the page was
// recognised and written; 0 on a refused page, a set-up failure, a cancel, a deskew request
// (deskewValue then non-zero, deskewAngle the turn), a page without staff (failure says why)
// or a failure of a later stage; the score is then as it was.
int RecognizePage(CScoreStore* store, ScoreHeader* header, RecognitionJob* job, CStoreContext* context = nullptr);

// The steps of recognize_page.cpp, in the order the table runs them.
bool StepCheckSize(CPageRecognizer& page);
bool StepPrintWeight(CPageRecognizer& page);
bool StepSetUp(CPageRecognizer& page);
bool StepCheckStaves(CPageRecognizer& page);
bool StepPlanLayout(CPageRecognizer& page);
bool StepBarlineCandidates(CPageRecognizer& page);
bool StepAppendPage(CPageRecognizer& page);
bool StepWriteLayout(CPageRecognizer& page);
bool StepRenumberMeasures(CPageRecognizer& page);

}  // namespace vuvoze
