#pragma once
// Signs that a score's sequence carries on its anchors and the sequencer views show: a measure
// that repeats the one before (a staff anchor marked so) gets the measure-repeat sign of the
// music font, centred over the measure in the view's marker band (a piano roll's ruler, an
// overview track's row), as large as the band's height or the measure's width allow.

class QPainter;
class QRect;

namespace vuvoze {

class CMappingDC;
class CMidiTrack;

// Draws the signs of a track's anchors that meet the device rectangle clip, with the mapping as
// the view set it up (its marker band included). The number drawn.
int DrawMeasureRepeatSigns(QPainter& p, const CMappingDC& dc, const CMidiTrack& track, const QRect& clip);

}  // namespace vuvoze
