#include "app/placeholder_docs.h"

#include <QPainter>

#include "app/app.h"

namespace vuvoze {

void CPlaceholderView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  p.setPen(palette().text().color());
  CDocumentBase* doc = GetDocument();
  QString name = doc ? QString::fromStdString(doc->GetTitle()) : QString();
  p.drawText(rect(), Qt::AlignCenter, name);
}

uint32_t FrameMenuKind(uint32_t templateBit) {
  if (templateBit & kMaskScore) return 1;
  if (templateBit & kMaskSequencer) return 30;
  if (templateBit & kMaskImage) return 32;
  return 0;
}

}  // namespace vuvoze
