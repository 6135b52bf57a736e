#include "document/score_controllers.h"

namespace vuvoze {

void CGrCtTempoBuffer::AttachScore(CScoreContext* context, bool) {
  m_pContext = context;
  ++m_nAttachments;
}

bool CGrCtPaneManager::RebuildPanes() {
  ++m_nRebuilds;
  return false;
}

}  // namespace vuvoze
