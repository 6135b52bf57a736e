#pragma once
// The repeat structure of a score in the measure map of its sequence: repeats, endings, Fine,
// Segno, Coda and the jumps (D.C., D.S., to Coda) that the score's barlines and repeat marks
// carry, copied from the mirrors of the first track's anchors into the measure records that
// the event cursor follows when the song is played or written.

namespace vuvoze {

class CMeasureMap;
class CMidiSong;

// Walks the anchor chain of the first track and sets the marks, passes, ending passes, stop
// marks and jumps of the measures. 1; 0 when the song has no first track or the map is empty.
int ApplyScoreRepeats(CMidiSong& song, CMeasureMap& map);

}  // namespace vuvoze
