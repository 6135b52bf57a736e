/*
 * Holds pages as images whose bilevel bits run opposite to the image library's and carries out the
 * work done on them: loading, saving, rotating, cropping, drawing and painting into a band.
 * Library results pass through NormalizeFromLibrary once on their way in, and calls that need the
 * library's polarity invert before and after. CPageImage adds a zoom and two rectangles to its
 * image. A change of size or zoom must update the rectangles first and the reduced copy second,
 * because the copy takes its size from the display rectangle. CPageImageDC borrows a band of such
 * a page and writes it back on Release.
 */
#include "images/page_image.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "images/image_file_pages.h"
#include "images/image_files.h"
#include "images/image_ops.h"
#include "images/rotate.h"
#include "platform/gfx/dib_clipboard.h"

namespace vuvoze {
namespace {

// Depth of the black strips drawn beside a reduced page whose display rectangle starts at or
// beyond the window's top-left corner, in pixels.
constexpr int kEdgeStripDepth = 1000;
// Grey level at and above which a drawn pixel of a bilevel band counts as white.
constexpr int kBandWhiteLevel = 128;

// The first two palette entries, read before an operation that may replace them and written back
// to its result.
struct PaletteHead {
  RgbQuad first;
  RgbQuad second;
};

bool IsBilevel(const EngineImage* img) { return GetImageBitCount(img) == 1; }

// A DIB starts with the size of its own header, and the palette follows that header: with a
// 40-byte header, entry 0 is at byte 40.
uint8_t* PaletteOf(EngineImage* img) { return img->dib + GetLE32(img->dib); }

// Entries 0 and 1 of an image's palette (an image without a palette gives zeros).
PaletteHead ReadPaletteHead(const EngineImage* img) {
  PaletteHead p;
  if (!img || !img->dib || DibPaletteEntries(GetImageHeader(img)) < 2) return p;
  const uint8_t* palette = img->dib + GetLE32(img->dib);
  p.first = ReadRgbQuad(palette);
  p.second = ReadRgbQuad(palette + 4);
  return p;
}

// Does nothing for an image with fewer than two entries, so callers need not check the depth
// first. On a grey page only entries 0 and 1 change.
void WritePaletteHead(EngineImage* img, const PaletteHead& p) {
  if (!img || !img->dib || DibPaletteEntries(GetImageHeader(img)) < 2) return;
  WriteRgbQuad(PaletteOf(img), p.first);
  WriteRgbQuad(PaletteOf(img) + 4, p.second);
}

// The rectangle clipped to a width x height image; false when nothing is left.
bool ClipToImage(Rect& r, int width, int height) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, width);
  r.bottom = std::min(r.bottom, height);
  return !r.IsEmpty();
}

// Opening the file first lets callers tell an unreadable path (kImgFailed) from a readable file
// that does not decode (kImgNotAnImage).
bool FileCanBeRead(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return bool(in);
}

// A copy of an image the library decoded as a new page image; the code of the failure
// otherwise.
int TakeImage(const EngineImage* src, ImagePtr* out) {
  // Cropping to the full size makes an image of its own, so the page does not depend on the shell
  // or decoder that holds src. *out is assigned last and keeps its old image on failure.
  ImagePtr copy = CropImage(src, 0, 0, ImgGetWidth(src), ImgGetHeight(src));
  if (!copy) return kImgFailed;
  NormalizeFromLibrary(copy.get());
  *out = std::move(copy);
  return kImgOk;
}

// Page n (from 1) of a shell as a new page image; the code of the failure otherwise.
int TakePage(ImageShell* shell, int page, ImagePtr* out) {
  // Pages count from 1 and list items from 0: in a shell of three pages, page 3 is item 2, and
  // pages 0 and 4 give kImgNoSuchPage.
  if (page < 1 || page > GetListCount(shell)) return kImgNoSuchPage;
  return TakeImage(GetListItem(shell, page - 1), out);
}

}  // namespace

// ---- functions on page handles ----

void ToLibraryPolarity(EngineImage* img) {
  if (img && img->dib && IsBilevel(img)) Invert(img);
}

void SetPagePalette(EngineImage* img) {
  if (img && img->dib && IsBilevel(img)) WritePaletteHead(img, {{0, 0, 0, 0}, {255, 255, 255, 0}});
}

void NormalizeFromLibrary(EngineImage* img) {
  ToLibraryPolarity(img);
  SetPagePalette(img);
}

int CreatePageFromDib(int height, int width, std::span<const uint8_t> dib, ImagePtr* out) {
  if (!out) return kImgFailed;
  ImagePtr page;
  if (dib.empty()) {
    page = CreateImage(height, width);
  } else {
    MemHandle block = MemAlloc(kMemMovable, dib.size());
    if (!block) return kImgFailed;
    {
      // The guard's scope ends before the block is handed on, so the handle is no longer locked
      // when it is read and freed.
      MemLockGuard lock(block);
      std::memcpy(lock.as<uint8_t>(), dib.data(), dib.size());
    }
    page = NewImageFromDib(block);
    MemFree(block);
  }
  if (!page) return kImgFailed;
  NormalizeFromLibrary(page.get());
  *out = std::move(page);
  return kImgOk;
}

int LoadPageFromFile(const std::filesystem::path& path, int page, ImagePtr* out) {
  if (!out) return kImgFailed;
  // No path means no page was asked for: this is success, and *out is not touched.
  if (path.empty()) return kImgOk;
  if (!FileCanBeRead(path)) return kImgFailed;
  ShellPtr shell = LoadTiffPagesBilevel(path, false);
  if (!shell) return kImgNotAnImage;
  return TakePage(shell.get(), page, out);
}

int ReadPageImage(CImageFilePages& file, int page, ImagePtr* out, std::string* why) {
  if (!out) return kImgFailed;
  // ReadPage counts from 0, hence page - 1. The decoded image is only a source for TakeImage and
  // is freed on return.
  ImagePtr decoded = file.ReadPage(page - 1, true, false, why);
  if (!decoded) return kImgFailed;
  return TakeImage(decoded.get(), out);
}

int DeletePageHandle(ImagePtr* handle) {
  // Tests only the pointer, not the DIB, so an image that IsPageHandleValid rejects can still be
  // freed.
  if (!handle || !*handle) return kImgFailed;
  handle->reset();
  return kImgOk;
}

bool IsPageHandleValid(const ImagePtr* handle) { return handle && *handle && (*handle)->dib; }

int InvertPage(ImagePtr* handle) {
  if (!IsPageHandleValid(handle)) return kImgFailed;
  return InvertImage(handle->get());
}

int GetPageHeader(const ImagePtr* handle, BitmapInfoHeader* header) {
  if (!IsPageHandleValid(handle) || !header) return kImgFailed;
  *header = GetImageHeader(handle->get());
  return kImgOk;
}

int GetPageBits(const ImagePtr* handle, uint8_t** bits) {
  if (!IsPageHandleValid(handle) || !bits) return kImgFailed;
  *bits = (*handle)->bits;
  return kImgOk;
}

int GetPageResolution(const ImagePtr* handle, int32_t* x, int32_t* xDivisor, int32_t* y, int32_t* yDivisor,
                      int32_t* unit) {
  if (!IsPageHandleValid(handle)) return kImgFailed;
  if (x) *x = ImgGetXPelsPerMeter(handle->get());
  if (y) *y = ImgGetYPelsPerMeter(handle->get());
  if (xDivisor) *xDivisor = 1;
  if (yDivisor) *yDivisor = 1;
  if (unit) *unit = 2;
  return kImgOk;
}

int SetPageResolution(ImagePtr* handle, uint32_t x, uint32_t xDivisor, uint32_t y, uint32_t yDivisor) {
  if (!IsPageHandleValid(handle) || xDivisor == 0 || yDivisor == 0) return kImgFailed;
  // The division drops the remainder: 23623 / 2 is stored as 11811.
  ImgSetXPelsPerMeter(handle->get(), int32_t(x / xDivisor));
  ImgSetYPelsPerMeter(handle->get(), int32_t(y / yDivisor));
  return kImgOk;
}

int32_t DpiToPelsPerMetre(int dpi) { return DpiToPelsPerMeter(dpi); }

int SetPageDpi(ImagePtr* handle, uint32_t xDpi, uint32_t yDpi) {
  // The values are already pels per metre after the conversion, so both divisors are 1.
  // SetPageResolution checks the handle.
  return SetPageResolution(handle, uint32_t(DpiToPelsPerMeter(int(xDpi))), 1, uint32_t(DpiToPelsPerMeter(int(yDpi))),
                           1);
}

int ConvertToBilevel(ImagePtr* handle, int threshold) {
  if (!IsPageHandleValid(handle)) return kImgFailed;
  // The depth has to be read before BinarizeImage changes it. Only a page that was grey comes out
  // in library polarity and needs normalising; inverting one that was already bilevel would turn
  // it into a negative.
  const bool wasBilevel = IsBilevel(handle->get());
  if (BinarizeImage(handle->get(), threshold) != kImgOk) return kImgFailed;
  if (!wasBilevel) NormalizePagePalette(handle, nullptr);
  return kImgOk;
}

int NormalizePagePalette(ImagePtr* handle, const ImagePtr* source) {
  if (!IsPageHandleValid(handle)) return kImgFailed;
  if (source) {
    if (!IsPageHandleValid(source)) return kImgFailed;
    // Only the colours are copied here and the bits stay as they are. The branch without a source
    // inverts a bilevel page, so calling it twice brings the bits back to where they started.
    WritePaletteHead(handle->get(), ReadPaletteHead(source->get()));
    return kImgOk;
  }
  NormalizeFromLibrary(handle->get());
  return kImgOk;
}

int RotatePage(ImagePtr* handle, double angle, bool exact) {
  if (!IsPageHandleValid(handle)) return kImgFailed;
  EngineImage* img = handle->get();
  if (!exact) {
    // The shear works directly on the DIB's bytes and leaves polarity and palette handling aside.
    // A negative result is its failure.
    return RotateDibShear({img->dib, img->dibSize}, angle, 1) < 0 ? kImgFailed : kImgOk;
  }
  const PaletteHead palette = ReadPaletteHead(img);
  ToLibraryPolarity(img);
  // The library turns counterclockwise by a positive angle; 360 minus the angle turns the
  // page clockwise as every caller of a page image expects.
  const int rc = RotateImage(img, 360 - int(angle));
  // Undoes the inversion above whether or not the rotation succeeded, so a failed call still
  // leaves the page in page polarity. The saved palette entries then go back over whatever the
  // library left there.
  ToLibraryPolarity(img);
  WritePaletteHead(img, palette);
  return rc == kImgOk ? kImgOk : kImgFailed;
}

int CropPage(ImagePtr* handle, const Rect& rect) {
  if (!IsPageHandleValid(handle)) return kImgFailed;
  Rect r = rect;
  if (!ClipToImage(r, ImgGetWidth(handle->get()), ImgGetHeight(handle->get()))) return kImgFailed;
  // The crop is a new image, so the two entries are read from the old page before it is replaced.
  // The handle changes only once the crop has succeeded.
  const PaletteHead palette = ReadPaletteHead(handle->get());
  ImagePtr cropped = CropImage(handle->get(), r.left, r.top, r.Width(), r.Height());
  if (!cropped) return kImgFailed;
  WritePaletteHead(cropped.get(), palette);
  *handle = std::move(cropped);
  return kImgOk;
}

int CopyPageToClipboard(const ImagePtr* handle, const Rect* rect) {
  if (!IsPageHandleValid(handle)) return kImgFailed;
  const EngineImage* img = handle->get();
  // Declared outside the block below because img may point into it until the DIB has been put on
  // the clipboard.
  ImagePtr part;
  if (rect) {
    Rect r = *rect;
    if (!ClipToImage(r, ImgGetWidth(img), ImgGetHeight(img))) return kImgFailed;
    part = CropImage(img, r.left, r.top, r.Width(), r.Height());
    if (!part) return kImgFailed;
    WritePaletteHead(part.get(), ReadPaletteHead(img));
    img = part.get();
  }
  return PutDibOnClipboard({img->dib, img->dibSize}) ? kImgOk : kImgFailed;
}

// ---- CPageImage ----

CPageImage::CPageImage() : m_ppImage(&m_pImage) {}

CPageImage::~CPageImage() = default;

CPageImage::CPageImage(const CPageImage& other) : CPageImage() { *this = other; }

CPageImage& CPageImage::operator=(const CPageImage& other) {
  if (this == &other) return *this;
  CopyFrom(other.PageHandle());
  m_nZoom = other.m_nZoom;
  m_rcView = other.m_rcView;
  m_rcImage = other.m_rcImage;
  // CopyFrom has dropped the reduced copy, and a new one depends on the zoom and display
  // rectangle, so it is built only after both are copied. Raster operation, owner, colours and
  // scan frame are not copied.
  RebuildViewImage();
  return *this;
}

// Zoom and rectangles are kept. A caller that puts in another image has to set them again.
int CPageImage::Free() {
  m_pImage.reset();
  m_pViewImage.reset();
  return kImgOk;
}

int CPageImage::LoadFromFile(const std::filesystem::path& path, int page, bool ask) {
  // Stands as the result when the path cannot be read. In that case Free is not reached and the
  // page loaded before stays.
  m_nResult = kImgFailed;
  if (FileCanBeRead(path)) {
    Free();
    int format = 0;
    ShellPtr shell = LoadImageFileEx(path, ask, &format);
    if (!shell) {
      m_nResult = kImgNotAnImage;
    } else {
      m_nResult = TakePage(shell.get(), page, &m_pImage);
      if (m_nResult == kImgOk) {
        m_nZoom = 100;
        // The zoom must be set first, since the display rectangle is computed from it. Both
        // rectangles keep their origin.
        UpdateRects();
      }
    }
  }
  RebuildViewImage();
  return m_nResult;
}

int CPageImage::SaveToFile(const std::filesystem::path& path, int format, int append) {
  if (!HasImageBits() || path.empty()) return m_nResult = kImgFailed;
  // The page is inverted in place, so until the matching call below it is in library polarity. A
  // return added between the two would leave a bilevel page as a negative.
  ToLibraryPolarity(m_pImage.get());
  int rc = kImgFailed;
  // When append is not positive, or no pages can be loaded from the path, pages is null and the
  // page is written alone.
  ShellPtr pages = append > 0 ? LoadTiffPagesBilevel(path, false) : nullptr;
  if (pages) {
    EngineImage copy;
    if (CopyImage(&copy, m_pImage.get()) == kImgOk && PutInShell(pages.get(), &copy) == kImgOk)
      rc = SaveImageShell(path, pages.get(), format);
  } else {
    rc = SaveImageFile(path, m_pImage.get(), format);
  }
  ToLibraryPolarity(m_pImage.get());
  // A write that failed is reported as a failure (the old file stays as it was).
  return m_nResult = rc == kImgOk ? kImgOk : kImgFailed;
}

int CPageImage::CreateBlank(int width, int height, int kind) {
  if (kind != 1) return m_nResult = kImgFailed;
  ImagePtr page;
  // CreatePageFromDib takes the height first. The new page is complete before Free runs, so a
  // failure keeps the old one.
  if (CreatePageFromDib(height, width, {}, &page) != kImgOk) return m_nResult = kImgFailed;
  Free();
  m_pImage = std::move(page);
  m_nZoom = 100;
  m_rcView = m_rcImage = {0, 0, width, height};
  return m_nResult = kImgOk;
}

int CPageImage::CopyFrom(const ImagePtr* handle) {
  if (!IsPageHandleValid(handle)) return m_nResult = kImgFailed;
  const EngineImage* src = handle->get();
  // The copy is finished before m_pImage is replaced, so a failure leaves this page as it was.
  // Zoom and rectangles are not adjusted here; operator= sets them itself.
  ImagePtr copy = CropImage(src, 0, 0, ImgGetWidth(src), ImgGetHeight(src));
  if (!copy) return m_nResult = kImgFailed;
  WritePaletteHead(copy.get(), ReadPaletteHead(src));
  m_pImage = std::move(copy);
  m_pViewImage.reset();
  return m_nResult = kImgOk;
}

int CPageImage::PasteFrom(const CPageImage& other, int x, int y) {
  if (!HasImageBits() || !other.HasImageBits()) return m_nResult = kImgFailed;
  const int rc = PasteImage(m_pImage.get(), other.m_pImage.get(), x, y);
  // The reduced copy is a separate image and would go on showing the page without the pasted part.
  RebuildViewImage();
  return m_nResult = rc == kImgOk ? kImgOk : kImgFailed;
}

int CPageImage::Rotate(double angle, bool exact) {
  if (!HasImageBits()) return m_nResult = kImgFailed;
  // RotatePage restores these entries itself only on its exact path, so they are kept here for the
  // shear path too.
  const PaletteHead palette = ReadPaletteHead(m_pImage.get());
  const int rc = RotatePage(&m_pImage, angle, exact);
  WritePaletteHead(m_pImage.get(), palette);
  // An exact rotation can change the page's size, so the rectangles follow before the reduced copy
  // is sized from them.
  UpdateRects();
  RebuildViewImage();
  return m_nResult = rc;
}

int CPageImage::GetInfo(int* width, int* height, int* bitCount) const {
  if (!HasImageBits()) return kImgFailed;
  GetImageSize(m_pImage.get(), width, height);
  if (bitCount) *bitCount = GetImageBitCount(m_pImage.get());
  return kImgOk;
}

int CPageImage::GetSize(QSize* size) const {
  int w = 0, h = 0;
  GetImageSize(m_pImage.get(), &w, &h);
  if (size) *size = QSize(w, h);
  return GetImageBitCount(m_pImage.get());
}

bool CPageImage::IsPlainBilevel() const {
  if (!HasImageBits()) return false;
  const BitmapInfoHeader h = GetBitmapInfo();
  return h.biBitCount < 2 && h.biCompression == kBiRgb;
}

void CPageImage::SetDisplayRect(const Rect& rect, int dx, int dy) {
  if (rect.IsEmpty()) return;
  m_rcView = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
  const int width = HasImageBits() ? ImgGetWidth(m_pImage.get()) : 0;
  // Whole percent, rounded down: a rectangle 333 wide for a page 1000 wide gives 33. Without an
  // image the zoom stays.
  if (width > 0) m_nZoom = rect.Width() * 100 / width;
}

void CPageImage::SetZoom(int zoom) {
  // The shortcut needs an existing reduced copy. At 100 percent and above there is none, so a
  // repeated call still recomputes the rectangles, for example after FitToWindow moved them.
  if (zoom == m_nZoom && m_pViewImage) return;
  m_nZoom = zoom;
  UpdateRects();
  RebuildViewImage();
}

int CPageImage::FitToWindow(QSize client, Rect* out, int* zoom) {
  int w = 0, h = 0;
  GetImageSize(m_pImage.get(), &w, &h);
  const int cw = client.width(), ch = client.height();
  if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0) return kImgFailed;
  // Compares the proportions to find the side that limits the scale. A 1000 x 2000 page in an 800
  // x 500 client is taller: s is 0.25, dx is 275 and the display rectangle is {275, 0, 525, 500}.
  const bool taller = double(w) / h < double(cw) / ch;
  const double s = taller ? double(ch) / h : double(cw) / w;
  const int dx = taller ? int((cw - w * s) / 2) : 0;
  const int dy = taller ? 0 : int((ch - h * s) / 2);
  m_rcView = {dx, dy, dx + int(w * s), dy + int(h * s)};
  if (out) *out = m_rcView;
  m_nZoom = taller ? m_rcView.Height() * 100 / h : m_rcView.Width() * 100 / w;
  // Rounds up by the third decimal of the scale when it is 6 or more: 0.4375 gives 437, so a zoom
  // of 43 becomes 44. The display rectangle keeps its exact fit, and a zoom that reaches 100 means
  // no reduced copy.
  if (int(s * 1000) % 10 > 5) ++m_nZoom;
  if (zoom) *zoom = m_nZoom;
  RebuildViewImage();
  return kImgOk;
}

QImage CPageImage::ToQImage() const { return ImageToBitmap(m_pImage.get()); }

int CPageImage::Draw(QPainter& painter, int zoom, bool edge, const Rect* area) {
  int w = 0, h = 0;
  GetImageSize(m_pImage.get(), &w, &h);
  if (!HasImageBits() || w <= 0 || h <= 0) return kImgFailed;
  const int effectiveZoom = zoom == -1 ? m_nZoom : zoom;
  // With zoom -1 the scales come from the display rectangle, not from the rounded percentage, and
  // may differ slightly between the axes: a view 300 wide of a page 1000 wide gives 0.3.
  const double sx = zoom == -1 ? double(m_rcView.Width()) / w : zoom * 0.01;
  const double sy = zoom == -1 ? double(m_rcView.Height()) / h : zoom * 0.01;
  Rect a = area ? *area : Rect{0, 0, int(m_rcImage.Width() * sx), int(m_rcImage.Height() * sy)};
  if (a.IsEmpty()) return kImgOk;
  // The reduced copy is sized by m_nZoom and the display rectangle, not by the zoom argument. If
  // m_nZoom is 100 or more, or the page is grey, none is made and the page is stretched below.
  if (effectiveZoom < 100 && !m_pViewImage) RebuildViewImage();

  painter.save();
  if (m_pViewImage && effectiveZoom < 100 && m_dwRop == kRopSrcCopy) {
    // SetPaletteEntry changes only the page's own palette, so the reduced copy takes the current
    // colours before each drawing.
    WritePaletteHead(m_pViewImage.get(), ReadPaletteHead(m_pImage.get()));
    const QImage reduced = ImageToBitmap(m_pViewImage.get());
    int srcX = a.left, srcY = a.top;
    if (edge) {
      // Moves the source window left until it ends at the copy's edge: with a copy 500 wide and an
      // area from 300 to 700, srcX becomes 100. An area wider than the copy gives a negative
      // value, which is raised to 0 below. The target point does not move.
      if (a.right > reduced.width()) srcX = reduced.width() - a.Width();
      if (a.top < 0) srcY = 0;
      srcX = std::max(srcX, 0);
      srcY = std::max(srcY, 0);
    }
    const QPoint at(m_rcView.left + a.left, m_rcView.top + a.top);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, reduced, QRect(srcX, srcY, a.Width(), a.Height()));
    if (m_rcView.left <= 0 && m_rcView.top <= 0) {
      painter.fillRect(QRect(at.x() - kEdgeStripDepth, at.y(), kEdgeStripDepth, a.Height()), Qt::black);
      painter.fillRect(QRect(at.x(), at.y() - kEdgeStripDepth, a.Width(), kEdgeStripDepth), Qt::black);
    }
  } else {
    const QImage full = ToQImage();
    // Converts the area from zoomed to page pixels: at a scale of 0.5, a left edge of 150 is page
    // column 300.
    const QRectF source(int(a.left / sx), int(a.top / sy), int(a.Width() / sx), int(a.Height() / sy));
    const QRectF target(m_rcView.left + a.left, m_rcView.top + a.top, a.Width(), a.Height());
    painter.setCompositionMode(m_dwRop == kRopSrcAnd ? QPainter::RasterOp_SourceAndDestination
                                                     : QPainter::CompositionMode_Source);
    // A grey page reduced without a bilevel copy is smoothed rather than sampled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !IsBilevel(m_pImage.get()) && effectiveZoom < 100);
    painter.drawImage(target, full, source);
  }
  painter.restore();
  return kImgOk;
}

int CPageImage::EraseOutside(QPainter& painter, const QBrush& brush, QSize client) {
  if (client.isEmpty()) return 0;
  const Rect& v = m_rcView;
  const int cw = client.width(), ch = client.height();
  // A QRect built from two points includes both, so the far corner is one less than the client
  // size, while v.right and v.bottom are already the first pixels outside the view. The four bands
  // overlap at the corners. With v.top at 0 the top band has height 0.
  painter.fillRect(QRect(QPoint(v.right, 0), QPoint(cw - 1, ch - 1)), brush);
  painter.fillRect(QRect(QPoint(0, v.bottom), QPoint(cw - 1, ch - 1)), brush);
  painter.fillRect(QRect(QPoint(0, 0), QPoint(cw - 1, v.top - 1)), brush);
  painter.fillRect(QRect(QPoint(0, 0), QPoint(v.left - 1, ch - 1)), brush);
  return 1;
}

void CPageImage::UpdateRects() {
  int w = 0, h = 0;
  GetImageSize(m_pImage.get(), &w, &h);
  m_rcImage.right = m_rcImage.left + w;
  m_rcImage.bottom = m_rcImage.top + h;
  // The multiplication comes before the division to keep the precision: 1275 pixels at 33 percent
  // give 420. Left and top are kept, so a moved page stays in place.
  m_rcView.right = m_rcView.left + w * m_nZoom / 100;
  m_rcView.bottom = m_rcView.top + h * m_nZoom / 100;
}

void CPageImage::RebuildViewImage() {
  m_pViewImage.reset();
  // Only a bilevel page below 100 percent gets a reduced copy. The old one is dropped before this
  // test, so one of the wrong size cannot outlive a change of zoom.
  if (!HasImageBits() || m_nZoom >= 100 || !IsBilevel(m_pImage.get())) return;
  const int w = m_rcView.Width(), h = m_rcView.Height();
  if (w < 1 || h < 1) return;
  // The page's set bits are white, so the reduction counts paper and the threshold keeps a
  // box black while it holds a little ink.
  m_pViewImage = ResizeToBilevel(m_pImage.get(), w, h, kViewImageThreshold);
  if (m_pViewImage) WritePaletteHead(m_pViewImage.get(), ReadPaletteHead(m_pImage.get()));
}

int CPageImage::SetColors(int value, int64_t second, int64_t first) {
  if (!HasImageBits()) return kImgFailed;
  m_nColorValue = value;
  // The 64-bit parameters keep -1 (use the default) apart from the colour value 0xFFFFFFFF.
  m_crSecond = second == -1 ? 0xFFFFFF : uint32_t(second);
  m_crFirst = first == -1 ? 0 : uint32_t(first);
  return kImgOk;
}

int CPageImage::SetPaletteEntry(int index, uint32_t colorRef) {
  if (!HasImageBits() || index < 0 || uint32_t(index) >= DibPaletteEntries(GetBitmapInfo())) return kImgFailed;
  WriteRgbQuad(PaletteOf(m_pImage.get()) + 4 * index,
               {uint8_t(colorRef >> 16), uint8_t(colorRef >> 8), uint8_t(colorRef), 0});
  return kImgOk;
}

// ---- CPageImageDC ----

CPageImageDC::CPageImageDC() = default;

CPageImageDC::~CPageImageDC() { Release(); }

int CPageImageDC::Attach(CPageImage* page, const Rect* rect) {
  // A band still attached is written back to its page before the new one is read, which matters
  // when both belong to the same page.
  Release();
  if (!page || !page->HasImageBits() || page->GetBitmapInfo().biCompression != kBiRgb) return 0;
  const int bits = GetImageBitCount(page->m_pImage.get());
  if (bits != 1 && bits != 8) return 0;
  const int w = ImgGetWidth(page->m_pImage.get()), h = ImgGetHeight(page->m_pImage.get());
  Rect band{0, 0, w, h};
  if (rect) {
    // Puts the corners in order, so a rectangle dragged backwards works: {500, 40, 100, 10}
    // becomes {100, 10, 500, 40}.
    band = {std::min(rect->left, rect->right), std::min(rect->top, rect->bottom), std::max(rect->left, rect->right),
            std::max(rect->top, rect->bottom)};
    if (!ClipToImage(band, w, h)) return 0;
  }
  const QImage whole = page->ToQImage();
  if (whole.isNull()) return 0;
  m_pPicture =
      new QImage(whole.copy(band.left, band.top, band.Width(), band.Height()).convertToFormat(QImage::Format_RGB32));
  if (m_pPicture->isNull()) {
    delete m_pPicture;
    m_pPicture = nullptr;
    return 0;
  }
  m_band = QRect(band.left, band.top, band.Width(), band.Height());
  m_pPainter = new QPainter(m_pPicture);
  // Shifts page coordinates onto the picture: with a band starting at column 100, drawing at x 100
  // lands in picture column 0.
  m_pPainter->translate(-band.left, -band.top);
  // Only a pointer is kept, so the page must outlive the attachment. Release applies the band to
  // the image the page holds by then, which must still cover it.
  m_pPage = page;
  return 1;
}

int CPageImageDC::Release() {
  if (!m_pPicture) return 1;
  // The painter has to end before the picture it draws on is read and deleted.
  delete m_pPainter;
  m_pPainter = nullptr;
  if (m_pPage && m_pPage->HasImageBits()) {
    EngineImage* img = m_pPage->m_pImage.get();
    const bool bilevel = IsBilevel(img);
    const PaletteHead palette = ReadPaletteHead(img);
    for (int y = 0; y < m_band.height(); ++y) {
      const QRgb* src = reinterpret_cast<const QRgb*>(m_pPicture->constScanLine(y));
      uint8_t* row = ImgGetRow(img, m_band.top() + y);
      for (int x = 0; x < m_band.width(); ++x) {
        const int px = m_band.left() + x;
        const int grey = qGray(src[x]);
        if (bilevel) {
          // Set bits are what palette entry 1 shows.
          const bool lightSecond = Brightness(palette.second) >= Brightness(palette.first);
          const bool set = (grey >= kBandWhiteLevel) == lightSecond;
          if (set)
            SetBit(row, px);
          else
            ClearBit(row, px);
        } else if (GetImageBitCount(img) == 8) {
          // The grey level is stored directly as the palette index, which relies on the page
          // having a grey ramp, where entry 200 is level 200.
          row[px] = uint8_t(grey);
        }
      }
    }
  }
  delete m_pPicture;
  m_pPicture = nullptr;
  m_pPage = nullptr;
  m_band = QRect();
  return 1;
}

}  // namespace vuvoze
