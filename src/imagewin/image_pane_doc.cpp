#include "imagewin/image_pane_doc.h"

#include "images/engine_image.h"
#include "imagewin/image_doc.h"

namespace vuvoze {
namespace {

// Not one of the image editor's documents: it is counted with none of their kind.
CImageEnvironment PaneEnvironment() {
  CImageEnvironment env;
  env.kindBit = 0;
  return env;
}

}  // namespace

CImagePaneDoc::CImagePaneDoc() : m_env(PaneEnvironment()), m_pDoc(std::make_unique<CImageDoc>(m_env)) {}

CImagePaneDoc::~CImagePaneDoc() = default;

const EngineImage* CImagePaneDoc::GetPage(int index) const { return m_pDoc->GetPage(index); }

int CImagePaneDoc::GetPageCount() const { return m_pDoc->GetPageCount(); }

bool CImagePaneDoc::SetPage(int index, const EngineImage& image) {
  if (!m_pDoc->SetPage(index, &image)) return false;
  if (size_t(index) >= m_shown.size()) m_shown.resize(size_t(index) + 1);
  m_shown[size_t(index)] = std::make_unique<Shown>();
  return true;
}

bool CImagePaneDoc::DrawPage(QPainter& painter, int index, int zoom, uint32_t ink, uint32_t paper) {
  const EngineImage* page = m_pDoc->GetPage(index);
  if (!page || zoom <= 0 || size_t(index) >= m_shown.size()) return false;
  Shown& shown = *m_shown[size_t(index)];
  if (!shown.image.HasImageBits()) {
    ImagePtr copy = NewImage();
    if (!copy || CopyImage(copy.get(), page) != kImgOk) return false;
    NormalizeFromLibrary(copy.get());
    shown.image.Free();
    shown.image.m_pImage = std::move(copy);
    shown.zoom = 0;
  }
  if (shown.zoom != zoom || shown.ink != ink || shown.paper != paper) {
    if (GetImageBitCount(shown.image.m_pImage.get()) == 1) {
      shown.image.SetPaletteEntry(0, ink);
      shown.image.SetPaletteEntry(1, paper);
    }
    // The reduced copy for zooms below 100 percent is made again only for a new zoom; it
    // takes its colours from the page when drawn.
    shown.image.SetZoom(zoom);
    shown.zoom = zoom;
    shown.ink = ink;
    shown.paper = paper;
  }
  return shown.image.Draw(painter, -1, false) == kImgOk;
}

}  // namespace vuvoze
