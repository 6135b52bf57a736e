#pragma once
// The image document of a score window's image pane: an image document of its own (no window,
// no settings of the image editor) that holds the pages the score document hands over, and
// draws each at the pane's zoom in the pane's colours.

#include <memory>
#include <vector>

#include "document/pane_image_doc.h"
#include "images/page_image.h"
#include "imagewin/image_environment.h"

namespace vuvoze {

class CImageDoc;

class CImagePaneDoc : public IPaneImageDoc {
 public:
  CImagePaneDoc();
  ~CImagePaneDoc() override;

  bool SetPage(int index, const EngineImage& image) override;
  const EngineImage* GetPage(int index) const override;
  int GetPageCount() const override;
  bool DrawPage(QPainter& painter, int index, int zoom, uint32_t ink, uint32_t paper) override;

 private:
  // A page as it was last drawn: its picture at a zoom in two colours, kept until the page
  // is replaced or drawn at another zoom or in other colours.
  struct Shown {
    CPageImage image;
    int zoom = 0;
    uint32_t ink = 0, paper = 0;
  };

  CImageEnvironment m_env;
  std::unique_ptr<CImageDoc> m_pDoc;
  std::vector<std::unique_ptr<Shown>> m_shown;  // one a page
};

class CImagePaneDocs : public IPaneImageDocs {
 public:
  std::unique_ptr<IPaneImageDoc> NewImageDoc() override { return std::make_unique<CImagePaneDoc>(); }
};

}  // namespace vuvoze
