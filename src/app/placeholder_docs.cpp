#include "app/placeholder_docs.h"

#include <QKeyEvent>
#include <QPainter>

#include "app/app.h"
#include "app/mainframe.h"
#include "app/sequence_commands.h"
#include "midi/mid_doc.h"

namespace vuvoze {

void CPlaceholderView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  p.setPen(palette().text().color());
  CDocumentBase* doc = GetDocument();
  QString name = doc ? QString::fromStdString(doc->GetTitle()) : QString();
  p.drawText(rect(), Qt::AlignCenter, name);
}

void CPlaceholderView::keyPressEvent(QKeyEvent* e) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && dynamic_cast<CMidDoc*>(GetDocument()) && app &&
      app->m_pMainFrame) {
    app->m_pMainFrame->route(ID_REALTIME_PLAY);
    return;
  }
  CView::keyPressEvent(e);
}

uint32_t FrameMenuKind(uint32_t templateBit) {
  if (templateBit & kMaskScore) return 1;
  if (templateBit & kMaskSequencer) return 30;
  if (templateBit & kMaskImage) return 32;
  return 0;
}

}  // namespace vuvoze
