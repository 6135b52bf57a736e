#pragma once
// One beam of a page while it is recognised: its line (a beam segment widened and blended as
// the segments of its stems join it) and the stems that carry it, named by staff and by index
// in that staff's stem table, never by address, so that the references survive the tables
// being renumbered.
//
// A beam normally takes stems of one staff; a beam starting on a staff with another staff
// below it in its system may take stems of the neighbouring staves as well (a beam crossing
// between the hands of a piano system).

#include <cstdint>

#include "platform/core/geometry.h"
#include "recognition/driver/beam_segment.h"

namespace vuvoze {

class CStaveParams;

// Stems a beam holds at most; staves and stems a reference can name.
constexpr int kMaxBeamStems = 32;
constexpr int kMaxBeamStave = 63;
constexpr int kMaxBeamStem = 255;

struct BeamStemRef {
  int32_t stave = -1;
  int32_t stem = -1;
  int32_t end = 0;  // 0: the beam sits at the stem's top end, 1: at its bottom end
  bool operator==(const BeamStemRef&) const = default;
};

class BeamCandidate {
 public:
  BeamCandidate() { Reset(); }

  // The line reset, no stems, both staff links set.
  void Reset();

  // Slot k (0 .. stemCount - 1); CLocExc_BadNumStem(k) outside.
  const BeamStemRef& GetStemRef(int k) const;
  void SetStemRef(int k, int stave, int stem, int end);
  // Appends a reference; 0 when refused: the beam is full, the stave or stem is out of range,
  // or the stave is not one this beam may take (see the header).
  int AddStemRef(int stave, int stem, int end);
  // The first slot holding exactly this reference; false (and *slot = stemCount) when none.
  bool FindStemRef(int stave, int stem, int end, int* slot) const;
  // Whether some slot names this stem, at either end.
  bool HoldsStem(int stave, int stem) const;
  // Removes slot k; later slots move down. CLocExc_BadNumStem(k) outside.
  void RemoveStemRef(int k);
  // Staff ascending, and within a staff left to right (stem index descending).
  void SortStemRefs();
  // Takes every stem of the other beam that it does not hold yet (at the other's end).
  void AddStemRefsOf(const BeamCandidate& other);
  // The staff most references name (the first in slot order among equals) and the end most
  // of them sit at (the bottom end on a tie); CLocExc_NoStemsInBeam without stems.
  int GetMajority(int* stave) const;
  // Whether a stem with no segment of its own carries this beam (q: the reach in pixels
  // around the beam's ends); *end is the end it meets.
  bool StemMeetsBeam(const Rect& stem, int q, const CStaveParams& params, int* end) const;

  BeamSegment line;
  int32_t stemCount;
  int32_t initialStemCount;
  BeamStemRef stems[kMaxBeamStems];
  int32_t below;  // 1: the first stem's staff has a staff below it in its system
  int32_t above;  // 1: ... a staff above it
};

// Whether a note head sits at a stem's end (its top for end 0, its bottom for end 1): a row
// within half a line spacing of that end whose black run through the stem's middle column is
// wider than half a filled head and shorter than two heads (a staff line is longer).
bool HeadAtStemEnd(const Rect& stem, int end, const CStaveParams& params);

}  // namespace vuvoze
