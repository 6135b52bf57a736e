#pragma once
// The detectors of the line symbols: volta brackets, tuplet brackets, hairpins, and the arcs of
// ties and slurs. The localiser's page pass (CLineLocalizer::LocatePage) hands each of them the
// long horizontal runs it finds between and around the staves; a detector that recognises its
// symbol from a run adds a candidate to the localiser's lists. The localiser asks the
// line-symbol classifiers (line_symbol_classifiers.h) unless it is given detectors of its own
// (a test's); this base finds nothing.
//
// A run is {left, y, right (exclusive), y} in page pixels; the localiser's base is the stave
// parameters of the staff whose region is scanned.

#include "platform/core/geometry.h"

namespace vuvoze {

class CLineLocalizer;

class ILineSymbolDetectors {
 public:
  virtual ~ILineSymbolDetectors() = default;
  // Asked on the first pass only, and only with the Endings (Triplets) option.
  virtual bool FindEnding(CLineLocalizer&, const Rect& /*run*/) { return false; }
  virtual bool FindTupletBracket(CLineLocalizer&, const Rect& /*run*/) { return false; }
  // Hairpins; each run is offered to the crescendo, then the decrescendo.
  virtual bool FindCrescendo(CLineLocalizer&, const Rect& /*run*/) { return false; }
  virtual bool FindDecrescendo(CLineLocalizer&, const Rect& /*run*/) { return false; }
  // An arc whose apex the run is: bulging upward on the first pass (the top-down scan meets its
  // apex first), downward on the second. Inside the staff, or in the free space around it.
  virtual bool FindArcInStaff(CLineLocalizer&, const Rect& /*run*/, bool /*firstPass*/) { return false; }
  virtual bool FindArcOutsideStaff(CLineLocalizer&, const Rect& /*run*/, bool /*firstPass*/) { return false; }
  // After every staff, with the Triplets option: halves of brackets completed, and the beamed
  // groups of three that carry a 3.
  virtual void FinishBrackets(CLineLocalizer&) {}
};

}  // namespace vuvoze
