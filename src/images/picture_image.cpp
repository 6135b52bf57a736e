/*
 * Converts a Qt picture into an engine image pixel by pixel, as grey levels or as thresholded ink
 * bits.
 */
#include "images/picture_image.h"

#include "images/image_ops.h"

namespace vuvoze {

ImagePtr ImageFromPicture(const QImage& picture, bool bilevel, int32_t xppm, int32_t yppm) {
  if (picture.isNull()) return nullptr;
  // A single 32-bit format lets each scan line be read as QRgb, whatever format came in.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  ImagePtr img = NewImage();
  if (!img || ImgInit(img.get(), rgb.height(), rgb.width(), bilevel ? kPixBilevel : kPixGrey8) != kImgOk)
    return nullptr;
  for (int y = 0; y < rgb.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uint8_t* row = ImgGetRow(img.get(), y);
    for (int x = 0; x < rgb.width(); ++x) {
      const int grey = qGray(src[x]);
      // Grey 127 sets the ink bit; 128 leaves it clear.
      if (!bilevel)
        row[x] = uint8_t(grey);
      else if (grey < kPaperLevel)
        SetBit(row, x);
    }
  }
  ImgSetXPelsPerMeter(img.get(), xppm);
  ImgSetYPelsPerMeter(img.get(), yppm);
  return img;
}

}  // namespace vuvoze
