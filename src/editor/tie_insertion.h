#pragma once
// Ties between notes: inserting a tie (within a system, or in two halves across a system
// break), finding the note a tie goes to, and deleting the tie at a note.
//
// A tie is a "tieb" record after its first note's record group and a "tie-" record after its
// second note's, 42 bytes each, sharing an id (bytes 16-17) that is unique among the ties of
// the staves it lies on; bytes 20-21 hold the first note's voice, byte 18 bit 0 marks the two
// halves of a tie across a break. A note's byte 11 tells which ties follow it: the high nibble
// a tie starting there (0xC0 below, 0x80 above; across a break 0x90 below, 0xA0 above), the
// low nibble a tie ending there (0x0C, 0x08; across a break 0x09, 0x0A).

#include "store/staff_scanners.h"

namespace vuvoze {

class CStoreContext;

// The records InsertTie made: offsets of the begin and end records, and for a tie across a
// break the index of the end's staff in its system; -1 where none.
struct TieIds {
  int begin = -1;
  int end = -1;
  int endStaff = -1;
};

// Ties the note of `first` (on row 0) to the note of `second`, or, when `second` holds no
// note, to the next note of its pitch in this system or, across the break, in the next one.
// `direction` < 0 bends the tie above (> 0 or 0 below) unless `automatic`, which takes the
// side from the note's place on the staff. 1 when the tie exists afterwards (also when the
// first note was tied forward already), 0 when nothing could be tied (nothing is changed
// then). Row 0 is put back.
int InsertTie(CStoreContext& context, const CNoteLocator& first, const CNoteLocator& second, int direction, TieIds* ids,
              bool automatic);
// The note after `first` on its staff to tie to: the first later chord column holding a note
// of its pitch (one of its voice wins, else the column's last such note), searched through at
// most 32 notes, ending at a column without one whose first note is in its voice or when the
// bar number grows by more than one. With `sameVoice` the other voices' notes are passed by.
bool FindTiePartner(const CNoteLocator& first, CNoteLocator* out, bool sameVoice);
// The same from the first chord column of the same part's staff in the next system (row 3 is
// left there); false when the part has no staff there.
bool FindTiePartnerNextSystem(CStoreContext& context, const CNoteLocator& first, CNoteLocator* out, bool sameVoice);
// The "tieb" (begin) or "tie-" record following the note at `note` within 60 bytes; -1.
int FindTieRecord(CStoreContext& context, int row, int note, bool begin);
// Deletes the tie starting at the note at `note` of row 0's staff, else the one ending there:
// DeleteTie's result, 0 when the note has no tie.
int DeleteTieAtNote(CStoreContext& context, int note);

}  // namespace vuvoze
