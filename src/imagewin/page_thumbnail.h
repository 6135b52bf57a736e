#pragma once
// A control that shows a whole page reduced to fit it: bilevel pages through a grey
// down-sampling of their own, which keeps thin staff lines visible at strong reductions,
// other pages smoothly scaled. It can show the page inverted, and it finds the content
// rectangle of a scanned page (the margin auto-crop of the scan preview).
//
// The pages it is given stay their caller's; it keeps a picture of its own and, for the
// auto-crop, a copy of the last page shown with fitting.

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <filesystem>

#include "images/engine_image.h"
#include "images/page_image.h"
#include "platform/core/geometry.h"

namespace vuvoze {

// The reduction factor of a width x height page in a client area: the larger of the integer
// ratios, at least 1, grown until the reduced page fits.
int ThumbnailFactor(int width, int height, int clientWidth, int clientHeight);

// The grey down-sampling of a 1-bit page by factor: (width / factor) x (height / factor)
// pixels, each block's share of ink scaled against the darkest block of the page with a square
// law, so that the darkest blocks are black, blocks without ink white and light blocks still
// show. setIsInk tells which bit value is ink (true for the library's images, false for page
// images). A page without ink is white; a null image for a page that is not 1-bit.
QImage DownsampleBilevel(const EngineImage* page, int factor, bool setIsInk);

// The margin auto-crop of a 1-bit page: the rectangle (left, top, right, bottom, inclusive)
// of its busy columns and rows, grown by a margin of 1/32 of the page, in page pixels. A page
// without a run of busy rows gives the whole page.
Rect FindPageContent(const EngineImage* page);

class CPageThumbnail : public QFrame {
 public:
  explicit CPageThumbnail(QWidget* parent = nullptr);

  // Shows a page image (1 bit a pixel, 0 black). With fit, a fitted copy is kept for
  // FindContentRect. 0 (and nothing shown) when the page is empty, else 1.
  int SetPageImage(const CPageImage& page, bool fit);
  // The same for the image a page handle holds (the handle keeps it).
  int ShowImage(const ImagePtr* handle, bool fit);
  // Page n (from 1) of a TIFF or BMP file; 0 with an empty path or an unreadable page.
  int ShowFilePage(const std::filesystem::path& path, int page);
  // An image of the library (set bit ink when bilevel). A null image keeps what is shown and
  // gives 0; else 1, or 0 when it cannot be drawn.
  int ShowEngineImage(const EngineImage* image);
  // The content rectangle of the last fitted page in thumbnail pixels; false when empty or
  // when no page was fitted.
  bool FindContentRect(Rect* out) const;

  bool m_bFitted = false;
  int m_nReducedWidth = 0;
  int m_nReducedHeight = 0;
  int m_nPageWidth = 0;
  int m_nPageHeight = 0;
  int m_nFactor = 1;
  QPoint m_ptOrigin;
  bool m_bInverted = false;
  bool m_bHaveBitmap = false;
  QImage m_bitmap;
  CPageImage m_page;

  // The picture as painted (background, centred thumbnail, inversion), for tests and copies.
  QImage Rendered();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void Clear();
  void PaintInto(QPainter& painter);
  // Draws the page of 1 bit a pixel; false when it is not one.
  bool DrawBilevel(const EngineImage* page, bool setIsInk);
  QSize ClientSize() const;
};

}  // namespace vuvoze
