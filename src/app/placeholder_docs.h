#pragma once
// The stand-in for the sequencer's views, which are not built yet: a window on a sequence
// that shows its name, or the name and size of the one track it shows, so that the frame can
// open, show, switch and close its windows and a recording has a track to go into. It
// answers the sequence document as a view of its kind (the first window of a sequence shows
// all of it, as an overview does). The space bar plays and pauses its sequence, as Realtime
// > Play does.

#include <cstdint>
#include <memory>
#include <string>

#include "midi/sequence_views.h"
#include "platform/gui/frame.h"
#include "sequencer/mid_doc_commands.h"

namespace vuvoze {

class CPlaceholderView : public CView, public ISequenceView {
 public:
  // kind: a view kind of the sequence document (kViewOverview for the whole song).
  CPlaceholderView(CDocTemplate& tmpl, CDocumentBase& doc, int kind);

  // ---- ISequenceView ----
  int GetViewKind() const override { return m_nKind; }
  int GetViewTrack() const override { return m_nTrack; }
  void SetViewTrack(int track, int channelSlot) override;
  int GetChannelSlot() const override { return m_nChannelSlot; }
  // The sequence document's commands, forwarded with this view (its track and voice).
  CCmdTarget* GetDocumentTarget() const override;
  void SetHorzExtent(int32_t) override {}
  std::string GetFrameText() const override;
  void SetFrameText(const std::string& text) override;
  void MinimizeFrame() override;
  void ShowFrame() override;
  void MoveFrameToTopLeft() override;
  void ActivateFrame() override;
  bool IsFrameActive() const override;
  void DestroyFrame() override;
  // Both bases observe the document; the view's own handling is the one.
  void OnUpdate(IDocumentObserver* sender, long hint, void* object) override { CView::OnUpdate(sender, hint, object); }
  void OnDocumentGone() override { CView::OnDocumentGone(); }

  // The line the view shows.
  QString Caption() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  int m_nKind;
  int m_nTrack;
  int m_nChannelSlot = 1;
  mutable std::unique_ptr<CMidDocCommands> m_pCommands;
};

// The view kind a template bit stands for in UpdateFrameMenu (1 score, 30 sequencer, 32
// image).
uint32_t FrameMenuKind(uint32_t templateBit);

}  // namespace vuvoze
