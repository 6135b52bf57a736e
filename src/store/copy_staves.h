#pragma once
// Copying chosen staves of one score-part into a new score-part, page by page and system by
// system: what the System Manager's Apply to New and Score Structure's build use to make a
// score of some staves of another.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

// Appends to the score of `target` (a context of it, whose editor lays out what the copy
// inserts) a score-part made of the staves of source's row-0 score-part whose flag
// in chosen[] (one per source part staff, `count` of them) is set, in the source's order:
// the part's settings, name and abbreviation, and each chosen staff's list entry, instrument
// record and voice settings; every page (without its scanned-image name) and system of the
// source part, with the chosen staves' blocks copied whole, less the voices flagged in
// removeVoices[source staff] (may be null). Staves that a source system does not show are
// left out of that system, except in the first system, which shows every chosen staff: a
// staff missing there begins with the clef and key its part staff first has in the source.
// The new part's list entries are numbered 0, 1, ... and outMap[k] (36 entries, the rest -1)
// receives the source part staff of new staff k.
//
// With `fresh` the target is an empty new score that takes source's score-wide values
// (templates, instruments, page format, title, composer, tempo, playback); otherwise the part
// goes after target's last part. Row 0 of target is left on the new part's first staff; the
// source's rows are put back. Score-MIDI synchronisation is off during the copy.
//
// The part is then finished (FinishCopiedPart) unless `finish` is false: a caller that adds
// further staves to it finishes it itself once they are in, so that they share its signatures.
//
// 1 on success; 0 when no staff is chosen; -1 when source's row 0 is above score-part depth
// or an insertion fails (the caller discards or rolls back what was made).
int CopyStavesToNewPart(CStoreContext& target, ScoreHeader* source, const bool* chosen, int count,
                        const int (*removeVoices)[4], int* outMap, bool fresh, bool finish = true);
// Makes a copied score-part of target consistent from its first system: every system's staves
// begin with the key and time signatures in force, and empty measures get rests. Row 0 is
// left on the part's first staff.
void FinishCopiedPart(CStoreContext& target, int part);

// Copies the staff block under source's sourceRow whole over the one under target's row (grown
// first when smaller), text pool included. The row is left at system depth, since the record
// addresses it kept belong to the old content. False when either row stands on no staff or
// the block cannot grow enough.
bool CopyStaffBlockContent(ScoreHeader* target, int row, ScoreHeader* source, int sourceRow);

// On every staff of the row's (row 0's) system whose block is not marked selected (it received
// no copied block): the first clef and key signature of source part staff map[staff] of the
// source row's score-part are inserted at the staff's start. The staves given heads.
int InitNewPartStaffHeads(CStoreContext& context, int row, ScoreHeader* source, int sourceRow, const int* map);

}  // namespace vuvoze
