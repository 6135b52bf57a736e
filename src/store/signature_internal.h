#pragma once
// Helpers shared by the clef, key-signature, time-signature and unify sources; not part of
// the store's interface.

#include <cstdint>

#include "store/score_blocks.h"
#include "store/store_internal.h"
#include "store/symbol_kinds.h"

namespace vuvoze {
class CStoreContext;
}  // namespace vuvoze

namespace vuvoze::detail {

// Updates the score's MIDI sequence for the symbol of `kind` at `offset` of row 0's staff
// (deleted: the record that stood there is gone), over the stretch up to the next symbol of
// that kind on the staff line.
void UpdateSymbolStretch(ScoreHeader* h, int kind, int offset, bool deleted);
// Realigns the measures of row 0's system unless the score-part's mode byte has a bit of mask.
void RealignMeasures(CStoreContext& context, uint8_t mask);

// A key: its sign and number of sharps or flats.
struct KeyValue {
  uint8_t sign = 0;
  uint8_t count = 0;
  bool operator==(const KeyValue&) const = default;
};
// The key in force before the top-level record at `place`, as the normalisation will count it
// (keys that it removes change nothing).
KeyValue KeyBefore(const StaffPlace& p, int place);
// Whether a key signature entered before the record at `place` stays after the normalisation
// of its staff.
bool KeySurvives(const StaffPlace& p, int place, KeyValue key);
// The key in force at staff x: the last key signature whose anchor lies at or before x.
KeyValue KeyAtX(const StaffPlace& p, int x);

// The top-level record offsets of the staff, the staff-end record last.
template <typename F>
void ForEachTopOffset(const StaffPlace& p, F f) {
  for (int at = 0; at <= p.staff->m_nLastRecord;) {
    if (!f(at)) return;
    const int length = GetTopRecordLength(p.At(at), p.End());
    if (length <= 0) return;
    at += length;
  }
}

}  // namespace vuvoze::detail
