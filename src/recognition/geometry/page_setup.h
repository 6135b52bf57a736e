#pragma once
// The page set-up of recognition: a bilevel page handed over in a job becomes, in the page
// being recognised (recog_page.h), its run-length form, its staff table with the systems and
// its barline tables. Nothing here touches the score: the recognition driver writes what was
// found (recognition/driver/recognize_page.h).
//
// PageSetUp, in order:
//   1. the row and column run stores            run_store.h
//   2. the staff table and the barline tables   zero-filled blocks of the page
//   3. staff and system detection               staff_detect.h
//   4. barline detection                        barline_pass.h

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "images/engine_image.h"

namespace vuvoze {

class CRecogPage;
namespace textocr {
class Dictionary;
}

// One page to recognise, filled by the caller (all fields 0 before).
struct RecognitionJob {
  char imagePath[256];        // full path of the image file, NUL-terminated
  int32_t imageNumber;        // page within the image file, from 1
  const uint8_t* pDibHeader;  // packed bilevel DIB: info header, two palette entries, rows
                              // bottom-up, a 0 bit black
  int32_t options;            // recognition option bits, passed on to the symbol recognition
  uint16_t paperSize;         // paper size code (1 to 4) of the document's page set-up
  uint16_t paperOrientation;  // 1 upright, 2 wider than high
  double paperWidth;          // inches
  double paperHeight;
  int32_t voiceLimit;          // the options' rerun mark: 4 once the score document has run
                               // a recognition again (every run keeps every voice)
  int32_t textLanguage;        // 1 English, 2 French, 3 Dutch
  int32_t recognizeText;       // non-zero: recognise the page's text
  int32_t triplets;            // not read by recognition
  int32_t fretboardStrings = 0;  // the strings of the chord diagrams sought (0: none sought)
  bool heavyBeams = false;       // "Heavy beams": the first beam-thickness estimate is raised
  int32_t rowAssemblyFlag;     // passed on to the row assembly of barlines
  int32_t deskewRetryAllowed;  // non-zero on the first attempt at a page
  int32_t deskewValue;         // out: non-zero when the page is given back for turning: the
                               // drift of its staff lines, or one that stands for deskewAngle
  int32_t meanHeadWidth;       // out: written by the symbol recognition
  double deskewAngle;          // out with deskewValue: the turn (degrees, counterclockwise as
                               // displayed) that straightens the page
  int32_t failure;             // out: why a page was not recognised (kPageFailure...), 0 else
  // The page's own picture, so that a page recognised on a thread of its own can be turned
  // and recognised again there: the DIB pDibHeader points into, when the job holds it, and
  // the image it was made from, which a turn starts from (null: the page cannot be turned).
  std::shared_ptr<const std::vector<uint8_t>> dib;
  std::shared_ptr<const EngineImage> source;
  // Where the text recognition looks for its dictionaries (null: the program's data folders).
  std::shared_ptr<const std::vector<std::string>> dictionaryFolders;
  // The dictionary of textLanguage, read once for the run of pages the job belongs to and read
  // by all of them (null: the page reads its own from dictionaryFolders).
  std::shared_ptr<const textocr::Dictionary> dictionary;
  // Set when the page list handed the page out before decoding it (so that the thread that
  // recognises the page decodes it too): fills pDibHeader, dib and source, or returns false
  // with *why saying in a few words what failed. DecodeJobPage runs it once.
  std::function<bool(RecognitionJob& job, std::string* why)> decode;
};

// Runs the job's decode when it has one (then drops it); true when the job holds its page.
bool DecodeJobPage(RecognitionJob& job, std::string* why);

// Why RecognizePage gave a page back without recognising it, for the caller's message.
constexpr int32_t kPageFailureNone = 0;
constexpr int32_t kPageFailureNoStaff = 1;  // an inked page on which no staff was found
constexpr int32_t kPageFailureBlank = 2;    // a page without ink
constexpr int32_t kPageFailureOther = 3;    // a failed stage (it showed its own message)

// Builds the run stores and the staff table of the page whose geometry is set (SetGeometry);
// pixels points at the first stored (bottom) row. Non-zero when staff detection ran; 0 after
// the message of a failed allocation, or when the page holds no long line (no message).
int16_t PageSetUpStaves(CRecogPage& page, const uint8_t* pixels);
// PageSetUpStaves, then the barline tables; pageNumber names the page in barline detection's
// log. Non-zero when all were built.
int16_t PageSetUp(CRecogPage& page, const uint8_t* pixels, int pageNumber);

}  // namespace vuvoze
