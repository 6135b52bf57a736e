#include "view/emf_frame.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

#include "document/emf_doc.h"
#include "view/emf_view.h"
#include "view/view_environment.h"

namespace vuvoze {
namespace {

// Pixels between the two panes that neither takes, and the least upper pane.
constexpr int kPaneSeparation = 10;
constexpr int kMinUpperPane = 20;

}  // namespace

int UpperPaneHeight(int frameHeight, int scrollBarHeight) {
  return std::max(kMinUpperPane, (frameHeight - scrollBarHeight - kPaneSeparation) >> 1);
}

CEMFSplitter::CEMFSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent) { setChildrenCollapsible(false); }

bool CEMFSplitter::CanShowPageImage(CEMFView& view) {
  // The request is posted: the score may have closed before it arrives.
  return view.GetDocument() && view.Document().ResolvePageImagePath(view.Row());
}

bool CEMFSplitter::SplitRow(int height) {
  if (count() >= 2) return true;
  auto* view = count() > 0 ? dynamic_cast<CEMFView*>(widget(0)) : nullptr;
  if (!view || !CanShowPageImage(*view)) return true;
  // While the score plays it keeps the whole window.
  const CScoreViewEnvironment& env = view->Environment();
  if (env.isSequenceIdle && !env.isSequenceIdle(view->Document())) return true;
  // The scanned page goes above the score, at the score pane's zoom, layout and place.
  auto* image = new CEMFView(view->GetTemplate(), view->Document(), view->Environment());
  image->BecomeImagePane(*view);
  insertWidget(0, image);
  const int total = std::max(0, this->height());
  const int upper = total > 0 ? UpperPaneHeight(total, QScrollBar(Qt::Horizontal).sizeHint().height()) : height;
  setSizes({upper, std::max(0, total - upper)});
  image->show();
  image->OnUpdate(nullptr, kHintRelayout, nullptr);
  view->ScrollPartner();
  return true;
}

void CEMFSplitter::RemoveImagePane() {
  if (count() < 2) return;
  auto* image = dynamic_cast<CEMFView*>(widget(0));
  if (!image || !image->IsImagePane()) return;
  delete image;
}

intptr_t CEMFSplitter::OnMessage(uint32_t message, uintptr_t wParam, intptr_t) {
  if (message == WM_SPLITSCOREVIEW && count() < 2) SplitRow(int(wParam));
  return 0;
}

bool CEMFSplitter::event(QEvent* e) { return DeliverMessage(this, e) || QSplitter::event(e); }

CEMFFrame::CEMFFrame(CDocTemplate& tmpl) : CMDIChildWnd(tmpl), m_pSplitter(new CEMFSplitter(this)) {
  setWidget(m_pSplitter);
}

void CEMFFrame::SetView(CView* view) {
  m_pSplitter->addWidget(view);
  CMDIChildWnd::SetView(view);
}

void CEMFFrame::resizeEvent(QResizeEvent* e) {
  CMDIChildWnd::resizeEvent(e);
  if (m_pSplitter->count() != 2 || isMinimized()) return;
  const int scrollBar = QScrollBar(Qt::Horizontal).sizeHint().height();
  const int upper = UpperPaneHeight(m_pSplitter->height(), scrollBar);
  m_pSplitter->setSizes({upper, std::max(0, m_pSplitter->height() - upper)});
}

}  // namespace vuvoze
