/*
 * Finds the accidentals printed before the heads of one stem and later settles who owns them when
 * the same ink is claimed twice. ClassifyAccidentals turns head boxes into search boxes, runs the
 * page search and stores code, box and pass in the head records. The other entry points work only
 * on those records, where -1 means no accidental, and compare the stored boxes with a rectangle or
 * with another stem's accidentals. ClassifyAccidentals therefore has to run first for them to find
 * anything.
 */
#include "recognition/driver/stem_accidentals.h"

#include <algorithm>
#include <vector>

#include "recognition/classifiers/note_accidentals.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/recog_page.h"

namespace vuvoze {

namespace {

// The accidental search over n head boxes with their position codes; on return codes[i] is
// the accidental code (0 none) and boxes[i] its box.
void SearchBeforeHeads(const CRecogPage& page, const StaveEntry& staff, Rect16* boxes, int32_t* codes, int n) {
  std::vector<int16_t> work(size_t(SignWorkWords(page)));
  FindNoteAccidentals(SignProbe{page, staff, work.data()}, boxes, codes, n);
}

// The -1 makes the ownership tests skip this head, and it also makes the next search store its
// result afresh instead of joining it to an old box.
void DropAccidental(CNoteRecord& head) {
  head.accidentalBox = Rect{};
  head.accidental = -1;
  head.accidentalPass = 0;
}

}  // namespace

int ClassifyAccidentals(CStemRecord& stem, const CStaveParams& params, int pass) {
  if (stem.headCount <= 0 || !params.page || !params.entry) return 0;
  Rect16 boxes[kMaxAccidentalHeads];
  int32_t codes[kMaxAccidentalHeads];
  CNoteRecord* records[kMaxAccidentalHeads];
  int n = 0;
  // Both array sizes bound the loop, so heads beyond kMaxAccidentalHeads in the stem's order are
  // not searched and keep their records.
  for (int i = 0; i < std::min<int>(stem.headCount, kMaxHeads) && n < kMaxAccidentalHeads; ++i) {
    CNoteRecord* head = stem.OrderedHead(i);
    if (!head) continue;
    Rect r = head->box;
    if (!head->left) r.left = stem.stemRect.left;  // a right head searches from the stem on
    boxes[n] = Rect16(r);
    // The array serves both ways: the position goes in here, and the search overwrites it with the
    // accidental code.
    codes[n] = head->position;
    records[n++] = head;
  }
  if (n == 0) return 0;
  SearchBeforeHeads(*params.page, *params.entry, boxes, codes, n);
  int given = 0;
  for (int i = 0; i < n; ++i) {
    if (codes[i] == 0) continue;
    CNoteRecord& head = *records[i];
    Rect found;
    boxes[i].ToRect(&found);
    // Joining needs a later pass than the stored one and a find wholly left of the stored box;
    // otherwise the new code and box replace the old.
    if (head.accidental > 0 && pass > head.accidentalPass && found.right <= head.accidentalBox.left) {
      // The head's accidental from an earlier search is erased from the page searched now, so
      // what is found stands left of it: the other half of a double flat, or the natural
      // printed before a sharp or a flat, when it touches; else another symbol's sign.
      if (head.accidentalBox.left - found.right > SignJoinGap(head.accidentalBox.right - head.accidentalBox.left))
        continue;
      if (codes[i] == kAccidentalFlat && head.accidental == kAccidentalFlat) head.accidental = kAccidentalDoubleFlat;
      found = UnionRect(found, head.accidentalBox);
    } else {
      head.accidental = codes[i];
    }
    head.accidentalBox = found;
    head.accidentalPass = pass;
    // The right side needs no widening because the search looks in front of the heads.
    stem.bounds.left = std::min(stem.bounds.left, head.accidentalBox.left);
    stem.bounds.top = std::min(stem.bounds.top, head.accidentalBox.top);
    stem.bounds.bottom = std::max(stem.bounds.bottom, head.accidentalBox.bottom);
    ++given;
  }
  return given;
}

bool ClaimsAccidentalRect(CStemRecord& stem, const Rect& rect, int* out) {
  bool dropped = false;
  for (int k = 0; k < std::min<int>(stem.headCount, kMaxHeads); ++k) {
    CNoteRecord& head = stem.GetNote(k);
    if (head.accidental == -1 || !RectsIntersect(head.accidentalBox, rect)) continue;
    // With a head from 100 to 120, an accidental ending at 85 leaves a gap of 15, under the width
    // of 20, and claims rect; one ending at 75 leaves 25 and is dropped.
    if (head.box.left - head.accidentalBox.right < head.box.right - head.box.left) {
      *out = 1;
      return true;
    }
    DropAccidental(head);
    dropped = true;
  }
  return dropped;
}

bool DropAccidentalsMeeting(CStemRecord& stem, const Rect& rect) {
  bool dropped = false;
  for (int k = 0; k < std::min<int>(stem.headCount, kMaxHeads); ++k) {
    CNoteRecord& head = stem.GetNote(k);
    if (head.accidental == -1 || !RectsIntersect(head.accidentalBox, rect)) continue;
    DropAccidental(head);
    dropped = true;
  }
  if (dropped) stem.UpdateBounds(1);
  return dropped;
}

// Only stem loses accidentals; other is read and never changed. With H = 80 the shared area must
// be at least 10 wide and 20 high, and boxes that lie apart give a negative extent and fail.
bool DropSharedAccidentals(CStemRecord& stem, const CStemRecord& other, const CStaveParams& params) {
  const int H = params.referenceHeight;
  bool dropped = false;
  for (int j = 0; j < std::min<int>(other.headCount, kMaxHeads); ++j) {
    const CNoteRecord& theirs = other.heads[j];
    if (theirs.accidental == -1) continue;
    const Rect& b = theirs.accidentalBox;
    for (int k = 0; k < std::min<int>(stem.headCount, kMaxHeads); ++k) {
      CNoteRecord& mine = stem.heads[k];
      if (mine.accidental == -1) continue;
      const Rect& a = mine.accidentalBox;
      const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
      const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      if (w >= H / 8 && h >= H / 4) {
        DropAccidental(mine);
        dropped = true;
      }
    }
  }
  if (dropped) stem.UpdateBounds(1);
  return dropped;
}

}  // namespace vuvoze
