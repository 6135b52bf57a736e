#pragma once
// The voice of each slur of a recognised score: the voice of the stems the slur passes
// nearest, so that the slur follows those notes when the voices are played or edited apart.

namespace vuvoze {

struct ScoreHeader;

// For every slur of every staff of the score, the stems between its begin and end record
// are measured against the straight line between the slur's two end points: the voice
// (0 to 3) whose stems' centres lie nearest that line on average becomes the slur's voice,
// the lower voice on a tie, -1 when no stem lies between. It is written into both records.
// The row is put back where it stood.
void AdjustSlurVoices(ScoreHeader* header, int row);

}  // namespace vuvoze
