#pragma once
// Recognition of one black-and-white page into the score being built.
//
// RecognizePage, in order:
//   1. the page's size checked against the 16-bit range of the run form
//   2. text recognition of the page, when asked for
//   3. a new page appended to row 0's score-part, with its page format and image name
//   4. AnalysePage: units, run stores, staves and systems, barlines (page_setup.h)
//   5. a page given back for turning: its staff lines drift, or an inked page shows no staff
//      and its measured skew says it is turned (the caller turns it and tries once more)
//   6. systems, staves and barlines into the score; barline candidates to the page's lists
//   7. symbol recognition (sign_recognizer.h), then the measures renumbered
//   8. text recognition ended, every page buffer released
//
// Steps 1 and 4 touch nothing but the page's own object: pages may be analysed in several
// threads at once. Everything that writes into the score runs on one thread at a time.
//
// Exceptions a stage does not handle (the index errors, an allocation failure of the
// segmenter, exhausted memory) end here: the page fails like any other failed page, with its
// buffers released, text recognition ended, row 0 back on the new page, the page's layout
// taken out again, and the store's undo switches and the MIDI keeping as they were when the
// page began.

#include <cstdint>

#include "recognition/geometry/page_setup.h"

namespace vuvoze {

struct CScoreStore;
struct ScoreHeader;
struct BitmapInfoHeader;
class CPageRecognizer;

// Result values of RecognizePage.
constexpr int kPageNotRecognized = 0;
constexpr int kPageRecognized = 1;

// A turn smaller than this (degrees) is no reason to turn a page that shows no staff.
constexpr double kMinDeskewDegrees = 0.1;

// Whether a page of this header fits the 16-bit positions of the run form.
bool PageFitsRunForm(const BitmapInfoHeader& bih);

// The page's geometry without the score: sets its units and size from the job's DIB and runs
// the page set-up into `page.m_Page`. Non-zero when the set-up ran through; 0 for a page that
// does not fit the run form (no message), or when the set-up failed. Touches no process-wide
// state apart from the messages of a failed set-up.
int AnalysePage(CPageRecognizer& page, const RecognitionJob& job, int pageNumber);

// The skew of an inked page in degrees (what turning it by that many degrees counterclockwise,
// as images' Rotate does, straightens), measured on the job's DIB; 0 when it cannot be
// measured.
double MeasurePageSkew(const RecognitionJob& job);
// Whether the page of the job's DIB holds a black pixel.
bool PageHasInk(const RecognitionJob& job);

// Recognises one page into `header` (the store's current header; row 0 moves). 1 when the
// page was recognised and written; 0 on a refused page, a set-up failure, a cancel, a deskew
// request (deskewValue then non-zero, deskewAngle the turn), a page without staff (failure
// says why) or a failure of a later stage. On 0 a page that was appended stays in the score:
// the caller removes it.
int RecognizePage(CScoreStore* store, ScoreHeader* header, RecognitionJob* job);

}  // namespace vuvoze
