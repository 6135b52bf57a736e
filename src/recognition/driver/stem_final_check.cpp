#include "recognition/driver/stem_final_check.h"

#include <algorithm>

#include "recognition/driver/chord_dots.h"
#include "recognition/driver/chord_marks.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/stave_record.h"
#include "recognition/driver/stem_conflicts.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

namespace {

// Every head of the stem lies beyond a ledger line of its own staff, but no ledger line was
// found: the note of a tempo mark above the staff, or the like, not a note of the staff.
bool HeadsAwayFromTheStaffWithoutLedgers(const CStemRecord& stem) {
  if (stem.ledgerLines > 0) return false;
  for (int k = 0; k < stem.headCount; ++k) {
    const CNoteRecord& h = stem.heads[k];
    if (h.shift != 0) return false;
    if (h.position < kFirstLedgerAbovePosition && h.position > kFirstLedgerBelowPosition) return false;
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
  if (sb - st <= (3 * H + 4) / 8) return true;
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
  FindArticulations(stem, params);
  if ((stem.marks & (kMarkTenutoAbove | kMarkTenutoBelow)) && stem.ledgerLines > 0)
    DropTenutoAtLedger(stem, stem.ledgerBox, params);
  return false;
}

}  // namespace vuvoze
