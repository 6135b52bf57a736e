#pragma once
// The frame of a piano roll: the piano roll above and, when the program has one, a pane of
// graphical controllers below it that shares its time axis. The frame splits its height three
// to one when it is made and keeps the panes' proportion as it is resized.

#include <QSplitter>
#include <functional>

#include "platform/gui/frame.h"

namespace vuvoze {

class CMidView;
class CDocumentBase;

// The view of a sequencer view kind (kViewPianoRoll ... kViewKaraoke) on a sequence document;
// nullptr for a kind that has no view here.
CView* CreateSequencerView(CDocTemplate& tmpl, CDocumentBase& doc, int kind);

// The top pane's new height after the frame's client height changed from lastHeight to cy,
// with panes of top and bottom pixels: their proportion is kept (the whole to the top pane
// when the bottom one has no height).
int SplitterTopHeight(int top, int bottom, int cy, int lastHeight);

class CMidiChildSplitterWnd : public CMDIChildWnd {
 public:
  // The pane under a piano roll (null: none), installed by the module that provides the
  // graphical controllers; it receives the piano roll to link with.
  using LowerPaneFactory = std::function<QWidget*(CMidView& pianoRoll, QWidget* parent)>;
  static void SetLowerPaneFactory(LowerPaneFactory factory);

  explicit CMidiChildSplitterWnd(CDocTemplate& tmpl);
  // The piano roll goes into the upper pane; the lower pane is made with it.
  void SetView(CView* view) override;
  QSplitter* Splitter() const { return m_pSplitter; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QSplitter* m_pSplitter;
  bool m_bSplitterReady = false;
  int m_nLastHeight = 0;
};

}  // namespace vuvoze
