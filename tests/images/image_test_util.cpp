/*
 * Draws images from a caller's rule, compares and measures their pixels, writes and inspects TIFF
 * files through libtiff, and records the messages the image library sends to its hook. The drawing
 * helpers visit pixels row by row, from left to right, so a rule that keeps state sees them in a
 * fixed order. PackedRows turns a bilevel image into the scanlines that WriteTiffFixture expects.
 * The message capture keeps its lines in globals, because the hook is a plain function, so one
 * capture at a time may be alive.
 */
#include "images/image_test_util.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>

#include "images/image_messages.h"
#include "images/image_ops.h"

namespace vuvoze::test {

ImagePtr MakeBilevel(int width, int height, const std::function<bool(int, int)>& black) {
  // CreateImage takes the height first. The loop sets just the black pixels, so it relies on a new
  // image being white.
  ImagePtr img = CreateImage(height, width);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (black(x, y)) SetBit(ImgGetRow(img.get(), y), x);
  return img;
}

ImagePtr MakeGrey(int width, int height, const std::function<int(int, int)>& value) {
  ImagePtr img = NewImage();
  ImgInit(img.get(), height, width, kPixGrey8);
  // The value is cut to its low 8 bits: 255 stays 255, while 256 would come out as 0.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ImgGetRow(img.get(), y)[x] = uint8_t(value(x, y));
  return img;
}

// Draws one random number per pixel in MakeBilevel's row order, so the same seed and size give the
// same noise. With 30 percent the remainders 0 to 29 are black.
ImagePtr MakeNoise(int width, int height, unsigned seed, int blackPercent) {
  std::mt19937 rng(seed);
  return MakeBilevel(width, height, [&](int, int) { return int(rng() % 100) < blackPercent; });
}

// Any depth but 1 bit is read as one byte per pixel; the caller keeps x and y inside the image.
int Px(const EngineImage* img, int x, int y) {
  const uint8_t* row = ImgGetRow(img, y);
  return GetImageBitCount(img) == 1 ? int(GetBit(row, x)) : int(row[x]);
}

bool SamePixels(const EngineImage* a, const EngineImage* b) {
  // A missing image or bitmap equals nothing, so two nulls also compare as different.
  if (!a || !b || !a->dib || !b->dib) return false;
  if (GetImageBitCount(a) != GetImageBitCount(b) || ImgGetWidth(a) != ImgGetWidth(b) ||
      ImgGetHeight(a) != ImgGetHeight(b)) {
    return false;
  }
  const int w = ImgGetWidth(a), h = ImgGetHeight(a), bits = GetImageBitCount(a);
  for (int y = 0; y < h; ++y) {
    const uint8_t* ra = ImgGetRow(a, y);
    const uint8_t* rb = ImgGetRow(b, y);
    if (bits == 1) {
      for (int x = 0; x < w; ++x)
        if (GetBit(ra, x) != GetBit(rb, x)) return false;
    } else {
      // Counts the bytes that hold pixels, 39 for 13 pixels of 24 bits, and so leaves out the
      // padding up to the stride.
      const int bytes = (w * bits + 7) / 8;
      for (int i = 0; i < bytes; ++i)
        if (ra[i] != rb[i]) return false;
    }
  }
  return true;
}

double SlopeNear(const EngineImage* img, int x0, int y0, double expectedDegrees) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int n = 0;
  const double t = std::tan(expectedDegrees * std::numbers::pi / 180);
  const int ink = GetImageBitCount(img) == 1 ? 1 : 0;
  // At most 61 columns are sampled. Near a side fewer remain: x0 = 100 leaves columns 0 to 400,
  // which is 41 and too few for the fit below.
  for (int x = std::max(0, x0 - 300); x <= x0 + 300 && x < ImgGetWidth(img); x += 10) {
    const double predicted = y0 + (x - x0) * t;
    int best = -1;
    for (int y = 0; y < ImgGetHeight(img); ++y)
      if (Px(img, x, y) == ink && (best < 0 || std::fabs(y - predicted) < std::fabs(best - predicted))) best = y;
    // Ink further than 8 rows from the predicted line is taken as something else, since it would
    // bend the fit.
    if (best < 0 || std::fabs(best - predicted) > 8) continue;
    sx += x;
    sy += best;
    sxx += double(x) * x;
    sxy += double(x) * best;
    ++n;
  }
  if (n < 50) return std::nan("");
  return std::atan((n * sxy - sx * sy) / (n * sxx - sx * sx)) * 180 / std::numbers::pi;
}

long CountBlack(const EngineImage* img) {
  long n = 0;
  for (int y = 0; y < ImgGetHeight(img); ++y)
    for (int x = 0; x < ImgGetWidth(img); ++x) n += GetBit(ImgGetRow(img, y), x);
  return n;
}

std::string Picture(const EngineImage* img) {
  std::string s;
  for (int y = 0; y < ImgGetHeight(img); ++y) {
    for (int x = 0; x < ImgGetWidth(img); ++x) s += GetBit(ImgGetRow(img, y), x) ? '#' : '.';
    s += '\n';
  }
  return s;
}

bool WriteTiffFixture(const std::filesystem::path& path, const std::vector<TiffPage>& pages) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  bool ok = true;
  for (const TiffPage& p : pages) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(p.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(p.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(p.bitsPerSample));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(p.samplesPerPixel));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(p.photometric));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(p.compression));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(p.orientation));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(p.height));
    if (p.photometric == PHOTOMETRIC_PALETTE) {
      // One table of 2^bits zeros serves red, green and blue. libtiff copies it, so it may go out
      // of scope before the directory is written.
      std::vector<uint16_t> map(size_t(1) << p.bitsPerSample, 0);
      TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    if (p.resolutionUnit) TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(p.resolutionUnit));
    if (p.xres > 0) TIFFSetField(tif, TIFFTAG_XRESOLUTION, p.xres);
    if (p.yres > 0) TIFFSetField(tif, TIFFTAG_YRESOLUTION, p.yres);
    const size_t rowBytes = (size_t(p.width) * p.bitsPerSample * p.samplesPerPixel + 7) / 8;
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < p.height && ok; ++y) {
      // The page's rows must hold height x rowBytes bytes. Each scanline goes through a scratch
      // buffer because TIFFWriteScanline takes writable memory.
      std::copy_n(p.rows.begin() + long(y * rowBytes), rowBytes, row.begin());
      ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return ok;
}

std::vector<uint8_t> PackedRows(const EngineImage* img) {
  const int w = ImgGetWidth(img), h = ImgGetHeight(img), bytes = (w + 7) / 8;
  std::vector<uint8_t> out;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = ImgGetRow(img, y);
    out.insert(out.end(), row, row + bytes);
    // Clears the bits after the last pixel, so equal pictures give equal bytes whatever their fill
    // bits hold.
    out.back() &= LastByteMask(w);
  }
  return out;
}

std::vector<int> TiffCompressions(const std::filesystem::path& path) {
  std::vector<int> out;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return out;
  // TIFFOpen has already read the first directory, so it is looked at before moving on.
  do {
    uint16_t c = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &c);
    out.push_back(c);
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return out;
}

std::string TiffAsciiTag(const std::filesystem::path& path, int tag) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return {};
  char* value = nullptr;
  std::string out;
  // The value points into memory that libtiff owns, so the text is copied before TIFFClose.
  if (TIFFGetField(tif, uint32_t(tag), &value) && value) out = value;
  TIFFClose(tif);
  return out;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

namespace {

std::vector<std::string>* g_lines = nullptr;
ImgMessageHook g_previousHook = nullptr;
int g_previousThreshold = 1;

void Capture(const char* name, int level, const char* format, va_list args) {
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  // Makes lines such as "1 Deskew: text", which Contains can search with the level included.
  g_lines->push_back(std::to_string(level) + " " + (name ? name : "") + ": " + text);
}

}  // namespace

MessageCapture::MessageCapture() {
  // The list must exist before the hook is set, since Capture writes to it without a check.
  g_lines = new std::vector<std::string>;
  g_previousHook = SetMessageHook(Capture);
  g_previousThreshold = SetMessageThreshold(4);
}

MessageCapture::~MessageCapture() {
  // The old hook goes back first: a message arriving after the delete would otherwise reach
  // Capture with no list.
  SetMessageHook(g_previousHook);
  SetMessageThreshold(g_previousThreshold);
  delete g_lines;
  g_lines = nullptr;
}

const std::vector<std::string>& MessageCapture::Lines() const { return *g_lines; }

bool MessageCapture::Contains(const std::string& text) const {
  for (const std::string& line : *g_lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace vuvoze::test
