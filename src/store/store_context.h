#pragma once
// CStoreContext: what store-level code (symbol cursors, text pools, staff walkers) needs of a
// score context: the store (with the score's units, page geometry and symbol ids), the header
// version it works on and the score's text styles. The score document's CScoreContext derives from it and adds the
// document's side (positions, controllers, the undo bracket).
//
// A context never owns its store or header; the score document does. A context pointed at a
// header version other than the live one must not outlive that version.

#include <cstdint>

#include "store/score_blocks.h"
#include "store/text_styles.h"

namespace vuvoze {

class CStoreContext {
 public:
  CStoreContext(CScoreStore* store, ScoreHeader* header) : m_pStore(store), m_pHeader(header) {}
  virtual ~CStoreContext() = default;
  CStoreContext(const CStoreContext&) = delete;
  CStoreContext& operator=(const CStoreContext&) = delete;

  // The header the context works on.
  ScoreHeader* GetScore() const { return m_pHeader; }
  // Moves row A to row B's position down to a depth (32 score-part ... 256 staff): the
  // depth when every level down to it was reached; the depth itself, unchanged, below 32;
  // 0 when row B is not that deep or a step fails (row A may have moved partway).
  int CopyRowPosition(int rowA, int rowB, int depth);
  // The undo bracket of the score's document (see CScoreContext); a context without a
  // document records nothing.
  virtual void BeginUndo(int scope) { (void)scope; }
  virtual void EndUndo(bool commit) { (void)commit; }

  // What the score's editor answers about places and stem links (CScoreContext); a context
  // without an editor answers that it has nothing. Positions are packed one byte per level:
  // score-part in bits 24-31, page 16-23, system 8-15, staff 0-7.
  // The row's position; 0xFFFFFFFF here.
  virtual uint32_t GetRowPosition(int row) {
    (void)row;
    return 0xFFFFFFFFu;
  }
  // The same staff (by part-staff number, else by index) in the next system, across pages;
  // *out its position. 1 when found, 0 when not; -1 here.
  virtual int GetNextSystemStaff(uint32_t pos, uint32_t* out, bool byPartStaff, int row) {
    (void)pos, (void)out, (void)byPartStaff, (void)row;
    return -1;
  }
  // Repairs the stem links at the edges of the staff at pos (see RepairEdgeLinks) and writes
  // the staff of the previous system to *before when a backward link remains, the staff of the
  // next system to *after when a forward link remains. The row is put back. The
  // kEdgeLink... flags that remain; 0 here.
  virtual int CheckEdgeLinks(int row, uint32_t pos, uint32_t* before, uint32_t* after) {
    (void)row, (void)pos, (void)before, (void)after;
    return 0;
  }

  CScoreStore* m_pStore;
  ScoreHeader* m_pHeader;  // may be null
  CTextStyleLib m_TextStyles;
};

}  // namespace vuvoze
