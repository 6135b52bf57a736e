/*
 * Builds the template whose three factories make the document, frame and view of a page image; the
 * view's cast relies on the first factory making a CImageDoc.
 */
#include "imagewin/image_template.h"

#include "imagewin/image_doc.h"
#include "imagewin/image_view.h"

namespace vuvoze {

constexpr uint32_t kImageTemplateId = 130;

std::unique_ptr<CDocTemplate> MakeImageTemplate(CImageEnvironment& env) {
  return std::make_unique<CDocTemplate>(
      kImageTemplateId, [&env] { return std::make_unique<CImageDoc>(env); },
      [](CDocTemplate& t, CDocumentBase&) -> CMDIChildWnd* { return new CImageFrame(t); },
      [](CDocTemplate& t, CDocumentBase& d) -> CView* { return new CImageView(t, static_cast<CImageDoc&>(d)); });
}

}  // namespace vuvoze
