#include "recognition/driver/stem_accidentals.h"

#include <algorithm>
#include <vector>

#include "recognition/classifiers/note_accidentals.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/recog_page.h"

namespace vuvoze {

int FindStemAccidentals(const CRecogPage& page, const StaveEntry& staff, CStemRecord& stem) {
  Rect16 boxes[kMaxAccidentalHeads];
  int32_t codes[kMaxAccidentalHeads];
  CNoteRecord* records[kMaxAccidentalHeads];
  int n = 0;
  for (int k = 0; k < std::min<int>(stem.headCount, kMaxHeads) && n < kMaxAccidentalHeads; ++k) {
    CNoteRecord& head = stem.heads[k];
    if (!head.kept) continue;
    boxes[n] = Rect16(head.box);
    codes[n] = head.position;
    records[n++] = &head;
  }
  if (n == 0) return 0;
  std::vector<int16_t> work(size_t(SignWorkWords(page)));
  FindNoteAccidentals(SignProbe{page, staff, work.data()}, boxes, codes, n);
  int found = 0;
  for (int i = 0; i < n; ++i) {
    if (codes[i] == 0) {
      records[i]->accidental = -1;
      records[i]->accidentalBox = Rect{};
      continue;
    }
    records[i]->accidental = codes[i];
    boxes[i].ToRect(&records[i]->accidentalBox);
    ++found;
  }
  return found;
}

}  // namespace vuvoze
