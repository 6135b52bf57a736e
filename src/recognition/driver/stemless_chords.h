#pragma once
// Whole-note chords of the stemless head pass written into the score once the stems of their
// staff are: a head that a stem already took (a half note whose stem the blob held), or that
// lies on a clef or time signature, is not written a second time.

#include "recognition/driver/page_recognizer.h"

namespace vuvoze {

struct ScoreHeader;

// True when head box `head` of page staff `staff` is already something else: a stem of the
// staff's stave record or one of its heads meets it, or a clef or time signature does.
bool StemlessHeadTaken(CPageRecognizer& page, int staff, const Rect& head);

// Drops the taken heads of the staff's stemless chords and writes the chords left (the
// score's row at the staff); the number written.
int EmitStemlessChords(CPageRecognizer& page, int staff, ScoreHeader* header, int row);

}  // namespace vuvoze
