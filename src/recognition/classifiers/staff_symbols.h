#pragma once
// What the recognition driver asks the symbol classifiers, staff by staff and measure by
// measure: the clef, key and time signatures at the staff starts and their changes after
// bars, the measure boxes that tell every later search where to look, chord diagrams, the
// cutting of the page into blobs, the per-measure analysis and the stem search of a staff.
// The driver keeps the bookkeeping (what is in force after each bar, which measures are
// walked); the classifiers say what stands where and add their finds to the page's lists.
//
// The program's classifiers (recognition/driver/staff_symbol_classifiers.h) answer for every
// page unless a test gives a page fakes of its own; the defaults here find nothing and build
// no measure box, which such a fake keeps for what it does not script. Every operation works
// on the page it is given: pages on several threads share one object.

#include <cstdint>

#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/staff_tables.h"
#include "recognition/geometry/stave_params.h"
#include "store/rect16.h"

namespace vuvoze {

class CPageRecognizer;
class CLateStemCollector;
struct RecognitionJob;

// Key-signature codes: 0 none, kKeySharps + n for n sharps, kKeyFlats + n for n flats.
constexpr int kKeySharps = 0x100;
constexpr int kKeyFlats = 0x200;

// The symbols at a staff's start, or after a bar: rectangle 0 the clef (after a bar, the bar),
// 1 to 8 the key signature's accidentals, 8 afterwards the time signature.
constexpr int kSymbolRects = 9;
constexpr int kClefRect = 0;
constexpr int kFirstKeyRect = 1;
constexpr int kTimeRect = 8;
struct StaffSymbolRects {
  Rect16 rect[kSymbolRects];
};

// What is in force on every staff of the page after one bar (slot 0: at the staff starts).
struct MeasureSlot {
  int16_t clef[kMaxPageStaves];  // 0: none
  int16_t key[kMaxPageStaves];   // a key-signature code
  int16_t time[kMaxPageStaves];  // 0: none
  StaffSymbolRects rects[kMaxPageStaves];
};
static_assert(sizeof(MeasureSlot) == 2808);

// One measure of a staff: what stands before it, and its bands above, on and below the staff.
struct MeasureBox {
  Rect16 previous, upper, staff, lower;
};

// The staff's five line heights at x.
struct StaffLineProbe {
  int32_t x;
  int32_t y[5];
};

// The staff being worked on and its neighbours on the page (null at the page's ends).
struct StaffContext {
  const StaveEntry* previous = nullptr;
  StaveEntry* current = nullptr;
  const StaveEntry* next = nullptr;
};

class IStaffSymbolClassifiers {
 public:
  virtual ~IStaffSymbolClassifiers() = default;

  // The clef at the start of page staff `staff`: its code (0 when none), its rectangle in
  // rects.rect[kClefRect].
  virtual int FindStaffStartClef(CPageRecognizer&, StaffSymbolRects&, WorkBufferTable&, const StaveEntry&,
                                 int /*staff*/) {
    return 0;
  }
  // The key signature right of rects.rect[kFirstKeyRect] (which starts as a copy of the clef's
  // rectangle), its accidentals in rectangles 1 to 8; a key-signature code.
  virtual int FindKeySignature(CPageRecognizer&, int /*mode*/, int /*clef*/, StaffSymbolRects&, const StaffContext&,
                               WorkBufferTable&) {
    return 0;
  }
  // Whether the start of page staff `staff`, where no key was found right of its clef
  // (rects.rect[kClefRect]) and a time signature was read (rects.rect[kTimeRect]), prints none.
  virtual bool StaffStartShowsNoKey(CPageRecognizer&, const StaffSymbolRects&, int /*staff*/) { return false; }
  // The time signatures after the symbols of `slot` on every staff: fills time[] and
  // rectangle kTimeRect of each staff and adds the time-signature candidates.
  virtual void FindTimeSignatures(CPageRecognizer&, const StaffContext&, WorkBufferTable&, MeasureSlot&) {}
  // Measure m of the current staff (bars of `bars`): the box and the line probes at its two
  // ends. 0 when there is no such measure, which ends the walk of the staff.
  virtual int BuildMeasureBox(CPageRecognizer&, int /*m*/, const StaffContext&, StaffLineProbe /*probes*/[2],
                              MeasureBox&, BarlineBlock&) {
    return 0;
  }
  // A clef change inside range on page staff `staff`: its code, 0 when none.
  virtual int FindClefChange(CPageRecognizer&, const Rect16& /*range*/, WorkBufferTable&, int /*staff*/) { return 0; }
  // Key and time signature changes right of x (a bar) on page staff `staff`, written into
  // slot's codes and rectangles of the staff; 0 when none stands there.
  virtual int FindSignatureChange(CPageRecognizer&, int /*staff*/, int /*x*/, MeasureSlot&, const StaffContext&,
                                  WorkBufferTable&) {
    return 0;
  }
  // The band above a system's first staff where chord diagrams stand, and the diagrams in it
  // (into the page's chord-diagram areas and the diagram segment list).
  virtual void FindChordDiagramBand(CPageRecognizer&, const StaffContext&, StaffLineProbe /*probes*/[2], MeasureBox&) {}
  virtual void FindChordDiagrams(CPageRecognizer&, const StaffContext&, WorkBufferTable&, MeasureBox&) {}
  // Cuts what is left of the page into blobs: rests, signs, dynamics and pedal marks.
  virtual void SegmentPage(CPageRecognizer&, RecognitionJob&) {}
  // Cuts the page again once what was found is erased from it, and hands every column of note
  // heads found on a staff to the collector (the stems made late from them).
  virtual void SegmentLate(CPageRecognizer&, RecognitionJob&, CLateStemCollector&) {}
  // The symbols of one measure of page staff `staff` (stem candidates among them).
  virtual void AnalyseStaffMeasure(CPageRecognizer&, const StaffContext&, WorkBufferTable&, MeasureBox&,
                                   int /*staff*/) {}
  // The band of one measure of the page's first staff (mode 1: the region below it).
  virtual void ScanMeasureBand(CPageRecognizer&, int /*mode*/, MeasureBox&, const StaffContext&, WorkBufferTable&) {}
  // The stems of page staff `staff` from the candidates found, into its stave record.
  virtual void BuildStaveStems(CPageRecognizer&, int /*staff*/, WorkBufferTable&) {}
};


}  // namespace vuvoze
