#pragma once
// What the Edit Shape gesture shares with the drag-move and the trackers: where a tie or
// slur written back begins and ends, and the sideways move of a chord column with its stems,
// arpeggio and beam ends.

#include "platform/core/geometry.h"

namespace vuvoze {

class CScoreContext;
class CSymbolCursor;

// The palette tools that stand for the kinds Edit Shape catches.
constexpr int kShapeToolColumn = 16400;
constexpr int kShapeToolBeam = 16412;
constexpr int kShapeToolTie = 16414;
constexpr int kShapeToolSlur = 16436;
constexpr int kShapeToolTrill = 16440;
constexpr int kShapeToolClef = 16447;
constexpr int kShapeToolBarline = 16456;
constexpr int kShapeToolRepeatMark = 16462;
constexpr int kShapeToolTimeSig = 16474;
constexpr int kShapeToolKeySig = 16482;
constexpr int kShapeToolTupletWhole = 16498;
constexpr int kShapeToolTupletEnd = 16499;
constexpr int kShapeToolHairpin = 16504;
constexpr int kShapeToolDynamic = 16508;
constexpr int kShapeToolTempoWord = 16518;
constexpr int kShapeToolMetronome = 16528;
constexpr int kShapeToolText = 16529;
constexpr int kShapeToolChordSymbol = 16531;
constexpr int kShapeToolPedal = 16534;
constexpr int kShapeToolArpeggio = 16556;

// The x at which the tie or slur at offset of the row's staff begins (ends) when it is written
// back: the left edge less 1 of the chord column its first (last) point lies in, else of the
// column its curve reaches over, else the point moved by the curve's reach.
int GetCurveStartX(CScoreContext& context, int row, int offset);
int GetCurveEndX(CScoreContext& context, int row, int offset);

// Moves the chord column at the cursor, with its stems and its arpeggio, by (dx, dy); a beam
// that begins there moves its left edge, one that ends there its right edge. Every rectangle
// touched, in page units, joins *redraw.
void OffsetChordColumn(CSymbolCursor& column, int dx, int dy, Rect* redraw);

}  // namespace vuvoze
