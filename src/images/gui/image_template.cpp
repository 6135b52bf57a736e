/*
 * Builds the template that joins an image document to its MDI child frame and view. The document
 * factory holds env by reference, so env must outlive the template.
 */
#include "images/gui/image_template.h"

#include "images/gui/image_doc.h"
#include "images/gui/image_view.h"

namespace vuvoze {

constexpr uint32_t kImageTemplateId = 130;

std::unique_ptr<CDocTemplate> MakeImageTemplate(CImageEnvironment& env) {
  return std::make_unique<CDocTemplate>(
      kImageTemplateId, [&env] { return std::make_unique<CImageDoc>(env); },
      [](CDocTemplate& t, CDocumentBase&) -> CMDIChildWnd* { return new CImageFrame(t); },
      [](CDocTemplate& t, CDocumentBase& d) -> CView* { return new CImageView(t, static_cast<CImageDoc&>(d)); });
}

}  // namespace vuvoze
