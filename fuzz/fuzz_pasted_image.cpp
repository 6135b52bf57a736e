// A picture pasted from the clipboard over arbitrary bytes, along the paste's own way: the
// picture another program offers (any format the image library reads, or a packed DIB as it
// stands) becomes a packed DIB, an engine image, a displayable copy and the floating picture
// of a bilevel or a grey page. Whatever the bytes, each step either refuses them or gives
// an image of the picture's size.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "images/engine_image.h"
#include "images/picture_image.h"
#include "images/image_messages.h"
#include "platform/core/memory.h"
#include "platform/gfx/qimage_dib.h"

namespace {

// Pictures of more pixels than this are not pasted: a few bytes of a PNG or DIB header can
// announce a picture of hundreds of millions of pixels, and converting it takes seconds a
// run; every step's code is the same for a smaller picture.
constexpr int64_t kPastedPixels = int64_t(1) << 20;

// The size a packed DIB's info header announces (its width and height, little-endian, at
// bytes 4 and 8); zero when the block is too short to say.
int64_t DibPixels(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  auto at = [data](int i) { return int32_t(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 |
                                           uint32_t(data[i + 2]) << 16 | uint32_t(data[i + 3]) << 24); };
  return std::abs(int64_t(at(4))) * std::abs(int64_t(at(8)));
}

// The packed DIB as the clipboard hands it over: a new movable block.
vuvoze::MemHandle BlockOf(const uint8_t* data, size_t size) {
  vuvoze::MemHandle block = vuvoze::MemAlloc(vuvoze::kMemMovable, size);
  if (!block) return 0;
  std::memcpy(vuvoze::MemLock(block), data, size);
  vuvoze::MemUnlock(block);
  return block;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vuvoze::SetMessageHook(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses how the picture arrives and what page it lands on.
  const bool asDib = data[0] & 1, bilevel = data[0] & 2;
  vuvoze::MemHandle dib = 0;
  if (asDib) {
    if (DibPixels(data + 1, size - 1) > kPastedPixels) return 0;
    dib = BlockOf(data + 1, size - 1);
  } else {
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize announced = reader.size();
    if (announced.isValid() && int64_t(announced.width()) * announced.height() > kPastedPixels) return 0;
    const QImage offered = QImage::fromData(bytes);
    if (offered.isNull()) return 0;
    dib = vuvoze::PackedDibFromQImage(offered);
    if (!dib) return 0;
  }
  if (!dib) return 0;
  vuvoze::ImagePtr pasted = vuvoze::NewImageFromDib(dib);
  vuvoze::MemFree(dib);
  if (!pasted) return 0;
  const QImage shown = vuvoze::ImageToBitmap(pasted.get());
  if (shown.isNull()) return 0;
  if (shown.width() != vuvoze::ImgGetWidth(pasted.get()) || shown.height() != vuvoze::ImgGetHeight(pasted.get()))
    __builtin_trap();
  vuvoze::ImagePtr floating = vuvoze::ImageFromPicture(shown, bilevel, vuvoze::ImgGetXPelsPerMeter(pasted.get()),
                                                       vuvoze::ImgGetYPelsPerMeter(pasted.get()));
  if (floating && (vuvoze::ImgGetWidth(floating.get()) != shown.width() ||
                   vuvoze::ImgGetHeight(floating.get()) != shown.height()))
    __builtin_trap();
  return 0;
}
