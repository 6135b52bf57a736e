#pragma once
// Conversion between packed DIBs (dib.h) and QImage, the displayable image of the program.
//
// QImage stores rows top-down; DIBs bottom-up with the same 32-bit row padding, so a
// conversion copies rows in reverse order. Resolutions pass unchanged as pels per metre.

#include <QImage>

#include <cstdint>
#include <span>

#include "platform/core/memory.h"

namespace vuvoze {

// A copy of a packed DIB as a QImage: 1 bit as Format_Mono with the DIB's two colours, 4 and
// 8 bits as Format_Indexed8 with its palette (missing entries black), 16 bits as RGB555,
// 24 bits as BGR888, 32 bits as RGB32 (opaque). A null QImage when the DIB fails
// CheckPackedDib or memory runs out.
QImage QImageFromPackedDib(std::span<const uint8_t> dib);

// A new movable block holding a packed DIB made from `image`: Format_Mono and MonoLSB stay
// 1 bit with their colour table, Indexed8 stays 8 bits with its colour table, Grayscale8
// becomes 8 bits with a grey ramp, every other format 24 bits. 0 for a null image, a size
// the program does not accept (kDibMaxDimension), or exhausted memory.
MemHandle PackedDibFromQImage(const QImage& image);

}  // namespace vuvoze
