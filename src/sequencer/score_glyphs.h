#pragma once
// Signs that a score's sequence carries on its anchors and the sequencer views show: a measure
// that repeats the one before (a staff anchor marked so) gets the measure-repeat sign of the
// music font, centred over the measure in the view's marker band (a piano roll's ruler, an
// overview track's row, the karaoke view's glyph row), as large as the band's height or the
// measure's width allow.

#include <QColor>
#include <cstdint>
#include <set>
#include <utility>

class QPainter;
class QRect;

namespace vuvoze {

class CMappingDC;
class CMidiTrack;

// The signs drawn in one band, by their measure (time, length in ticks): the staves of a system
// that repeat one measure give one sign where one band shows them all.
using DrawnSigns = std::set<std::pair<int32_t, int32_t>>;

// Draws the signs of a track's anchors that meet the device rectangle clip, with the mapping as
// the view set it up (its marker band included), in colour; a sign already in drawn (when
// given) is passed over, and each drawn is added. The number drawn.
int DrawMeasureRepeatSigns(QPainter& p, const CMappingDC& dc, const CMidiTrack& track, const QRect& clip,
                           const QColor& colour = QColor(0, 0, 0), DrawnSigns* drawn = nullptr);

}  // namespace vuvoze
