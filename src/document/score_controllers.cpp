/*
 * Counts each rebuild request and reports no changed values, touching no pane.
 */
#include "document/score_controllers.h"

namespace vuvoze {

bool CGrCtPaneManager::RebuildPanes() {
  ++m_nRebuilds;
  return false;
}

}  // namespace vuvoze
