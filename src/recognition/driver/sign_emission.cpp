/*
 * Turns the recognised pedal and dynamics marks into score records and marks their boxes in the
 * mask. Both entry points walk the same order table, so a kind absent from it is neither written
 * nor masked. EmitSignLists moves row to a staff before WriteSign runs, because WriteSign takes
 * its staff block from row's cursor.
 */
#include "recognition/driver/sign_emission.h"

#include <algorithm>
#include <vector>

#include "recognition/classifiers/sign_pass.h"
#include "recognition/geometry/recog_mask.h"
#include "recognition/geometry/stave_params.h"
#include "store/playback_values.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/staff_block.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr int kSignRecordBytes = 18;
constexpr int kSignValueOffset = 16;
constexpr int kSignVelocityOffset = 17;

// The order in which the lists reach the score: pedals before dynamics.
constexpr SignMark kEmissionOrder[] = {kMarkPedalDown, kMarkPedalUp, kMarkPP, kMarkP,   kMarkMP, kMarkFP,
                                       kMarkMF,        kMarkF,       kMarkFF, kMarkSFZ, kMarkSF};

// One mark on row's current staff, its box relative to the staff block; false when the store
// refused it.
bool WriteSign(ScoreHeader* header, int row, const SignItem& item, SignMark mark) {
  const StoreCursor* cursor = GetStoreCursor(header, row);
  if (!cursor || !cursor->m_pStaff) return false;
  const Rect16 block = cursor->m_pStaff->m_rcStaff;
  const bool pedal = IsPedalMark(mark);
  SymbolRecord* r =
      CreateRecordAtX(header, row, item.box[0] - block.left, kSignRecordBytes, pedal ? SK_PEDAL_MARK : SK_DYNAMIC);
  if (!r) return false;
  // Page coordinates become offsets from the block's corner: with the block at (100, 400), a box
  // from (150, 420) to (170, 440) is stored as (50, 20) to (70, 40).
  r->m_rcBounds = Rect16(int16_t(item.box[0] - block.left), int16_t(item.box[1] - block.top),
                         int16_t(item.box[2] - block.left), int16_t(item.box[3] - block.top));
  r->m_nAnchorOffset = 0;
  const int code = MarkInfo(mark).code;
  SetRecU8(r, kSignValueOffset, uint8_t(code));
  if (!pedal) SetRecU8(r, kSignVelocityOffset, uint8_t(GetDynamicsVelocity(code)));
  return true;
}

}  // namespace

int EmitSignLists(const CSignLists& lists, ScoreHeader* header, int row) {
  int written = 0;
  for (SignMark mark : kEmissionOrder) {
    // A copy, so that sorting leaves the caller's lists in their order.
    std::vector<SignItem> items = lists.Items(mark);
    // By staff, and right to left within a staff, as the other lists are written.
    std::stable_sort(items.begin(), items.end(), [](const SignItem& a, const SignItem& b) {
      return a.staff < b.staff || (a.staff == b.staff && a.box[0] > b.box[0]);
    });
    bool onStaff = false;
    for (size_t i = 0; i < items.size(); ++i) {
      // Sorting has grouped the staves, so one seek serves a whole group; if it fails, onStaff
      // stays false and that staff's marks are skipped and not counted.
      if (i == 0 || items[i].staff != items[i - 1].staff) onStaff = SeekStaffOnPage(header, row, items[i].staff) != 0;
      if (onStaff && WriteSign(header, row, items[i], mark)) ++written;
    }
  }
  return written;
}

void MarkSignLists(const CSignLists& lists, CRecogMask& mask) {
  for (SignMark mark : kEmissionOrder)
    for (const SignItem& s : lists.Items(mark)) mask.MarkRect(s.box[0], s.box[1], s.box[2], s.box[3]);
}

}  // namespace vuvoze
