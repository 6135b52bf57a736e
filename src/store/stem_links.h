#pragma once
// Stem links across barlines: a single note linked to the next single note of its voice in
// the next measure, also in the next system or on the next page. The link lives in the two
// stems' link bytes (chord_cursors.h); this header holds the guard the link operations of
// CStemCursor share and the store-side entries that reach the score editor of a score.
//
// A link's partner searches move row 3; CStemLinkScope makes row 3 free for them and puts
// every row back afterwards.

#include <cstdint>

#include "store/row_guards.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

class CStemCursor;

class CStemLinkScope {
 public:
  // Prepares row 3 for a search from the cursor's stem: a cursor on row 3 is moved to row 0
  // (row 0's position saved), any other row's position is copied onto row 3 (row 3's
  // position saved). IsReady tells whether that succeeded.
  explicit CStemLinkScope(CStemCursor& cursor);
  // Puts the saved rows back and the cursor on its own row again.
  ~CStemLinkScope();
  CStemLinkScope(const CStemLinkScope&) = delete;
  CStemLinkScope& operator=(const CStemLinkScope&) = delete;

  bool IsReady() const { return m_bReady; }

  bool m_bReady = false;
  bool m_bSwitched = false;  // the cursor was moved from row 3 to row 0
  CStemCursor* m_pCursor = nullptr;
  StorePosition m_Saved{};  // the row made free (row 0 or row 3)
  int m_nSavedRow = -1;
  bool m_bRestore = false;
  StorePosition m_Cursor{};  // row 3's position when the cursor was switched from it
};

// The stem-link operations over a score's staves, through the context given (its undo bracket
// and its answers about places: see CStoreContext).
// Unlinks the stem at `offset` of the row's staff without updating the sequence; its code.
int StoreUnlinkStem(CStoreContext& context, int row, int offset);
// Clears every link of the row's staff whose partner is missing or does not link back (a
// partner that links the wrong way loses its link too).
void RepairStemLinks(CStoreContext& context, int row);
// Repairs the stem links of every staff of a scope (32 the score, 64 the part, 128 the page,
// 256 the system) of row 0's place, row 0 put back.
void StoreRepairStemLinks(CStoreContext& context, int scope);
// The smallest non-zero CheckLink code over the linked single-note stems of the row's staff;
// 0 when none.
int StoreFindStemLinks(CStoreContext& context, int row);

// Links at the edges of a staff: a backward link of a voice's first stem and a forward link of
// its last stem reach into the previous or next system.
constexpr int kEdgeLinkBackward = 1;
constexpr int kEdgeLinkForward = 2;
// Repairs (CStemCursor::RepairLink) the first stem of each voice of the row's current staff
// when it links backward and the last stem of each voice when it links forward; the stems in
// between are left alone. The kEdgeLink... flags of the links that remain.
int RepairEdgeLinks(CStoreContext* context, int row);

}  // namespace vuvoze
