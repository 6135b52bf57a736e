#pragma once
// CStoreContext: what store-level code (symbol cursors, text pools, staff walkers) needs of a
// score context: the store, the header version it works on, the score's running group id
// and its text styles. The score document's CScoreContext derives from it and adds the
// document's side (positions, controllers, the undo bracket).
//
// A context never owns its store or header; the score document does. A context pointed at a
// header version other than the live one must not outlive that version. Every store call
// through a context first makes the context's store current (GetScore).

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

  // Makes the store current and returns the header the context works on.
  ScoreHeader* GetScore();
  // Moves row A to row B's position down to a depth (32 score-part ... 256 staff): the
  // depth when every level down to it was reached; the depth itself, unchanged, below 32;
  // 0 when row B is not that deep or a step fails (row A may have moved partway).
  int CopyRowPosition(int rowA, int rowB, int depth);
  // The undo bracket of the score's document (see CScoreContext); a context without a
  // document records nothing.
  virtual void BeginUndo(int scope) { (void)scope; }
  virtual void EndUndo(bool commit) { (void)commit; }

  CScoreStore* m_pStore;
  ScoreHeader* m_pHeader;  // may be null
  // The running id of the score's "~" and "^" groups: a new group takes it, then it grows.
  uint16_t m_wNextSymbolId = 1;
  CTextStyleLib m_TextStyles;
};

}  // namespace vuvoze
