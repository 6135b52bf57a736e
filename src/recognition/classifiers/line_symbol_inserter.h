#pragma once
// How recognised line symbols enter the score: hairpins and tuplet brackets through the
// score editor, ties and slurs through the line-symbol classifiers' own insertion (which fits
// the curve to the notes at its ends and may turn a tie into a slur). They come with the
// line-symbol classifiers; until then the inert inserter writes nothing and refuses every tie
// and slur.

#include <cstdint>

#include "platform/core/geometry.h"
#include "recognition/geometry/staff_tables.h"
#include "store/rect16.h"
#include "store/score_blocks.h"

namespace vuvoze {

// A tie or slur to insert on page staff `staff` (the row stands on it).
struct TieSlurRequest {
  Rect16 arcBox;        // the ends and the arc, page pixels
  Rect16 ends;          // left x, left y, right x, right y
  int orientation = 1;  // 2: the arc lies below its ends, 1: above
  const StavesTable* staves = nullptr;
  int row = 0;
  void* buffers = nullptr;
  int staff = 0;
  int flag = 0;
  int32_t* kind = nullptr;  // kSymbolTie or kSymbolSlur; the insertion may change it
};

class ILineSymbolInserter {
 public:
  virtual ~ILineSymbolInserter() = default;
  // A crescendo or decrescendo over rect on the row's staff (top below bottom when it lies
  // below the staff's middle line). 1 when written; inert: 0.
  virtual int InsertHairpin(ScoreHeader* header, int row, int kind, const Rect& rect);
  // The id of the tie or slur written; 0 when refused (inert: always).
  virtual int InsertTieOrSlur(ScoreHeader* header, const TieSlurRequest& request);
  // A tuplet bracket of palette symbol `symbol` over rect on the row's staff; the order of
  // top and bottom gives the side of its number. 1 when written; inert: 0.
  virtual int InsertTuplet(ScoreHeader* header, int row, int symbol, const Rect& rect);
};

ILineSymbolInserter& LineSymbolInserter();
// Installs the inserter (nullptr: the inert one); the one installed before.
ILineSymbolInserter* SetLineSymbolInserter(ILineSymbolInserter* inserter);

}  // namespace vuvoze
