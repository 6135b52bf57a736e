#pragma once
// The order of the events of a score's sequence within a track.
//
// Events of a track are kept in time order; at one time a score's track orders them so that
// playback and files see the same thing however the track was built (by a whole conversion
// or by updating single measures): note-offs first (a note ending where the next one of its
// key begins is closed before that one starts), then events that belong to no anchor (the
// track's names and channel settings), then the anchors, then the other events of a measure,
// then note-ons; events of the same kind follow their anchors' order, and the end of the
// track stays last.

#include <cstdint>

namespace vuvoze {

class CMidiEvent;
class CMidiTrack;

// Negative, zero or positive as a orders before, equal to or after b.
int CompareScoreOrder(const CMidiEvent& a, const CMidiEvent& b);
// Inserts a copy of the event at its place (without undo or hints) and returns its position;
// 0 when the track refuses it. A note half is inserted alone (its partner is linked by the
// caller).
uint16_t InsertScoreEvent(CMidiTrack& track, const CMidiEvent& event);
// Puts the events from position `from` to the end back into order after times changed.
void RepairScoreOrder(CMidiTrack& track, uint16_t from);

}  // namespace vuvoze
