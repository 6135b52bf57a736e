#pragma once
// The controller panes of a score's views, which the score context owns beside its tempo
// buffer (tempo_buffer.h). The sequencer subsystem, which draws and edits panes, gives this
// class its behaviour; until then it is inert: it keeps what the context tells it and reports
// that no pane holds changed values.

#include "platform/core/geometry.h"

namespace vuvoze {

class CScoreContext;
class CGrCtTempoBuffer;

// The controller panes of a score's views, keyed by ScorePos with the row in bits 30-31.
class CGrCtPaneManager {
 public:
  explicit CGrCtPaneManager(CScoreContext* context) : m_pContext(context) {}
  virtual ~CGrCtPaneManager() = default;
  CGrCtPaneManager(const CGrCtPaneManager&) = delete;
  CGrCtPaneManager& operator=(const CGrCtPaneManager&) = delete;

  // Destroys every pane window (they are made again by the next paint), writing changed
  // values back into the score first. True when some pane had changed values. Inert: false.
  virtual bool RebuildPanes();
  // The offset added to every pane rectangle.
  void SetOrigin(int x, int y) { m_ptOrigin = {x, y}; }

  CScoreContext* m_pContext;  // the context the panes belong to
  Point m_ptOrigin;
  int m_nRebuilds = 0;  // how often the panes were rebuilt
};

}  // namespace vuvoze
