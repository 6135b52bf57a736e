#include "app/placeholder_docs.h"

#include <QPainter>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsFailedToOpen = 61697;  // "Failed to open document."
constexpr uint32_t kIdsFailedToSave = 61698;  // "Failed to save document."
constexpr uint32_t kIdsNotAnImage = 65282;    // "%1 is not a page image ..."

}  // namespace

bool CPlaceholderDocument::OnOpenDocument(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    MessageBoxId(kIdsFailedToOpen, kMbOk | kMbIconWarning);
    return false;
  }
  // A page image must be one: an empty file or a text named .tif is refused, not shown.
  if (m_nKindBit & kMaskImage) {
    char head[4] = {};
    in.read(head, sizeof head);
    const std::string magic(head, size_t(in.gcount()));
    const bool image = magic == std::string("II*\0", 4) || magic == std::string("MM\0*", 4) ||
                       magic.rfind("BM", 0) == 0 || magic == "%PDF";
    if (!image) {
      MessageBoxId(kIdsNotAnImage, kMbOk | kMbIconWarning, 0, path);
      return false;
    }
  }
  return CDocumentBase::OnOpenDocument(path);
}

bool CPlaceholderDocument::OnSaveDocument(const std::string& path) {
  // The page is kept as the file it was read from: saving it elsewhere copies that file.
  std::error_code ec;
  if (path != GetPathName() &&
      !std::filesystem::copy_file(GetPathName(), path, std::filesystem::copy_options::overwrite_existing, ec)) {
    MessageBoxId(kIdsFailedToSave, kMbOk | kMbIconWarning);
    return false;
  }
  return CDocumentBase::OnSaveDocument(path);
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
