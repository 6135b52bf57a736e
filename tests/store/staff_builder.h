#pragma once
// Hand-built record streams for tests: appends records of any kind at the end of a row's
// staff (before its staff-end record) with the fields a test sets. Free of any test
// framework.

#include <cstdint>

#include "store/store.h"

namespace vuvoze::test {

class StaffBuilder {
 public:
  StaffBuilder(ScoreHeader* h, int row) : m_h(h), m_row(row) {}

  // A record of `kind` (its default length, or `length`) before the staff-end record, with
  // the rectangle left x .. x + width over the staff's height (kinds with a rectangle). Its
  // offset, or -1.
  int Append(int kind, int x = 0, int width = 0, int length = -1) {
    const StaffBlock* sb = m_h->m_aRow[m_row].m_pStaff;
    if (!sb || SeekRecord(m_h, m_row, sb->m_nLastRecord) < 0) return -1;
    const int n = length > 0 ? length : g_SymbolKinds[kind].m_nLength;
    SymbolRecord* r = InsertKindRecord(m_h, m_row, n, kind);
    if (!r) return -1;
    if (KindHasRect(kind)) r->m_rcBounds = Rect16(x, 0, x + width, m_h->m_aRow[m_row].m_pStaff->m_rcStaff.Height());
    return GetRecordOffset(m_h, m_row);
  }
  // A chord column of `stems` stems (low nibble of +16).
  int Column(int x, int stems, int kind = SK_CHORD_COLUMN) {
    const int at = Append(kind, x, 20);
    if (at >= 0) SetRecU8(At(at), 16, uint8_t(stems));
    return at;
  }
  // A stem of value code `value` with flags (+18, the note count in the high nibble).
  int Stem(int x, int value, int flags) {
    const int at = Append(SK_STEM, x, 4);
    if (at >= 0) {
      SetRecU8(At(at), 16, uint8_t(value));
      SetRecU8(At(at), 18, uint8_t(flags));
    }
    return at;
  }
  // A note at staff position `position` (+16) with its side and cross-staff flags (+10)
  // and links (+11).
  int Note(int position, int flags = 0, int links = 0) {
    const int at = Append(SK_NOTE);
    if (at >= 0) {
      SetRecU8(At(at), 16, uint8_t(position));
      SetRecU8(At(at), 10, uint8_t(flags));
      SetRecU8(At(at), 11, uint8_t(links));
    }
    return at;
  }
  // A barline of `type` (+22).
  int Barline(int x, int type = 129) {
    const int at = Append(SK_BARLINE, x, 2);
    if (at >= 0) SetRecU8(At(at), 22, uint8_t(type));
    return at;
  }

  uint8_t* At(int offset) const { return m_h->m_aRow[m_row].m_pStaff->RecordArea() + offset; }

 private:
  ScoreHeader* m_h;
  int m_row;
};

}  // namespace vuvoze::test
