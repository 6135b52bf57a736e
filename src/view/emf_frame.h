#pragma once
// CEMFFrame: the window of one open score. Its content is a splitter of at most two panes,
// each a score view: one pane shows the score; a second (the scanned page above the score)
// is split off on request (message 0x800) when the row's page names an image file that can
// be found and the score's sequence is idle.

#include <QSplitter>

#include "platform/gui/frame.h"

namespace vuvoze {

class CEMFView;

// The score window asks its splitter for a second pane with this message (wParam: the upper
// pane's height).
constexpr uint32_t WM_SPLITSCOREVIEW = 0x800;

// The upper pane's height in a window of frameHeight with two panes: half of what the panes
// share, at least 20.
int UpperPaneHeight(int frameHeight, int scrollBarHeight);

class CEMFSplitter : public QSplitter, public CMessageTarget {
 public:
  explicit CEMFSplitter(QWidget* parent);
  int RowCount() const { return count(); }
  // Splits off an upper pane of height; refused (true, nothing split) while the page names
  // no image file that can be found or the score's sequence plays or records. Returns true.
  bool SplitRow(int height);
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  // Whether the page the view stands on has an image file that can be found.
  static bool CanShowPageImage(CEMFView& view);
  // Playback gives the score the whole window: the image pane goes, and comes back (message
  // 0x800) once playback has stopped.
  void RemoveImagePane();

  // What playback did to this window: kNoFollow; kFollowing in one pane; kImagePaneRemoved
  // when the window had two panes and gave up the image pane for it.
  enum PlaySplitState { kNoFollow = 0, kFollowing = 1, kImagePaneRemoved = 2 };
  PlaySplitState m_nPlaySplitState = kNoFollow;

 protected:
  bool event(QEvent* e) override;
};

class CEMFFrame : public CMDIChildWnd {
 public:
  explicit CEMFFrame(CDocTemplate& tmpl);
  void SetView(CView* view) override;
  CEMFSplitter* Splitter() const { return m_pSplitter; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  CEMFSplitter* m_pSplitter;
};

}  // namespace vuvoze
