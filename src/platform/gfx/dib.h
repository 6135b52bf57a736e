#pragma once
// Packed device-independent bitmaps (DIBs): the layout every raster image of the program is
// kept in, handed to drawing and to the clipboard without conversion.
//
// A packed DIB is one block: a 40-byte (or longer) info header, the palette (4-byte entries
// blue, green, red, 0), then the pixel rows from the bottom image row up, each padded to whole
// 32-bit words. All fields are little-endian and are read and written field by field.
//
// Resolution convention (one for the whole program): the header's two pels-per-metre fields
// hold true pixels per metre, as every other reader of DIB and BMP files expects. Dots per
// inch are derived by rounding, and DpiToPelsPerMeter/PelsPerMeterToDpi are exact inverses for
// every whole dpi value, so a 300 dpi page stays 300 dpi through every conversion and file.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vuvoze {

constexpr size_t kBitmapInfoHeaderSize = 40;
constexpr size_t kBitmapFileHeaderSize = 14;
constexpr uint32_t kBiRgb = 0;  // uncompressed rows

struct BitmapInfoHeader {
  uint32_t biSize = kBitmapInfoHeaderSize;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: rows stored bottom-up
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = kBiRgb;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

struct RgbQuad {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t reserved = 0;
};

// Little-endian fields.
inline uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Reads or writes the first 40 bytes of an info header (p must hold 40 bytes).
BitmapInfoHeader ReadBitmapInfoHeader(const uint8_t* p);
void WriteBitmapInfoHeader(uint8_t* p, const BitmapInfoHeader& h);

inline RgbQuad ReadRgbQuad(const uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }
inline void WriteRgbQuad(uint8_t* p, RgbQuad q) {
  p[0] = q.blue;
  p[1] = q.green;
  p[2] = q.red;
  p[3] = q.reserved;
}
inline int Brightness(RgbQuad q) { return q.blue + q.green + q.red; }

// Bytes per row of a DIB: width x bit count rounded up to whole 32-bit words. Computed in 64
// bits; the caller bounds width and bit count.
inline int64_t DibStride(int64_t width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

// Palette entries a header implies: biClrUsed when set, else 2 to the power of the bit count
// for 8 bits or fewer, else 0.
uint32_t DibPaletteEntries(const BitmapInfoHeader& h);

// Resolution convention (see above). 0 stands for an unknown resolution both ways; values
// above 100000 dpi are not resolutions a page can have and are clamped to it, so that no
// overflow can follow.
int32_t DpiToPelsPerMeter(int dpi);
int PelsPerMeterToDpi(int32_t pelsPerMeter);

// Where the parts of a checked packed DIB lie.
struct PackedDibLayout {
  BitmapInfoHeader header;
  size_t paletteOffset = 0;  // = biSize
  uint32_t paletteEntries = 0;
  size_t bitsOffset = 0;  // first (bottom) pixel row
  size_t stride = 0;      // bytes per row
  size_t bitsBytes = 0;   // stride x height
};

// Largest width or height the program accepts in an image (page geometry is kept in signed
// 16-bit values), and the largest pixel block it allocates for one image.
constexpr int kDibMaxDimension = 32767;
constexpr size_t kDibMaxPixelBytes = size_t(1) << 30;

// Checks a packed DIB before anything reads it: header size at least 40 and inside the block,
// width and height 1..kDibMaxDimension (top-down DIBs are refused), one plane, bit count 1, 4,
// 8, 16, 24 or 32, no compression, at most 2^bits palette entries for 8 bits or fewer (at most
// 256 otherwise), palette and pixel rows inside the block. Fills `out` and returns true when
// the DIB may be used.
bool CheckPackedDib(std::span<const uint8_t> dib, PackedDibLayout* out);

// The same checks on a header alone (everything but the block's length).
bool CheckDibHeader(const BitmapInfoHeader& h);

}  // namespace vuvoze
