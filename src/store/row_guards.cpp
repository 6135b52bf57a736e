/*
 * Saves where cursor rows stand and puts them back, by level indices or by a full record position.
 * The guards keep the context and ask it for its score again on restore, so no header address is
 * held in between. Save clears the old state before it checks its arguments, so a refused save
 * leaves a guard that restores nothing.
 */
#include "store/row_guards.h"

#include "store/store_context.h"
#include "store/store_rows.h"

namespace vuvoze {

CRowPosition::CRowPosition(CStoreContext* context, int row, bool fallBack) { Save(context, row, fallBack); }

CRowPosition::~CRowPosition() { Restore(); }

void CRowPosition::Save(CStoreContext* context, int row, bool fallBack) {
  m_bFallBack = fallBack;
  m_pContext = nullptr;
  m_nRow = -1;
  m_nPart = m_nPage = m_nSystem = m_nStaff = -1;
  if (!context || row < 0 || row >= kCursorRows) return;
  m_pContext = context;
  m_nRow = row;
  ScoreHeader* h = context->GetScore();
  m_nPart = GetPartIndex(h, row);
  m_nPage = GetPageIndex(h, row);
  m_nSystem = GetSystemIndex(h, row);
  m_nStaff = GetStaffIndex(h, row);
}

void CRowPosition::Restore() {
  if (!m_pContext || m_nRow < 0) return;
  ScoreHeader* h = m_pContext->GetScore();
  LeavePart(h, m_nRow);
  const int saved[] = {m_nPart, m_nPage, m_nSystem, m_nStaff};
  int (*steps[])(ScoreHeader*, int, int) = {GoToPart, GoToPage, GoToSystem, GoToStaff};
  for (int level = 0; level < 4; ++level) {
    if (saved[level] < 0) break;
    if (steps[level](h, m_nRow, saved[level])) continue;
    // Deeper saved indices are still tried under the substitute: if part 2 is gone, the row enters
    // part 0 and then tries its saved page there.
    if (!m_bFallBack || !steps[level](h, m_nRow, 0)) break;
  }
}

CAllRowPositions::CAllRowPositions(CStoreContext* context) {
  for (int r = 0; r < kCursorRows; ++r) m_aRow[r].Save(context, r, false);
  // Set after the loop because Save overwrites the flag.
  m_aRow[kEditRow].m_bFallBack = true;
}

CRecordPosition::CRecordPosition(CStoreContext* context, int row, bool restore) {
  Save(context, row);
  // Save clears the flag, so arming must follow it; a refused save has no context and stays
  // unarmed.
  m_bRestore = restore && m_pContext;
}

CRecordPosition::~CRecordPosition() {
  if (m_bRestore) Restore();
}

void CRecordPosition::Save(CStoreContext* context, int row) {
  m_bRestore = false;
  m_pContext = nullptr;
  m_nRow = -1;
  m_Position = {};
  if (!context || row < 0 || row >= kCursorRows) return;
  m_pContext = context;
  m_nRow = row;
  SavePosition(context->GetScore(), row, &m_Position);
}

bool CRecordPosition::Restore() {
  if (!m_pContext) return false;
  return RestorePosition(m_pContext->GetScore(), m_nRow, &m_Position) != 0;
}

}  // namespace vuvoze
