#pragma once
// The graphical controllers that a score context owns: the tempo-curve buffer and the panes
// of the score's views. The sequencer subsystem, which draws and edits them, gives these
// classes their behaviour; until then they are inert: they keep what the context tells them
// and report that no pane holds changed values.

#include "platform/core/geometry.h"

namespace vuvoze {

class CScoreContext;

// The tempo curve of the graphical tempo controller, bound to one score context.
class CGrCtTempoBuffer {
 public:
  explicit CGrCtTempoBuffer(CScoreContext* context) : m_pContext(context) {}
  virtual ~CGrCtTempoBuffer() = default;
  // Binds the buffer to the context's current header and loads its events; with `reload`
  // every staff of the score is scanned again. Inert: remembers that it is attached.
  virtual void AttachScore(CScoreContext* context, bool reload);

  CScoreContext* m_pContext;
  int m_nAttachments = 0;  // how often the buffer was (re-)attached
};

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
