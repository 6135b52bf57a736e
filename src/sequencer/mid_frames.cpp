/*
 * Creates sequencer views by kind and runs a frame that stacks a piano roll above an optional
 * second pane. The factory for that pane must be installed before SetView, which calls it once;
 * after that resizeEvent divides the height anew, measuring each change against m_nLastHeight.
 */
#include "sequencer/mid_frames.h"

#include <QResizeEvent>
#include <algorithm>

#include "sequencer/event_list.h"
#include "sequencer/karaoke_view.h"
#include "sequencer/mid_view.h"
#include "sequencer/overview_view.h"

namespace vuvoze {
namespace {

// One factory serves all frames. As a local static it is built on first use, so it can be set even
// during static initialisation.
CMidiChildSplitterWnd::LowerPaneFactory& LowerPane() {
  static CMidiChildSplitterWnd::LowerPaneFactory factory;
  return factory;
}

// The least height of the upper pane.
constexpr int kMinTopHeight = 5;

}  // namespace

CView* CreateSequencerView(CDocTemplate& tmpl, CDocumentBase& doc, int kind) {
  switch (kind) {
    case kViewPianoRoll: return new CMidView(tmpl, doc);
    case kViewEventList: return new CElstView(tmpl, doc);
    case kViewOverview: return new COverView(tmpl, doc);
    case kViewKaraoke: return new CKaraokeView(tmpl, doc);
    default: return nullptr;
  }
}

// Panes of 300 and 100 with the height going from 400 to 800 give a total of 800 and a ratio of 3;
// the lower pane gets 800 / 4 = 200, the upper 600.
int SplitterTopHeight(int top, int bottom, int cy, int lastHeight) {
  const int total = top + bottom + cy - lastHeight;
  if (bottom <= 0) return std::max(0, total);
  const double ratio = double(top) / double(bottom);
  return std::max(0, total - int(total / (ratio + 1) + 0.5));
}

void CMidiChildSplitterWnd::SetLowerPaneFactory(LowerPaneFactory factory) { LowerPane() = std::move(factory); }

CMidiChildSplitterWnd::CMidiChildSplitterWnd(CDocTemplate& tmpl) : CMDIChildWnd(tmpl) {
  m_pSplitter = new QSplitter(Qt::Vertical);
  m_pSplitter->setChildrenCollapsible(false);
  setWidget(m_pSplitter);
}

void CMidiChildSplitterWnd::SetView(CView* view) {
  m_pSplitter->addWidget(view);
  CMDIChildWnd::SetView(view);
  // Only a piano roll has controllers under it (an overview is a roll of every track).
  auto* roll = dynamic_cast<CMidView*>(view);
  if (roll && roll->GetViewKind() != kViewPianoRoll) roll = nullptr;
  QWidget* lower = roll && LowerPane() ? LowerPane()(*roll, m_pSplitter) : nullptr;
  if (lower) {
    m_pSplitter->addWidget(lower);
    const int h = std::max(0, height());
    m_pSplitter->setSizes({h - h / 4, h / 4});
  }
  m_bSplitterReady = true;
}

void CMidiChildSplitterWnd::resizeEvent(QResizeEvent* e) {
  const int cy = e->size().height();
  if (!m_bSplitterReady || m_pSplitter->count() != 2 || isMinimized()) {
    CMDIChildWnd::resizeEvent(e);
    return;
  }
  // Read before the base class handles the event, since its layout may already change the pane
  // sizes the proportion is taken from.
  const QList<int> sizes = m_pSplitter->sizes();
  int top = std::max(kMinTopHeight, SplitterTopHeight(sizes[0], sizes[1], cy, m_nLastHeight));
  CMDIChildWnd::resizeEvent(e);
  const int total = std::max(0, m_pSplitter->height());
  // The first real size splits three to one (the frame had no height when its panes came).
  if (m_nLastHeight == 0) top = std::max(kMinTopHeight, total - total / 4);
  m_pSplitter->setSizes({top, std::max(0, total - top)});
  m_nLastHeight = cy;
}

}  // namespace vuvoze
