#pragma once
// What the page set-up asks of the recognition driver and the page-recognition object: the
// symbol recognition of a set-up page, and the barline candidates it hands over first.
//
// The driver is built later; until it installs itself the default recognises no symbol and
// reports success, so that a page runs from its set-up to its end.

#include <cstdint>

namespace vuvoze {

struct RecognitionJob;
struct ScoreHeader;
struct StavesTable;
struct BarlineTable;
struct Rect16;

class ISignRecognizer {
 public:
  virtual ~ISignRecognizer() = default;
  // Runs every symbol recognition stage of the page; non-zero on success. Writes the page's
  // mean note-head width into the job.
  virtual int RecognizeSigns(int32_t options, ScoreHeader* header, StavesTable* staves, BarlineTable* barlines,
                             RecognitionJob* job);
};

// Barline kinds of the page-recognition object's candidates.
constexpr int kBarlineCandidate = 0;
constexpr int kSpaceBarlineCandidate = 1;

class IPageRecognizer {
 public:
  virtual ~IPageRecognizer() = default;
  // Takes a barline (kind 0) or a space-barline near one (kind 1) of page staff `staff`.
  virtual void AddBarlineCandidate(int staff, const Rect16& rect, int kind);
};

ISignRecognizer& SignRecognizer();
ISignRecognizer* SetSignRecognizer(ISignRecognizer* recognizer);  // nullptr: the default
IPageRecognizer& PageRecognizer();
IPageRecognizer* SetPageRecognizer(IPageRecognizer* recognizer);

}  // namespace vuvoze
