#pragma once
// The page image: one page as the user interface holds it, with its zoom and the rectangles it
// is drawn in, a reduced copy for drawing below 100 percent, and the operations on page handles
// that scanning, thumbnails, dialogs and recognition share.
//
// Index: polarity; page handles and their functions; CPageImage; CPageImageDC (drawing into a
// band of a page).
//
// Polarity. A page image holds a bilevel page the opposite way from the image library: palette
// entry 0 is black, entry 1 white, and a set bit is white, so that the page goes to the screen
// and the clipboard as it is. Every bilevel image that enters a page image is inverted and given
// the palette {black, white}; every one handed back to the library's files and operations is
// inverted before the call and back after it. Grey pages keep their values and their grey ramp:
// inverting them too would show them as negatives.
//
// A page handle is the address of an image pointer (`ImagePtr*`): the functions below replace
// or free the image it holds, and a caller's handle may be a CPageImage's own (PageHandle()).

#include <QRect>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "images/engine_image.h"
#include "platform/core/geometry.h"

class QBrush;
class QImage;
class QObject;
class QPainter;

namespace vuvoze {

class CImageFilePages;

// Raster operations of drawing a page (the values of the platform whose drawing they name).
constexpr uint32_t kRopSrcCopy = 0x00CC0020;  // the page covers what is under it
constexpr uint32_t kRopSrcAnd = 0x008800C6;   // a pixel stays white only where both are white

// The threshold at which the reduced copy turns a box black: 20 of 255 grey levels, so a box
// is black as soon as about 8 percent of it is ink and thin staff lines survive reduction.
constexpr int kViewImageThreshold = 20;

// ---- functions on page handles ----

// Puts a page image into the polarity of the library's operations and back (an involution):
// a bilevel image's bits are complemented; grey images are left alone.
void ToLibraryPolarity(EngineImage* img);
// Makes an image that came from the library a page image: bilevel bits complemented and the
// palette {black, white}.
void NormalizeFromLibrary(EngineImage* img);
// Gives a bilevel page image the palette {black, white} without touching its bits.
void SetPagePalette(EngineImage* img);

// A new page in *out from a packed DIB (copied, checked first) or, with an empty DIB, a white
// page of height x width; normalised. 0 or -1 (*out untouched on failure).
int CreatePageFromDib(int height, int width, std::span<const uint8_t> dib, ImagePtr* out);
// Page n (from 1) of a TIFF file made bilevel (no dialog) into *out. An empty path leaves *out
// empty and gives 0. 0, -1 (unreadable), -2006 (no such page), -2010 (not an image).
int LoadPageFromFile(const std::filesystem::path& path, int page, ImagePtr* out);
// Page n (from 1) of a file already opened, decoded alone and made bilevel as LoadFromFile
// makes it, into *out (untouched on failure). 0, or -1 with *why saying why.
int ReadPageImage(CImageFilePages& file, int page, ImagePtr* out, std::string* why = nullptr);
// Frees the handle's image; -1 when there is none.
int DeletePageHandle(ImagePtr* handle);
// True when the handle holds an image.
bool IsPageHandleValid(const ImagePtr* handle);
// Complements the page's pixels; 0, or -1 without an image.
int InvertPage(ImagePtr* handle);
// The page's header, or its pixel rows (bottom row first); 0 or -1.
int GetPageHeader(const ImagePtr* handle, BitmapInfoHeader* header);
int GetPageBits(const ImagePtr* handle, uint8_t** bits);
// The header's pels-per-metre fields as they are; divisors 1 and unit 2 (metres). 0 or -1.
int GetPageResolution(const ImagePtr* handle, int32_t* x, int32_t* xDivisor, int32_t* y, int32_t* yDivisor,
                      int32_t* unit);
// Stores x / xDivisor and y / yDivisor (unsigned division) as pels per metre; -1 without an
// image or with a divisor of 0.
int SetPageResolution(ImagePtr* handle, uint32_t x, uint32_t xDivisor, uint32_t y, uint32_t yDivisor);
// Dots per inch as pels per metre, by the program's one resolution convention (dib.h).
int32_t DpiToPelsPerMetre(int dpi);
// Stores a resolution given in dots per inch, by that convention; -1 without an image.
int SetPageDpi(ImagePtr* handle, uint32_t xDpi, uint32_t yDpi);
// A grey page made bilevel at threshold (0..255) in page polarity; a bilevel page stays. 0 or -1.
int ConvertToBilevel(ImagePtr* handle, int threshold);
// With a source: copies palette entries 0 and 1 of the source's image. Without one: inverts
// the image and gives a bilevel image the palette {black, white}. 0 or -1.
int NormalizePagePalette(ImagePtr* handle, const ImagePtr* source);
// Turns a bilevel page clockwise by angle degrees. Exact: the page grows to hold the turned
// picture (the angle is truncated to whole degrees); otherwise the three-shear rotation keeps
// the page's size. 0, or -1 when the exact rotation fails.
int RotatePage(ImagePtr* handle, double angle, bool exact);
// Replaces the page by the rectangle (right and bottom exclusive), clipped to the page; its
// palette entries 0 and 1 stay. 0, or -1 without an image or for a rectangle outside it.
int CropPage(ImagePtr* handle, const Rect& rect);
// Puts the page (or the rectangle of it, clipped to it) on the clipboard as a DIB; 0 or -1.
int CopyPageToClipboard(const ImagePtr* handle, const Rect* rect);

// ---- the page image ----

class CPageImage {
 public:
  CPageImage();
  virtual ~CPageImage();
  // A full copy of the other page with its zoom and both rectangles.
  CPageImage(const CPageImage& other);
  CPageImage& operator=(const CPageImage& other);

  // Result of the last operation: 0, -1, -2006 (no such page), -2010 (not an image).
  int m_nResult = 0;
  int m_nZoom = 100;
  ImagePtr m_pImage;
  ImagePtr m_pViewImage;   // reduced copy for drawing below 100 percent
  ImagePtr* m_ppImage;     // the page's handle: &m_pImage
  uint32_t m_crFirst = 0;  // colours and value of SetColors (drawing does not use them)
  uint32_t m_crSecond = 0xFFFFFF;
  int m_nColorValue = 0;
  Rect m_rcView;                // display rectangle: origin + image size x zoom / 100
  Rect m_rcImage;               // image rectangle: origin + image size
  QObject* m_pOwner = nullptr;  // the window the page is shown in
  uint32_t m_dwRop = kRopSrcCopy;
  // The frame of a pending scan (left, top, right, bottom), -1 while none was chosen.
  double m_scanFrame[4] = {-1.0, -1.0, -1.0, -1.0};

  ImagePtr* PageHandle() { return &m_pImage; }
  const ImagePtr* PageHandle() const { return &m_pImage; }
  // True when the page holds an image and that image has its pixel block.
  bool HasImageBits() const { return GetImageBits(m_pImage.get()) != nullptr; }

  int Free();
  // Page n (from 1) of a TIFF or BMP file, every page made bilevel (ask: offer the Thresholding
  // dialog for grey TIFF pages). 0, -1, -2006, -2010; the page is empty on failure.
  int LoadFromFile(const std::filesystem::path& path, int page, bool ask);
  // Saves the page: with append > 0 onto the pages of an existing TIFF file (as one multi-page
  // file in format); otherwise alone, uncompressed for format 40 and CCITT Group 4 for every
  // other code. 0 or -1.
  int SaveToFile(const std::filesystem::path& path, int format, int append);
  // kind 1: a white bilevel page at zoom 100; other kinds -1.
  int CreateBlank(int width, int height, int kind);
  // A full copy of the handle's image with its palette entries 0 and 1.
  int CopyFrom(const ImagePtr* handle);
  // Pastes the other page's pixels at (x, y), clipped to this page; 0 or -1.
  int PasteFrom(const CPageImage& other, int x, int y);
  // RotatePage, keeping palette entries 0 and 1, then the rectangles and reduced copy follow.
  int Rotate(double angle, bool exact);

  int GetInfo(int* width, int* height, int* bitCount) const;
  // The size; returns the bit count (0 without an image).
  int GetSize(QSize* size) const;
  BitmapInfoHeader GetBitmapInfo() const { return GetImageHeader(m_pImage.get()); }
  uint8_t* GetBits() const { return m_pImage ? m_pImage->bits : nullptr; }
  bool IsPlainBilevel() const;

  Rect GetDisplayRect() const { return m_rcView; }
  Rect GetImageRect() const { return m_rcImage; }
  // A rectangle of positive size becomes the display rectangle, moved by (dx, dy); the zoom
  // follows from its width.
  void SetDisplayRect(const Rect& rect, int dx, int dy);
  void SetZoom(int zoom);
  // Fits the page into a client area of that size, centred across its shorter fit; -1 when a
  // size is not positive. out and zoom may be null.
  int FitToWindow(QSize client, Rect* out, int* zoom);
  // Draws the page at zoom (-1: the display rectangle's own scale) into painter. area is the
  // part of the zoomed page to draw, in zoomed pixels from the display rectangle's origin
  // (null: all of it, as for printing). Below 100 percent with SRCCOPY the reduced copy is
  // drawn pixel for pixel; otherwise the page is stretched with m_dwRop. edge pulls the reduced
  // copy's window back inside it. 0 or -1 without an image.
  int Draw(QPainter& painter, int zoom, bool edge, const Rect* area = nullptr);
  // Fills the parts of a client area of that size around the display rectangle; 0 for an
  // empty client area, else 1.
  int EraseOutside(QPainter& painter, const QBrush& brush, QSize client);
  void UpdateRects();
  void RebuildViewImage();
  // value; colours for m_crSecond and m_crFirst, -1 giving their defaults. -1 without an image.
  int SetColors(int value, int64_t second, int64_t first);
  // Palette entry index as the colour 0x00BBGGRR. 0, or -1 outside the palette.
  int SetPaletteEntry(int index, uint32_t colorRef);
  int SetOwnerWindow(QObject* owner) {
    m_pOwner = owner;
    return 0;
  }
  // The page as a displayable picture (a null QImage without one).
  QImage ToQImage() const;
};

// Draws into a band of a page image with a painter in page coordinates: Attach copies the band
// into a picture the painter draws on, Release copies it back (bilevel pages by a threshold at
// mid grey). Detached on destruction.
class CPageImageDC {
 public:
  CPageImageDC();
  ~CPageImageDC();
  CPageImageDC(const CPageImageDC&) = delete;
  CPageImageDC& operator=(const CPageImageDC&) = delete;

  // The band: rect with its corners put in order and clipped to the page, or the whole page.
  // 1 when a band was set up; 0 without an uncompressed image, for an empty band, or when
  // memory runs out.
  int Attach(CPageImage* page, const Rect* rect);
  // Copies the band back into the page (while it still has its image) and detaches; 1.
  int Release();
  // The painter of the attached band (null when none); it draws in page coordinates.
  QPainter* Painter() const { return m_pPainter; }
  QRect Band() const { return m_band; }

 private:
  QImage* m_pPicture = nullptr;
  QPainter* m_pPainter = nullptr;
  QRect m_band;
  CPageImage* m_pPage = nullptr;
};

}  // namespace vuvoze
