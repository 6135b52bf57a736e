#pragma once
// The image library's raster image and its list of images.
//
// Index: result codes and limits; EngineImage (the record) and its pixel types; creation,
// copying and accessors; conversions with packed DIBs and QImage; ImageShell (the pages of
// one file). Reporting hooks are in image_messages.h, pixel operations in image_ops.h, files
// in image_files.h, rotation and skew in rotate.h and deskew.h.
//
// Every image is one packed DIB (platform/gfx/dib.h) in one memory block: info header,
// palette, then the pixel rows bottom-up. Row y of the image, counted from 0 at the top,
// starts at topRow - y x stride; all operations address rows top-down through ImgGetRow and
// ImgRowStep. In a 1-bit row the leftmost pixel is bit 7 of the first byte, in a 4-bit row
// the high nibble. The bits after the last pixel of a row (fill bits) may hold anything; no
// operation reads them as pixels.
//
// Polarity: in a bilevel image a set bit is black (palette entry 0 white, 1 black); in grey
// images 0 is black and 255 white.
//
// Resolution: the header's pels-per-metre fields hold true pixels per metre (see dib.h);
// ImgGetXDpi and ImgSetXDpi convert, and a value set in dpi reads back unchanged. Every
// consumer (recognition included) reads resolutions through these accessors.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QImage>

#include "platform/core/memory.h"
#include "platform/gfx/dib.h"

namespace vuvoze {

// Result codes of the imaging layer.
constexpr int kImgOk = 0;
constexpr int kImgFailed = -1;         // no memory, no image, a failed step
constexpr int kImgBmpNotWritten = -2;  // SaveImageShell: BMP file not written
constexpr int kImgBadArgument = -4;    // pixel type not handled, bad argument or format code
constexpr int kImgTiffError = -5;      // an error reported by libtiff
constexpr int kImgNoSuchPage = -2006;
constexpr int kImgNotAnImage = -2010;
constexpr int kImgCompressedBmp = -2040;

// Pixel types.
constexpr int kPixBilevel = 0;  // 1 bit, set bit black
constexpr int kPixGrey8 = 1;    // 8 bits, grey ramp palette
constexpr int kPixRgb24 = 2;    // 24 bits, blue green red
constexpr int kPixPal8 = 3;     // 8 bits with a palette other than the grey ramp
constexpr int kPixGrey4 = 4;    // 4 bits, 16 grey levels

// Largest width or height of an image and largest pixel block (bigger requests are refused
// before anything is allocated).
constexpr int kImgMaxDimension = kDibMaxDimension;
constexpr size_t kImgMaxPixelBytes = kDibMaxPixelBytes;

// Resolution of every new image.
constexpr int kImgDefaultDpi = 200;

// One locked memory block owned by an image; freed when the owner goes.
class ImageBlock {
 public:
  ImageBlock() = default;
  // A zero-filled block of `bytes` bytes; empty() when memory runs out.
  explicit ImageBlock(size_t bytes);
  ~ImageBlock() { Reset(); }
  ImageBlock(ImageBlock&& other) noexcept { *this = std::move(other); }
  ImageBlock& operator=(ImageBlock&& other) noexcept;
  ImageBlock(const ImageBlock&) = delete;
  ImageBlock& operator=(const ImageBlock&) = delete;

  uint8_t* data() const { return m_data; }
  size_t size() const { return m_size; }
  bool empty() const { return m_data == nullptr; }
  MemHandle handle() const { return m_handle; }
  void Reset();

 private:
  MemHandle m_handle = 0;
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

// The raster image record. Move-only: a copy of the pixels is CopyImage.
struct EngineImage {
  uint8_t* dib = nullptr;     // the packed DIB (null in an empty record)
  uint8_t* bits = nullptr;    // first pixel row in memory: the bottom image row
  int32_t stride = 0;         // bytes per row, a multiple of 4
  uint8_t* topRow = nullptr;  // the top image row (the last row in memory)
  int32_t stretched = 0;      // 1 when the rows were doubled by Stretch
  double originX = 0.0;       // origin of the image this one derives from, in this image's pixels
  double originY = 0.0;
  double angle = 0.0;  // radians, accumulated over every derivation
  size_t dibSize = 0;  // bytes of the DIB that `dib` points to
  ImageBlock block;    // owner of `dib`; empty when the record wraps a caller's DIB

  EngineImage() = default;
  EngineImage(EngineImage&& other) noexcept { *this = std::move(other); }
  EngineImage& operator=(EngineImage&& other) noexcept;
  EngineImage(const EngineImage&) = delete;
  EngineImage& operator=(const EngineImage&) = delete;
};
using ImagePtr = std::unique_ptr<EngineImage>;

// Creation, copying, freeing. Operations that build an image into a record the caller passes
// replace (and free) whatever the record held.

// Builds a new image of the type in `img`, pixels zero-filled (white when bilevel, black when
// grey): 0; -4 for a type outside 0..4, a null record or a size outside 1..kImgMaxDimension
// or kImgMaxPixelBytes (nothing allocated); -1 when memory runs out (the record is then empty).
int ImgInit(EngineImage* img, int height, int width, int type);
// A new white bilevel image; null on failure.
ImagePtr CreateImage(int height, int width);
// A new empty record.
ImagePtr NewImage();
// Deep copy of pixels, palette, resolutions and transform into dst (which must not be src):
// 0, or the code of ImgInit; -4 for a source of a type the library does not handle.
int CopyImage(EngineImage* dst, const EngineImage* src);
// Frees the block; the record stays, empty.
void FreeImageData(EngineImage* img);

// Accessors (the record must hold an image unless said otherwise).
inline uint8_t* ImgGetBits(const EngineImage* img) { return img->bits; }
inline int32_t ImgGetStride(const EngineImage* img) { return img->stride; }
inline uint8_t* ImgGetRow(const EngineImage* img, int y) { return img->topRow - ptrdiff_t(y) * img->stride; }
inline ptrdiff_t ImgRowStep(const EngineImage* img) { return -ptrdiff_t(img->stride); }
inline int ImgGetWidth(const EngineImage* img) { return int32_t(GetLE32(img->dib + 4)); }
inline int ImgGetHeight(const EngineImage* img) { return int32_t(GetLE32(img->dib + 8)); }
int ImgGetXDpi(const EngineImage* img);
int ImgGetYDpi(const EngineImage* img);
void ImgSetXDpi(EngineImage* img, int dpi);
void ImgSetYDpi(EngineImage* img, int dpi);
// Raw pels per metre, as a file holds them.
void ImgSetXPelsPerMeter(EngineImage* img, int32_t pelsPerMeter);
void ImgSetYPelsPerMeter(EngineImage* img, int32_t pelsPerMeter);
int32_t ImgGetXPelsPerMeter(const EngineImage* img);
int32_t ImgGetYPelsPerMeter(const EngineImage* img);
// Pixel type from the header: bit count 1 -> 0, 4 -> 4, 24 -> 2, 8 -> 1 when the first 256
// palette entries are the grey ramp, else 3; -4 for other bit counts or an empty record.
int ImgGetPixelType(const EngineImage* img);
// The height; width and height written to the out parameters (0 for an empty record).
int GetImageSize(const EngineImage* img, int* width, int* height);
// The image's whole block (the packed DIB); null for an empty record.
inline uint8_t* GetImageBits(const EngineImage* img) { return img ? img->dib : nullptr; }
// The info header of the block (an empty record gives a zero header).
BitmapInfoHeader GetImageHeader(const EngineImage* img);
// The header's bit count; 0 for a null or empty record.
int GetImageBitCount(const EngineImage* img);
// Records on `derived` that it was made from `source` by a shift (dx, dy) and a rotation of
// theta radians, so positions in it can be mapped back to the source.
void ImgTrackTransform(const EngineImage* source, EngineImage* derived, double dx, double dy, double theta);
// Copies both pels-per-metre fields unchanged.
void ImgCopyResolution(EngineImage* dst, const EngineImage* src);

// Conversions with packed DIBs. Every DIB is checked (CheckPackedDib) before it is read.

// Fills `img` from the packed DIB in block `dib` (bit counts 1, 4, 8, 24): the engine's own
// palette for the type, the DIB's resolution, and for a 1-bit DIB whose palette entry 0 is
// darker than entry 1 inverted pixels, so that a set bit is black. 0, or -1 for a DIB that
// fails the checks or exhausted memory.
int ImageFromDib(MemHandle dib, EngineImage* img);
ImagePtr NewImageFromDib(MemHandle dib);
// A new image from a header, its palette (may be empty) and its pixel rows (at least
// stride x height bytes): resolutions stored raw; inverted (Invert) when the palette's entry
// 0 is darker than entry 1. Null on failure.
ImagePtr ImageFromBitmapBits(const BitmapInfoHeader& header, std::span<const uint8_t> palette,
                             std::span<const uint8_t> pixels);
// A record that points into the caller's packed DIB without copying it; the caller keeps the
// DIB alive while the record lives. Null when the DIB fails the checks.
ImagePtr WrapDib(uint8_t* dib, size_t length);
// A displayable copy of the image (a null QImage for an empty record).
QImage ImageToBitmap(const EngineImage* img);

// The pages of one image file; also the text recogniser's lists of images. The shell owns its
// images. `items` has `capacity` slots, of which 0..count-1 are in use; it grows by 128.
struct ImageShell {
  int32_t count = 0;
  int32_t capacity = 0;
  std::vector<ImagePtr> items;
};
using ShellPtr = std::unique_ptr<ImageShell>;

constexpr int kShellGrowth = 128;

ShellPtr NewShell();
// Appends the image in `img`: the shell takes over its block and fields, and `img` is left
// empty. 0, or -1 when the shell cannot grow (reported through FatalError).
int PutInShell(ImageShell* shell, EngineImage* img);
// Grows the shell's slots to `capacity`: 0 or -1.
int AddImage(ImageShell* shell, int capacity);
int GetListCount(const ImageShell* shell);
// Item i of the shell; null outside 0..count-1.
EngineImage* GetListItem(const ImageShell* shell, int i);

}  // namespace vuvoze
