/*
 * Puts one cursor row where another stands by replaying its indices from the part level down.
 */
#include "store/store_context.h"

#include "store/store_blocks.h"
#include "store/store_rows.h"

namespace vuvoze {

int CStoreContext::CopyRowPosition(int rowA, int rowB, int depth) {
  if (depth < kDepthPart) return depth;
  ScoreHeader* h = GetScore();
  // Read before row A moves, because each step may change what a shared row reports.
  const int indices[] = {GetPartIndex(h, rowB), GetPageIndex(h, rowB), GetSystemIndex(h, rowB), GetStaffIndex(h, rowB)};
  int (*steps[])(ScoreHeader*, int, int) = {GoToPart, GoToPage, GoToSystem, GoToStaff};
  // Codes double per level: depth 128 steps through 32, 64 and 128, then returns at 256.
  for (int level = 0, code = kDepthPart; level < 4; ++level, code *= 2) {
    if (depth < code) return depth;
    if (indices[level] < 0 || !steps[level](h, rowA, indices[level])) return 0;
  }
  return depth;
}

}  // namespace vuvoze
