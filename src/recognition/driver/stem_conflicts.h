#pragma once
// Stems that contradict each other once each has its heads: two voices on one stem line (heads
// at both ends or on both sides), two stems claiming the same heads, a flag read as heads of a
// neighbour, an accidental cutting through a neighbouring stem, a stem reaching into the next
// staff. Each test works on the two stems it is given; the caller removes a stem a test
// condemns.
//
// The expected side of a stem's heads follows its direction: left of the stem for a stem
// going up (direction 0), right of it for one going down (direction 1).

#include <cstdint>

#include "platform/core/geometry.h"
#include "recognition/driver/stave_record.h"

namespace vuvoze {

class CStaveParams;

// The overlap tests' verdict on the pair (this, other): undecided, or which one goes.
enum class StemVerdict { kUndecided, kThisGoes, kOtherGoes };

// Whether the stem carries two voices: beam lines at both ends, or heads on both sides well
// away from both ends.
bool NeedsSplit(const CStemRecord& stem, const CStaveParams& params);
// Moves the lower part of the stem (the lower voice, stem down) into `lower`, which is
// initialised first. CLocExc_NoEmptyNote when `lower` would need a sixteenth head.
void SplitStem(CStemRecord& stem, CStemRecord& lower, const CStaveParams& params);
// The split of a stem with filled and open heads: one kind per voice.
void SplitByKind(CStemRecord& stem, CStemRecord& lower);
// Removes heads on the side the stem's direction does not allow (or that repeat a position, or
// sit a second from a head on their own side); with candidates, only heads whose entry is
// non-zero. True when heads were removed.
bool RemoveWrongSide(CStemRecord& stem, const int32_t* candidates);
// Shortens the stem to [top, bottom] and drops the heads left outside; true when any went.
bool ClipStem(CStemRecord& stem, int top, int bottom);

// Heads of two stems paired inside a rectangle: 1 where the positions agree, 2 where they
// differ.
struct HeadPairs {
  int32_t marks[kMaxHeads] = {};
  int32_t otherMarks[kMaxHeads] = {};
  int equal = 0, differ = 0;
  int lowest = 255, highest = 0;  // shared positions
};
// True when any pair was found. A head without accidental takes its partner's.
bool MatchHeads(CStemRecord& stem, CStemRecord& other, const Rect& area, HeadPairs& pairs);
// 0 to 2: a long stem scores 1, heads that fit the stem's shape 1 more.
int SideScore(const CStemRecord& stem, const CStaveParams& params, const CStemRecord& other);

// The three overlap tests, asked in this order for two stems whose bounds meet.
StemVerdict CutByAccidentals(CStemRecord& stem, CStemRecord& other, const CStaveParams& params);
StemVerdict FlagOverlap(CStemRecord& stem, CStemRecord& other, const CStaveParams& params);
StemVerdict ResolveStemOverlap(CStemRecord& stem, CStemRecord& other, const CStaveParams& params);

// The stem keeps its heads but reads the positions of those lying on another staff on that
// staff (its parameters otherParams): mode 1 the other staff lies above, 0 below. The far head
// is never changed.
void TakePositionsFrom(CStemRecord& stem, const CStemRecord& other, const CStaveParams& otherParams, int mode);

}  // namespace vuvoze
