#pragma once
// How recognised line symbols enter the score: hairpins, tuplet brackets and endings through
// the score editor, ties and slurs through the line-symbol classifiers' own insertion (which fits
// the curve to the notes at its ends and may turn a tie into a slur). They come with the
// line-symbol classifiers; until then the inert inserter writes nothing and refuses every tie
// and slur.

#include <cstdint>
#include <vector>

#include "platform/core/geometry.h"
#include "recognition/geometry/staff_tables.h"
#include "store/rect16.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

// A tie or slur to insert on page staff `staff` (the row stands on it).
struct TieSlurRequest {
  Rect16 arcBox;        // the ends and the arc, page pixels
  Rect16 ends;          // left x, left y, right x, right y
  int orientation = 1;  // 2: the arc lies below its ends, 1: above
  const StavesTable* staves = nullptr;
  int row = 0;
  void* buffers = nullptr;
  int staff = 0;
  int unit = 4;             // the page's small distance unit (dpi / 64)
  bool allowSlur = false;   // false: only a tie may be written
  int32_t* kind = nullptr;  // kSymbolTie or kSymbolSlur; the insertion may change it
  // Areas below the staves (page pixels) that a slur of about their width must not meet.
  const std::vector<Rect>* lowerAreas = nullptr;
  // The score's context, through which the editor ties and shapes (without one, the editor
  // that works on the score, when there is one).
  CStoreContext* context = nullptr;
};

// What the notes at an arc's ends make of it (FindTieNotes): a tie between the note at
// `left` and the one at `right` (-1: the tie runs on past the staff's end), a slur, or
// nothing (-1: the right half of a tie already written from the staff before).
constexpr int kTieNotes = 19;
constexpr int kTieSlur = 23;
struct TieNotes {
  int result = -1;
  int left = -1, right = -1;
  int leftStep = 0;
};
// On the row's current staff (the request's staff): the note the arc's left end starts from
// (the nearest in staff step to the end, not yet starting a tie, its chord within reach of the
// end; without one, the nearest untied note of a chord just right of that reach, or reaching
// left of the end, that already starts a tie on another head: the chord's next tie), and the
// note of the same step that ends it in the next chord of its voice (within reach of the arc's
// right end, or the very next chord when the arc ends left of its right edge). A flat arc (at
// most half the staff high) is a tie when both are found, or when nothing follows the left note
// on its staff; everything else is a slur.
TieNotes FindTieNotes(ScoreHeader* h, int row, const TieSlurRequest& request);
// The chord columns a slur over the arc is written on, on the row's current staff: those that
// meet the arc's box widened by a quarter of the staff's height on the right and half of it on
// the left. False when one of them is a fermata's (its first stem has a fermata on the arc's
// side and it is at least as wide as the arc): no slur then. Otherwise each column met is
// marked selected and *box (page pixels, the arc's box to begin with) reaches three quarters
// of the staff's height further toward a column that stands out of the box so widened with
// its left edge moved another half height left: left, right or both ways, each side once.
// The marks are a working mark of the page's writing: ClearSlurColumnMarks takes them away.
bool MeetSlurColumns(ScoreHeader* h, int row, const TieSlurRequest& request, Rect16* box);
// Clears the selected mark of every chord column on the staves of the row's page.
void ClearSlurColumnMarks(ScoreHeader* h, int row);
// Writes the arc as FindTieNotes decides: a tie through the editor (refused: a slur), a slur
// (only when allowed) as a marking over the arc shaped by the editor; a slur narrower than a
// quarter of the staff is not kept. kSymbolTie or kSymbolSlur when written, else 0; *kind
// takes what the arc was found to be.
int WriteTieOrSlur(ScoreHeader* h, const TieSlurRequest& request);

class ILineSymbolInserter {
 public:
  virtual ~ILineSymbolInserter() = default;
  // A crescendo or decrescendo over rect on the row's staff (top below bottom when it lies
  // below the staff's middle line), written in the score of `context` (may be null). 1 when
  // written; inert: 0.
  virtual int InsertHairpin(ScoreHeader* header, int row, int kind, const Rect& rect, CStoreContext* context);
  // The id of the tie or slur written; 0 when refused (inert: always).
  virtual int InsertTieOrSlur(ScoreHeader* header, const TieSlurRequest& request);
  // A tuplet bracket of palette symbol `symbol` over rect on the row's staff; the order of
  // top and bottom gives the side of its number (top below bottom: the number under the
  // notes). 1 when written; inert: 0.
  virtual int InsertTuplet(ScoreHeader* header, int row, int symbol, const Rect& rect, CStoreContext* context);
  // The start (palette symbol 16468) or the end (16469) of an ending on the barline at `at`
  // (page pixels) of the row's staff. 1 when written; inert: 0.
  virtual int InsertEnding(ScoreHeader* header, int row, int symbol, const Point& at, CStoreContext* context);
  // The start of an ending that opens the row's system (its bracket stands over the system's
  // first measure, before any barline of the staff): written on the barline at the system's
  // start, which is made when the system has none. 1 when written; inert: 0.
  virtual int InsertSystemStartEnding(ScoreHeader* header, int row, CStoreContext* context);
};

ILineSymbolInserter& LineSymbolInserter();
// Installs the inserter (nullptr: the inert one); the one installed before.
ILineSymbolInserter* SetLineSymbolInserter(ILineSymbolInserter* inserter);

}  // namespace vuvoze
