#pragma once
// The stand-in for the views not built yet (the sequences' views): one that shows its
// document's name, so that the frame can open, show, switch and close their windows. The
// space bar plays and pauses its sequence, as Realtime > Play does.

#include <cstdint>

#include "platform/gui/frame.h"

namespace vuvoze {

class CPlaceholderView : public CView {
 public:
  using CView::CView;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

// The view kind a template bit stands for in UpdateFrameMenu (1 score, 30 sequencer, 32
// image).
uint32_t FrameMenuKind(uint32_t templateBit);

}  // namespace vuvoze
