#pragma once
// The image document behind the image pane of a score window: the score document hands it the
// scanned pages the pane shows (SetPage, one page to a slot), and the pane draws them from it.
// The image windows provide it and the program installs it at start-up; until then a pane has
// no image document and shows no pages.

#include <cstdint>
#include <memory>

#include "images/engine_image.h"
#include "platform/core/service_slot.h"

class QPainter;

namespace vuvoze {

class IPaneImageDoc {
 public:
  virtual ~IPaneImageDoc() = default;
  // A copy of image (in the library's polarity: a set bit is ink) becomes page index, or is
  // appended for index == the page count; false for another index or a failed copy.
  virtual bool SetPage(int index, const EngineImage& image) = 0;
  // Page index as the document holds it; null outside its pages.
  virtual const EngineImage* GetPage(int index) const = 0;
  virtual int GetPageCount() const = 0;
  // Draws page index at zoom percent with its top-left corner at the painter's origin, a
  // bilevel page in the colours ink and paper (0x00BBGGRR); false without that page.
  virtual bool DrawPage(QPainter& painter, int index, int zoom, uint32_t ink, uint32_t paper) = 0;
};

class IPaneImageDocs {
 public:
  virtual ~IPaneImageDocs() = default;
  // A new, empty image document for one image pane. Inert: none.
  virtual std::unique_ptr<IPaneImageDoc> NewImageDoc();
};

extern ServiceSlot<IPaneImageDocs> g_PaneImageDocs;

}  // namespace vuvoze
