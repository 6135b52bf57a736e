#pragma once
// Recognition of one black-and-white page into the score being built, and its set-up.
//
// RecognizePage, in order:
//   1. resolution units from the page's horizontal resolution (g_nRecogDpi, Unit, SixthInch)
//   2. text recognition of the page, when asked for
//   3. a new page appended to row 0's score-part, with its page format and image name
//   4. PageSetUp: run stores, staves and systems, barlines
//   5. the deskew request when the staff lines drift (the caller turns the page and retries)
//   6. systems, staves and barlines into the score; barline candidates to the page recognizer
//   7. symbol recognition, then the measures renumbered
//   8. text recognition ended, every page buffer released
// Everything later stages read about the page (its size, units, run stores, staff and
// barline tables) lives from PageSetUp to the end of RecognizePage.
//
// Exceptions a stage does not handle (the index errors, an allocation failure of the
// segmenter, exhausted memory) end here: the page fails like any other failed page, with its
// buffers released, text recognition ended, row 0 back on the new page and the store's undo
// switches and the MIDI keeping as they were when the page began.

#include <cstdint>

namespace vuvoze {

struct CScoreStore;
struct ScoreHeader;

// One page to recognise, filled by the caller (all fields 0 before).
struct RecognitionJob {
  char imagePath[256];        // full path of the image file, NUL-terminated
  int32_t imageNumber;        // page within the image file, from 1
  const uint8_t* pDibHeader;  // packed bilevel DIB: info header, two palette entries, rows
                              // bottom-up, a 0 bit black
  int32_t options;            // recognition option bits, passed on to the symbol recognition
  uint16_t paperSize;         // the caller's paper fields (not read here)
  uint16_t paperOrientation;
  double paperWidth;
  double paperHeight;
  int32_t paperExtra;
  int32_t textLanguage;        // 1 English, 2 French, 3 Dutch
  int32_t recognizeText;       // non-zero: recognise the page's text
  int32_t triplets;            // not read here
  int32_t rowAssemblyFlag;     // passed on to the row assembly of barlines
  int32_t deskewRetryAllowed;  // non-zero on the first attempt at a page
  int32_t deskewValue;         // out: the page's drift when it is given back for turning
  int32_t meanHeadWidth;       // out: written by the symbol recognition
};

// Result values of RecognizePage.
constexpr int kPageNotRecognized = 0;
constexpr int kPageRecognized = 1;

// Recognises one page into `header` (the store's current header; row 0 moves). 1 when the
// page was recognised and written; 0 on a refused page, a set-up failure, a cancel, a deskew
// request (deskewValue then non-zero) or a failure of a later stage. On 0 a page that was
// appended stays in the score: the caller removes it.
int RecognizePage(CScoreStore* store, ScoreHeader* header, RecognitionJob* job);

// Builds the run stores, the staff table and the barline tables of the page whose geometry is
// in g_pPageImageHeader; pixels points at the first stored (bottom) row. Non-zero when all
// were built.
int16_t PageSetUp(const uint8_t* pixels, ScoreHeader* header);

// Releases every page buffer that is held (run stores, staff and barline tables, detection
// work buffers).
void ReleasePageBuffers();

// The dpi of a resolution in true pixels per metre as recognition takes it (300 for 0).
int RecognitionDpi(int32_t pelsPerMeter);
// Sets g_nRecogDpi, g_nRecogUnit and g_nRecogSixthInch from a dpi.
void SetRecognitionUnits(int dpi);
// Sets the units from the header's horizontal resolution and g_pPageImageHeader from its
// size (a 0 bit black). The caller has checked the size against the 16-bit range.
void SetPageGeometry(int32_t width, int32_t height, int32_t xPelsPerMeter);

}  // namespace vuvoze
