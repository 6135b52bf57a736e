/*
 * Keeps a page image as one packed DIB (info header, palette, then rows stored from the bottom up)
 * with pointers into it, and gathers such images in shells. ImgInit allocates and formats that
 * memory; CopyImage, ImageFromDib and ImageFromBitmapBits call it before copying rows in, while
 * WrapDib points a record at a DIB the caller owns. Resolution, bit count and pixel type are read
 * back from the header and palette on request, so changing those bytes changes what the image is
 * taken to be. PutInShell moves an image's contents into a shell.
 */
#include "images/engine_image.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "images/image_messages.h"
#include "images/image_ops.h"
#include "platform/gfx/qimage_dib.h"

namespace vuvoze {
namespace {

// Indexed directly by pixel type, as is PaletteEntriesOfType; ImgInit checks the type's range
// before calling either.
int BitCountOfType(int type) {
  static constexpr int kBits[] = {1, 8, 24, 8, 4};
  return kBits[type];
}

uint32_t PaletteEntriesOfType(int type) {
  static constexpr uint32_t kEntries[] = {2, 256, 0, 256, 16};
  return kEntries[type];
}

void WriteTypePalette(uint8_t* palette, int type) {
  switch (type) {
    case kPixBilevel:
      // Entry 0 is white and entry 1 black, so a set bit means ink and zero-filled rows are blank
      // paper.
      WriteRgbQuad(palette, {255, 255, 255, 0});
      WriteRgbQuad(palette + 4, {0, 0, 0, 0});
      break;
    case kPixGrey8:
    case kPixPal8:
      for (int i = 0; i < 256; ++i) WriteRgbQuad(palette + 4 * i, {uint8_t(i), uint8_t(i), uint8_t(i), 0});
      break;
    case kPixGrey4:
      for (int i = 0; i < 16; ++i) {
        // Spreads 16 levels over the full range: 0 gives 0, 8 gives 136 and 15 gives 255.
        uint8_t v = uint8_t(17 * i);
        WriteRgbQuad(palette + 4 * i, {v, v, v, 0});
      }
      break;
    default:
      break;
  }
}

// Points the record's row pointers at the pixels of its DIB.
void SetRowPointers(EngineImage* img, size_t bitsOffset, int32_t stride, int height) {
  img->stride = stride;
  img->bits = img->dib + bitsOffset;
  // The top row of the picture is the last one stored: with 3 rows of 4 bytes it starts at bits +
  // 8.
  img->topRow = img->bits + size_t(height - 1) * size_t(stride);
}

// Whether the first palette colour is darker than the second, so that clear bits stand for ink.
// False for equal brightness or fewer than two colours.
bool DarkerFirst(std::span<const uint8_t> palette) {
  return palette.size() >= 8 && Brightness(ReadRgbQuad(palette.data())) < Brightness(ReadRgbQuad(palette.data() + 4));
}

int TypeOfBitCount(int bitCount) {
  switch (bitCount) {
    case 1:
      return kPixBilevel;
    case 4:
      return kPixGrey4;
    case 8:
      // An 8-bit image starts as palette type, but ImgInit gives it the plain grey ramp, so
      // ImgGetPixelType reports grey until its palette is changed.
      return kPixPal8;
    case 24:
      return kPixRgb24;
    default:
      return -1;
  }
}

}  // namespace

// A failed allocation or lock leaves the block without handle or data, which ImgInit detects
// through empty().
ImageBlock::ImageBlock(size_t bytes) {
  m_handle = MemAlloc(kMemFixed | kMemZeroInit, bytes);
  if (!m_handle) return;
  m_data = static_cast<uint8_t*>(MemLock(m_handle));
  if (!m_data) {
    MemFree(m_handle);
    m_handle = 0;
    return;
  }
  m_size = bytes;
}

// Frees the memory held so far, then takes the other's handle and clears it, so only one block
// ever frees that memory.
ImageBlock& ImageBlock::operator=(ImageBlock&& other) noexcept {
  if (this != &other) {
    Reset();
    m_handle = std::exchange(other.m_handle, 0);
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

void ImageBlock::Reset() {
  if (m_handle) {
    MemUnlock(m_handle);
    MemFree(m_handle);
  }
  m_handle = 0;
  m_data = nullptr;
  m_size = 0;
}

// The raw pointers remain valid after the move because the block hands over its handle and the
// memory itself stays where it is. The source ends up empty.
EngineImage& EngineImage::operator=(EngineImage&& other) noexcept {
  if (this != &other) {
    block = std::move(other.block);
    dib = std::exchange(other.dib, nullptr);
    bits = std::exchange(other.bits, nullptr);
    stride = std::exchange(other.stride, 0);
    topRow = std::exchange(other.topRow, nullptr);
    stretched = std::exchange(other.stretched, 0);
    originX = std::exchange(other.originX, 0.0);
    originY = std::exchange(other.originY, 0.0);
    angle = std::exchange(other.angle, 0.0);
    dibSize = std::exchange(other.dibSize, 0);
  }
  return *this;
}

// Gives the record a blank image of the type, replacing what it held. Bad arguments leave the
// record untouched, but a failed allocation leaves it empty.
int ImgInit(EngineImage* img, int height, int width, int type) {
  if (!img || type < kPixBilevel || type > kPixGrey4) return kImgBadArgument;
  if (width < 1 || height < 1 || width > kImgMaxDimension || height > kImgMaxDimension) return kImgBadArgument;
  const int bitCount = BitCountOfType(type);
  const uint32_t entries = PaletteEntriesOfType(type);
  const size_t stride = size_t(DibStride(width, bitCount));
  const size_t pixelBytes = stride * size_t(height);
  if (pixelBytes > kImgMaxPixelBytes) return kImgBadArgument;
  // Pixels follow the header and palette directly: 40 + 4 * 2 = 48 for bilevel, 40 + 4 * 256 =
  // 1064 for 8-bit and 40 for 24-bit, which has no palette.
  const size_t bitsOffset = kBitmapInfoHeaderSize + 4 * size_t(entries);
  ImageBlock block(bitsOffset + pixelBytes);
  *img = EngineImage();
  if (block.empty()) return kImgFailed;

  BitmapInfoHeader h;
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = uint16_t(bitCount);
  h.biSizeImage = uint32_t(pixelBytes);
  h.biXPelsPerMeter = h.biYPelsPerMeter = DpiToPelsPerMeter(kImgDefaultDpi);
  h.biClrUsed = h.biClrImportant = entries;
  WriteBitmapInfoHeader(block.data(), h);
  WriteTypePalette(block.data() + kBitmapInfoHeaderSize, type);

  // These are taken before the block is moved into the record, since the move clears the local
  // block's pointer and size.
  img->dib = block.data();
  img->dibSize = block.size();
  img->block = std::move(block);
  SetRowPointers(img, bitsOffset, int32_t(stride), height);
  return kImgOk;
}

// Height comes before width, as in ImgInit. The page is bilevel and entirely white.
ImagePtr CreateImage(int height, int width) {
  ImagePtr img(new (std::nothrow) EngineImage);
  if (!img || ImgInit(img.get(), height, width, kPixBilevel) != kImgOk) return nullptr;
  return img;
}

ImagePtr NewImage() { return ImagePtr(new (std::nothrow) EngineImage); }

// The type is worked out from the source, so the copy gets the same bit count and row length and
// the rows can be copied in one piece. The source must be another record, since ImgInit discards
// what dst held.
int CopyImage(EngineImage* dst, const EngineImage* src) {
  if (!dst || !src || dst == src) return kImgBadArgument;
  const int type = ImgGetPixelType(src);
  if (type < 0) return kImgBadArgument;
  const int width = ImgGetWidth(src);
  const int height = ImgGetHeight(src);
  const BitmapInfoHeader srcHeader = GetImageHeader(src);
  const uint32_t srcEntries = DibPaletteEntries(srcHeader);
  int rc = ImgInit(dst, height, width, type);
  if (rc != kImgOk) return rc;
  std::memcpy(dst->bits, src->bits, size_t(height) * size_t(src->stride));
  ImgCopyResolution(dst, src);
  if (srcHeader.biBitCount <= 8) {
    uint32_t entries = DibPaletteEntries(GetImageHeader(dst));
    // A source with fewer colours than the type's full palette overwrites only the first entries;
    // the rest keep the defaults ImgInit wrote.
    if (srcEntries < entries) entries = srcEntries;
    // The source palette starts after biSize bytes, as a wrapped DIB may have a longer header; the
    // copy's header always has the basic size.
    std::memcpy(dst->dib + kBitmapInfoHeaderSize, src->dib + srcHeader.biSize, 4 * size_t(entries));
  }
  dst->originX = src->originX;
  dst->originY = src->originY;
  dst->angle = src->angle;
  dst->stretched = src->stretched;
  return kImgOk;
}

// Frees the pixels but not the record, which can be filled again. A DIB attached by WrapDib is
// only detached, because the record's block is empty.
void FreeImageData(EngineImage* img) {
  if (img) *img = EngineImage();
}

int ImgGetXDpi(const EngineImage* img) { return PelsPerMeterToDpi(ImgGetXPelsPerMeter(img)); }
int ImgGetYDpi(const EngineImage* img) { return PelsPerMeterToDpi(ImgGetYPelsPerMeter(img)); }
void ImgSetXDpi(EngineImage* img, int dpi) { ImgSetXPelsPerMeter(img, DpiToPelsPerMeter(dpi)); }
void ImgSetYDpi(EngineImage* img, int dpi) { ImgSetYPelsPerMeter(img, DpiToPelsPerMeter(dpi)); }
// Bytes 24 and 28 of the info header hold the horizontal and vertical resolution. These accessors
// do not check for a DIB, so the image must already have one.
void ImgSetXPelsPerMeter(EngineImage* img, int32_t pelsPerMeter) { PutLE32(img->dib + 24, uint32_t(pelsPerMeter)); }
void ImgSetYPelsPerMeter(EngineImage* img, int32_t pelsPerMeter) { PutLE32(img->dib + 28, uint32_t(pelsPerMeter)); }
int32_t ImgGetXPelsPerMeter(const EngineImage* img) { return int32_t(GetLE32(img->dib + 24)); }
int32_t ImgGetYPelsPerMeter(const EngineImage* img) { return int32_t(GetLE32(img->dib + 28)); }

void ImgCopyResolution(EngineImage* dst, const EngineImage* src) {
  ImgSetXPelsPerMeter(dst, ImgGetXPelsPerMeter(src));
  ImgSetYPelsPerMeter(dst, ImgGetYPelsPerMeter(src));
}

// Deduces the type from the bit count and, for 8 bits, the palette. An image without a DIB gives
// kImgBadArgument.
int ImgGetPixelType(const EngineImage* img) {
  if (!img || !img->dib) return kImgBadArgument;
  const BitmapInfoHeader h = GetImageHeader(img);
  switch (h.biBitCount) {
    case 1:
      return kPixBilevel;
    case 4:
      return kPixGrey4;
    case 24:
      return kPixRgb24;
    case 8: {
      // A short palette cannot be the full grey ramp, and returning here keeps the loop from
      // reading past its end.
      if (DibPaletteEntries(h) < 256) return kPixPal8;
      const uint8_t* palette = img->dib + h.biSize;
      for (int i = 0; i < 256; ++i) {
        RgbQuad q = ReadRgbQuad(palette + 4 * i);
        // One entry that differs from its own index in any channel makes the image a palette
        // image.
        if (q.blue != i || q.green != i || q.red != i) return kPixPal8;
      }
      return kPixGrey8;
    }
    default:
      return kImgBadArgument;
  }
}

int GetImageSize(const EngineImage* img, int* width, int* height) {
  int w = 0, h = 0;
  if (img && img->dib) {
    w = ImgGetWidth(img);
    h = ImgGetHeight(img);
  }
  if (width) *width = w;
  if (height) *height = h;
  return h;
}

BitmapInfoHeader GetImageHeader(const EngineImage* img) {
  if (!img || !img->dib) {
    // Size and plane count are cleared by hand because the default header already fills them in,
    // which ImgInit relies on.
    BitmapInfoHeader none;
    none.biSize = 0;
    none.biPlanes = 0;
    return none;
  }
  return ReadBitmapInfoHeader(img->dib);
}

int GetImageBitCount(const EngineImage* img) { return (img && img->dib) ? GetLE16(img->dib + 14) : 0; }

// Carries the source's origin through a rotation by theta radians and then a shift by (dx, dy).
// With theta a quarter turn, origin (10, 0) and shift (0, 5), the new origin is (0, -5). The angle
// adds up over successive steps.
void ImgTrackTransform(const EngineImage* source, EngineImage* derived, double dx, double dy, double theta) {
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  // Both coordinates are read before anything is written, so source and derived may be the same
  // record.
  const double ox = source->originX;
  const double oy = source->originY;
  derived->angle = source->angle + theta;
  derived->originX = c * ox + s * oy + dx;
  derived->originY = c * oy - s * ox + dy;
  derived->stretched = source->stretched;
}

// Copies a packed DIB out of a memory handle, which stays locked until the return. Of the palette
// only the order of two bilevel colours is used; 8-bit and 4-bit images get the standard grey ramp
// instead.
int ImageFromDib(MemHandle dib, EngineImage* img) {
  if (!img) return kImgFailed;
  MemLockGuard lock(dib);
  if (!lock) return kImgFailed;
  std::span<const uint8_t> bytes(lock.as<const uint8_t>(), MemSize(dib));
  PackedDibLayout l;
  if (!CheckPackedDib(bytes, &l)) return kImgFailed;
  const int type = TypeOfBitCount(l.header.biBitCount);
  if (type < 0) return kImgFailed;
  std::span<const uint8_t> palette = bytes.subspan(l.paletteOffset, 4 * size_t(l.paletteEntries));
  if (type == kPixBilevel && palette.size() < 8) return kImgFailed;  // no two colours to tell ink from paper
  if (ImgInit(img, l.header.biHeight, l.header.biWidth, type) != kImgOk) return kImgFailed;
  ImgSetXDpi(img, PelsPerMeterToDpi(l.header.biXPelsPerMeter));
  ImgSetYDpi(img, PelsPerMeterToDpi(l.header.biYPelsPerMeter));
  std::memcpy(img->bits, bytes.data() + l.bitsOffset, l.bitsBytes);
  // Flipping the bits makes a set bit mean ink, matching the white-first palette ImgInit wrote.
  if (type == kPixBilevel && DarkerFirst(palette)) {
    for (size_t i = 0; i < l.bitsBytes; ++i) img->bits[i] = uint8_t(~img->bits[i]);
  }
  return kImgOk;
}

ImagePtr NewImageFromDib(MemHandle dib) {
  ImagePtr img = NewImage();
  if (!img || ImageFromDib(dib, img.get()) != kImgOk) return nullptr;
  return img;
}

ImagePtr ImageFromBitmapBits(const BitmapInfoHeader& header, std::span<const uint8_t> palette,
                             std::span<const uint8_t> pixels) {
  if (!CheckDibHeader(header)) return nullptr;
  const int type = TypeOfBitCount(header.biBitCount);
  if (type < 0) return nullptr;
  const size_t bytes = size_t(DibStride(header.biWidth, header.biBitCount)) * size_t(header.biHeight);
  // Fewer bytes than the header's rows need are refused; surplus bytes are ignored.
  if (pixels.size() < bytes) return nullptr;
  ImagePtr img = NewImage();
  if (!img || ImgInit(img.get(), header.biHeight, header.biWidth, type) != kImgOk) return nullptr;
  ImgSetXPelsPerMeter(img.get(), header.biXPelsPerMeter);
  ImgSetYPelsPerMeter(img.get(), header.biYPelsPerMeter);
  std::memcpy(img->bits, pixels.data(), bytes);
  if (DarkerFirst(palette)) Invert(img.get());
  return img;
}

// Borrows the memory: the block stays empty, so the caller must keep the DIB alive as long as the
// record uses it and free it afterwards. Changes to the image change the caller's bytes.
ImagePtr WrapDib(uint8_t* dib, size_t length) {
  PackedDibLayout l;
  if (!dib || !CheckPackedDib({dib, length}, &l)) return nullptr;
  ImagePtr img = NewImage();
  if (!img) return nullptr;
  img->dib = dib;
  img->dibSize = length;
  SetRowPointers(img.get(), l.bitsOffset, int32_t(l.stride), l.header.biHeight);
  return img;
}

QImage ImageToBitmap(const EngineImage* img) {
  if (!img || !img->dib) return {};
  return QImageFromPackedDib({img->dib, img->dibSize});
}

ShellPtr NewShell() { return ShellPtr(new (std::nothrow) ImageShell); }

// Sets the number of slots and adds no image. A capacity below the count is refused, as it would
// drop images already held.
int AddImage(ImageShell* shell, int capacity) {
  if (!shell || capacity < shell->count) return kImgFailed;
  try {
    shell->items.resize(size_t(capacity));
  } catch (const std::bad_alloc&) {
    return kImgFailed;
  }
  shell->capacity = capacity;
  return kImgOk;
}

// Moves the contents into a new record owned by the shell, leaving the caller's record empty but
// still the caller's. On failure the caller's image is untouched, because the move comes after
// both allocations.
int PutInShell(ImageShell* shell, EngineImage* img) {
  if (!shell || !img) return kImgFailed;
  if (shell->count == shell->capacity && AddImage(shell, shell->capacity + kShellGrowth) != kImgOk) {
    FatalError("AddImage", "Out of memory");
    return kImgFailed;
  }
  ImagePtr record(new (std::nothrow) EngineImage);
  if (!record) {
    FatalError("PutInShell", "Out of memory");
    return kImgFailed;
  }
  *record = std::move(*img);
  shell->items[size_t(shell->count++)] = std::move(record);
  return kImgOk;
}

int GetListCount(const ImageShell* shell) { return shell ? shell->count : 0; }

// The shell keeps ownership of the returned image. Slots between count and capacity are unfilled,
// so the index is checked against count.
EngineImage* GetListItem(const ImageShell* shell, int i) {
  if (!shell || i < 0 || i >= shell->count) return nullptr;
  return shell->items[size_t(i)].get();
}

}  // namespace vuvoze
