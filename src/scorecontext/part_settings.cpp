// A score-part's heading data: the layout it keeps from its scanned page, what its first page
// shows, its name.

#include <cstring>

#include "scorecontext/score_context.h"

namespace vuvoze {

int CScoreContext::ClearScannedLayout(int row) {
  ScorePart* part = GetPartBlock(row);
  if (!part) return 0;
  part->m_bFlags = uint8_t(part->m_bFlags & ~kScannedLayoutBits);
  return 1;
}

int CScoreContext::SetPageHeadingFlags(int row, uint8_t flags) {
  ScorePart* part = GetPartBlock(row);
  if (!part) return 0;
  part->m_aSettingBytes[0] = flags;
  return 1;
}

int CScoreContext::SetPartName(int row, const char* name) {
  ScorePart* part = GetPartBlock(row);
  if (!part || !name) return 0;
  const size_t n = strnlen(name, sizeof part->m_szName - 1);
  std::memset(part->m_szName, 0, sizeof part->m_szName);
  std::memcpy(part->m_szName, name, n);
  return 1;
}

}  // namespace vuvoze
