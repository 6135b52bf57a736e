#include "recognition/driver/stem_final_check.h"

#include <algorithm>

#include "recognition/driver/chord_dots.h"
#include "recognition/driver/chord_marks.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/stave_record.h"
#include "recognition/driver/stem_conflicts.h"
#include "recognition/driver/stem_ends.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

namespace {

// A stroke beyond a white gap at a stem's far end shorter than this many line spacings is a
// mark standing off the stem, not the stem.
constexpr int kDetachedEndSpacings = 2;

// A stem no longer than this (pixels, for a staff of reference height H) is no stem.
int LongestRefusedStem(int H) { return (3 * H + 4) / 8; }

// Cuts the stem's far end (its top for a stem up, direction 0) back to the white gap between
// it and a short stroke beyond: the leg of a bow mark standing just off the stem's end, which
// the stem's stroke took in across the gap and which then hid the mark from the articulation
// search. An end that carries beam lines or flags is left as it is.
void TrimDetachedEnd(CStemRecord& stem, const CStaveParams& params) {
  const int end = stem.direction == 0 ? kUpperEnd : kLowerEnd;
  const StemBeamEnd& E = stem.ends[end];
  if (!params.page || !params.entry || stem.flagCount > 0 || E.leftLines > 0 || E.rightLines > 0) return;
  const CRecogPage& page = *params.page;
  int& st = stem.stemRect.top;
  int& sb = stem.stemRect.bottom;
  const int x = (stem.stemRect.left + stem.stemRect.right) / 2, reach = kDetachedEndSpacings * params.entry->spacing;
  if (x < 0 || x >= page.Width() || st < 0 || sb > page.Height() || sb - st < 2) return;
  // The stroke at the far end, and the white gap after it towards the heads.
  const LineRun outer = ColumnRunThrough(page, x, end == kUpperEnd ? st : sb - 1);
  if (!outer.black) return;
  const int gapFrom = end == kUpperEnd ? outer.end : outer.start - 1;
  if (gapFrom <= st || gapFrom >= sb - 1) return;
  const LineRun gap = ColumnRunThrough(page, x, gapFrom);
  if (gap.black || outer.end - outer.start >= reach) return;
  const int cut = end == kUpperEnd ? gap.end : gap.start;
  const int rest = end == kUpperEnd ? sb - cut : cut - st;
  if (rest <= LongestRefusedStem(params.referenceHeight)) return;
  (end == kUpperEnd ? st : sb) = cut;
  stem.UpdateBounds(0);
}

// A head beyond the staff stands on or next to its own ledger line; of the ledger lines
// between it and the staff, the search may miss at most this many next to the head (a faint
// or broken line) and the head still be a note of the staff.
constexpr int kMostLedgersMissedNextToHead = 1;

// The position of the ledger line a head beyond the staff stands on or next to (the one
// between it and the staff, for a head in a space), or 0 for a head within the staff.
int OwnLedgerPosition(int position) {
  if (position >= kFirstLedgerAbovePosition) return position - (position - kFirstLedgerAbovePosition) % 2;
  if (position <= kFirstLedgerBelowPosition) return position + (kFirstLedgerBelowPosition - position) % 2;
  return 0;
}

// Every head of the stem lies beyond a ledger line of its own staff, but no ledger line was
// found near it: the note of a tempo mark above the staff, or the like, not a note of the
// staff. A line found only close to the staff, far from the head (the bracket of a tuplet
// over the staff, under the tempo mark's note), is none of the head's ledger lines.
bool HeadsAwayFromTheStaffWithoutLedgers(const CStemRecord& stem) {
  constexpr int kLedgerStep = 2;  // positions from one ledger line to the next
  for (int k = 0; k < stem.headCount; ++k) {
    const CNoteRecord& h = stem.heads[k];
    if (h.shift != 0) return false;
    const int own = OwnLedgerPosition(h.position);
    if (own == 0) return false;
    if (stem.ledgerLines == 0) continue;
    const bool above = own > kTopLinePosition;
    const int outermost = above ? stem.outermostLedgerAbove : stem.outermostLedgerBelow;
    // Counted without the search's positions (a stem made late): the count alone decides.
    if (stem.outermostLedgerAbove == kNoLedgerPosition && stem.outermostLedgerBelow == kNoLedgerPosition)
      return false;
    if (outermost == kNoLedgerPosition) continue;
    const int missed = (above ? own - outermost : outermost - own) / kLedgerStep;
    if (missed <= kMostLedgersMissedNextToHead) return false;
  }
  return true;
}

}  // namespace

bool FinalCheck(CStemRecord& stem, const CStaveParams& params) {
  stem.DecideDirection();
  RemoveWrongSide(stem, nullptr);
  if (stem.headCount <= 0) return true;
  int filled = 0;
  for (int k = 0; k < stem.headCount; ++k) filled += stem.heads[k].filled ? 1 : 0;
  // A chord is all filled or all open: where both stand, the open ones are taken for noise.
  if (filled > 0 && filled < stem.headCount) stem.RemoveHeadsOfKind(1);
  stem.BuildHeadOrder();
  if (HeadsAwayFromTheStaffWithoutLedgers(stem)) return true;
  const int H = params.referenceHeight;
  int& st = stem.stemRect.top;
  int& sb = stem.stemRect.bottom;
  const CNoteRecord* highest = stem.OrderedHead(0);
  const CNoteRecord* lowest = stem.OrderedHead(stem.headCount - 1);
  if (!highest || !lowest) return true;
  if (sb - st < (3 * H + 2) / 4) {
    // A short stem must have its heads at the end its direction says.
    const int above = highest->box.top - st, below = sb - lowest->box.bottom;
    if ((above < below && stem.direction == 0) || (below < above && stem.direction == 1)) return true;
  }
  if (stem.headCount == 1) {
    // The stem must reach a quarter of the staff beyond its head.
    const Rect& b = highest->box;
    if ((stem.direction == 0 && b.top < st + (H + 2) / 4) || (stem.direction == 1 && b.bottom > sb - (H + 2) / 4))
      return true;
  }
  stem.hasFilledHeads = filled > 0 ? 1 : 0;
  if (sb - st <= LongestRefusedStem(H)) return true;
  ChooseDots(stem);
  if (filled > 1 && stem.flagCount > 0) {
    // Filled heads read into the flag at the stem's far end belong to the flag.
    bool removed = false;
    for (int k = 0; k < stem.headCount && stem.headCount > 1;) {
      const CNoteRecord& h = stem.heads[k];
      const Rect& b = h.box;
      const int height = b.bottom - b.top;
      const int overlap = std::min(b.bottom, stem.flagBox.bottom) - std::max(b.top, stem.flagBox.top);
      const bool atFlag = stem.direction == 0 ? b.top <= st + 3 * height / 2 : b.bottom >= sb - 3 * height / 2;
      if (h.filled && RectsIntersect(b, stem.flagBox) && overlap > height / 2 && atFlag) {
        stem.RemoveNote(k);
        removed = true;
      } else {
        ++k;
      }
    }
    if (removed) stem.BuildHeadOrder();
  }
  // The stem ends at its heads on their side.
  if (stem.direction == 0 && stem.headBox.bottom < sb) {
    sb = stem.headBox.bottom;
    stem.UpdateBounds(0);
  } else if (stem.direction == 1 && st < stem.headBox.top) {
    st = stem.headBox.top;
    stem.UpdateBounds(0);
  }
  TrimDetachedEnd(stem, params);
  FindArticulations(stem, params);
  if ((stem.marks & (kMarkTenutoAbove | kMarkTenutoBelow)) && stem.ledgerLines > 0)
    DropTenutoAtLedger(stem, stem.ledgerBox, params);
  return false;
}

}  // namespace vuvoze
