#include "recognition/driver/chord_marks.h"

#include <bit>

#include "recognition/classifiers/articulation_shapes.h"
#include "recognition/classifiers/stem_articulations.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/stave_params.h"
#include "store/rect16.h"

namespace vuvoze {

namespace {

// The box of a mark bit.
Rect& MarkBox(CStemRecord& stem, int32_t bit) { return stem.markBoxes[std::countr_zero(uint32_t(bit))]; }

// Adds the bits a detector found and keeps the rectangle of each: a for the first bit of the
// pair, b for the second.
void Keep(CStemRecord& stem, int found, int32_t bitA, int32_t bitB, const int a[4], const int b[4]) {
  stem.marks |= found;
  if (found & bitA) MarkBox(stem, bitA) = Rect{a[0], a[1], a[2], a[3]};
  if (found & bitB) MarkBox(stem, bitB) = Rect{b[0], b[1], b[2], b[3]};
}

}  // namespace

bool FindArticulations(CStemRecord& stem, const CStaveParams& params) {
  stem.marks = 0;
  if (!params.page || !params.entry) return false;
  const CRecogPage& page = *params.page;
  // The detectors work in 16-bit page coordinates, as the page's runs do.
  const Rect16 p(UnionRect(stem.headBox, stem.stemRect));
  const int probe[4] = {p.left, p.top, p.right, p.bottom};
  const int top = params.TopLineAt((p.left + p.right) / 2), bottom = top + params.referenceHeight;
  const int d = params.entry->spacing, w = params.filledHeadWidth.mean;
  int a[4] = {}, b[4] = {};
  Keep(stem, DetectFermata(page, probe, d, w, top, bottom, a, b), kMarkFermataAbove, kMarkFermataBelow, a, b);
  if (page.m_bBowings) Keep(stem, DetectBowing(page, probe, d, w, top, bottom, a, b), kMarkDownBow, kMarkUpBow, a, b);
  Keep(stem, DetectAccent(page, probe, d, w, top, bottom, a, b), kMarkAccentAbove, kMarkAccentBelow, a, b);
  Keep(stem, DetectSoftAccent(page, probe, d, w, top, bottom, a, b), kMarkSoftAccentAbove, kMarkSoftAccentBelow, a, b);
  Keep(stem, DetectTenuto(page, probe, d, w, a, b), kMarkTenutoAbove, kMarkTenutoBelow, a, b);
  // A fermata's own dot is no staccato.
  if (!(stem.marks & (kMarkFermataAbove | kMarkFermataBelow)))
    Keep(stem, DetectStaccato(page, probe, d, a, b), kMarkStaccatoAbove, kMarkStaccatoBelow, a, b);
  return stem.marks != 0;
}

bool DropTenutoAtLedger(CStemRecord& stem, const Rect& ledgerBox, const CStaveParams& params) {
  if (!(stem.marks & (kMarkTenutoAbove | kMarkTenutoBelow))) return false;
  const int grow = (params.referenceHeight + 5) / 10;
  const Rect ledger{ledgerBox.left, ledgerBox.top - grow, ledgerBox.right, ledgerBox.bottom + grow};
  bool cleared = false;
  for (int32_t bit : {kMarkTenutoBelow, kMarkTenutoAbove}) {
    if ((stem.marks & bit) && RectsIntersect(MarkBox(stem, bit), ledger)) {
      stem.marks &= ~bit;
      cleared = true;
    }
  }
  return cleared;
}

}  // namespace vuvoze
