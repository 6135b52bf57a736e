#pragma once
// What the engine asks of character recognition: classify one shape against its line, and
// read one word. The zone reader (zone_recognition.h) calls these for every line it reads;
// the reader keeps whatever it carries from word to word (the previous word's slant, a word
// broken by a hyphen at a line's end) for the length of one engine run.

#include "textocr/shape.h"

namespace vuvoze::textocr {

// Where a word stands in its line.
constexpr int kWordFirst = 0;  // also a line's only word
constexpr int kWordLast = 1;
constexpr int kWordInside = 2;

struct WordRequest {
  ShapeList* word = nullptr;  // in and out: the reader may replace the list (it then frees the old one)
  double pitch = 0.0;         // the line's pitch (fixed-pitch lines) or mean character width
  double meanHeight = 0.0;    // the line's mean character height
  bool fixedPitch = false;
  int place = kWordFirst;
  int wordGap = 0;       // the line's word-gap threshold, pixels
  bool lineSlanted = false;  // the line's strokes lean as italic print's do
  bool italic = false;   // out: the word was read as italic
  bool unknown = false;  // out: the reading is not a dictionary word
};

class ICharReader {
 public:
  virtual ~ICharReader() = default;
  // Classifies `shape` against the top and base lines (y at the shape, pixels) and stores
  // its CharResult; a confident reading may move the lines, which come back through the
  // pointers. `pitch` is the line's expected character width.
  virtual void ClassifyShape(Shape* shape, double* top, double* base, bool fixedPitch, double pitch) = 0;
  // Reads a word whose shapes are classified: its score (0 to 1), 0 when no reading was
  // found, which ends the line.
  virtual double WordOcr(WordRequest& request) = 0;
};

}  // namespace vuvoze::textocr
