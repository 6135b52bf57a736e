#pragma once
// A cursor row's position saved for one scope: the conversion walks a score with a row of
// its own choosing and puts it back where its caller left it, record offsets included.

#include "store/score_blocks.h"
#include "store/store_rows.h"

namespace vuvoze {

class CSavedRow {
 public:
  CSavedRow(ScoreHeader* h, int row) : m_h(h), m_row(row) { m_bSaved = h && SavePosition(h, row, &m_pos) != 0; }
  ~CSavedRow() { Restore(); }
  CSavedRow(const CSavedRow&) = delete;
  CSavedRow& operator=(const CSavedRow&) = delete;

  // Puts the row back now (again at the end of the scope).
  void Restore() {
    if (!m_bSaved) return;
    LeaveToHeader(m_h, m_row);
    RestorePosition(m_h, m_row, &m_pos);
  }

 private:
  ScoreHeader* m_h;
  int m_row;
  StorePosition m_pos{};
  bool m_bSaved = false;
};

}  // namespace vuvoze
