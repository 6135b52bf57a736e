#pragma once
// The symbol recognition of a page whose staves and barlines are in the score: clefs, key and
// time signatures, rests, stems and notes, marks, written into the score through the page's
// candidate lists. The default is the driver's RecognizeSigns (recognize_signs.h); the slot
// lets a caller put another recognition in its place.

#include <cstdint>

namespace vuvoze {

struct RecognitionJob;
struct ScoreHeader;
class CPageRecognizer;

class ISignRecognizer {
 public:
  virtual ~ISignRecognizer() = default;
  // Runs every symbol recognition stage of the page and writes what it found into row 0's
  // page of the score; non-zero on success, 0 when memory failed or the user cancelled.
  // Writes the page's mean note-head width into the job.
  virtual int RecognizeSigns(CPageRecognizer& page, ScoreHeader* header, RecognitionJob* job);
};

ISignRecognizer& SignRecognizer();
ISignRecognizer* SetSignRecognizer(ISignRecognizer* recognizer);  // nullptr: the default

}  // namespace vuvoze
