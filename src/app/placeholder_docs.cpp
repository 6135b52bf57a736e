#include "app/placeholder_docs.h"

#include <QPainter>
#include <fstream>

#include "app/app.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsFailedToOpen = 61697;  // "Failed to open document."

}  // namespace

bool CPlaceholderDocument::OnOpenDocument(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    MessageBoxId(kIdsFailedToOpen, kMbOk | kMbIconWarning);
    return false;
  }
  return CDocumentBase::OnOpenDocument(path);
}

void CPlaceholderView::OnActivateView(bool active) {
  if (!active) return;
  if (CNoteweaveApp* app = CNoteweaveApp::Get()) app->UpdateFrameMenu(FrameMenuKind(KindBit()));
}

void CPlaceholderView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  p.setPen(palette().text().color());
  CDocumentBase* doc = GetDocument();
  QString name = doc ? QString::fromStdString(doc->GetTitle()) : QString();
  p.drawText(rect(), Qt::AlignCenter, name);
}

std::unique_ptr<CDocTemplate> MakePlaceholderTemplate(uint32_t resourceId, uint32_t kindBit) {
  return std::make_unique<CDocTemplate>(
      resourceId, [kindBit] { return std::make_unique<CPlaceholderDocument>(kindBit); }, nullptr,
      [](CDocTemplate& t, CDocumentBase& d) { return new CPlaceholderView(t, d); });
}

uint32_t FrameMenuKind(uint32_t templateBit) {
  if (templateBit & kMaskScore) return 1;
  if (templateBit & kMaskSequencer) return 30;
  if (templateBit & kMaskImage) return 32;
  return 0;
}

}  // namespace vuvoze
