// Writes the seed corpora of the image readers' fuzz targets (the recipe of the committed
// seeds): small TIFF files in every compression and layout the reader takes or refuses, and
// BMP files of every bit count. Usage: make_image_seeds <fuzz/corpus folder>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "images/bmp_file.h"
#include "images/engine_image.h"
#include "images/image_ops.h"

namespace fs = std::filesystem;
using namespace vuvoze;

namespace {

constexpr int kWidth = 27;
constexpr int kHeight = 9;

struct Seed {
  const char* name;
  int compression = COMPRESSION_NONE, bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
  int orientation = ORIENTATION_TOPLEFT, unit = RESUNIT_INCH, pages = 1;
};

uint8_t PixelByte(int x, int y, int bits) {
  if (bits == 1) return uint8_t(((x * 37 + y * 11) & 0xA5) | (y == 4 ? 0xFF : 0));
  return uint8_t((x * 29 + y * 53) & 0xFF);
}

bool WriteTiff(const fs::path& path, const Seed& s) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  for (int page = 0; page < s.pages; ++page) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth + page));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(s.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(s.samples));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(s.photometric));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(s.compression));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(s.orientation));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(kHeight));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(s.unit));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 150.0f);
    const size_t rowBytes = (size_t(kWidth + page) * size_t(s.bits * s.samples) + 7) / 8;
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < kHeight; ++y) {
      for (size_t i = 0; i < rowBytes; ++i) row[i] = PixelByte(int(i), y, s.bits);
      if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) return false;
    }
    if (!TIFFWriteDirectory(tif)) return false;
  }
  TIFFClose(tif);
  return true;
}

bool WriteBmpSeed(const fs::path& path, int type, bool spoil) {
  EngineImage img;
  if (ImgInit(&img, kHeight, kWidth, type) != kImgOk) return false;
  for (int y = 0; y < kHeight; ++y)
    for (int i = 0; i < img.stride; ++i) ImgGetRow(&img, y)[i] = PixelByte(i, y, type == kPixBilevel ? 1 : 8);
  ImgSetXDpi(&img, 300);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = WriteBmp(f, &img);
  if (ok && spoil) {  // a compressed bitmap: the reader refuses it with its own format code
    ok = std::fseek(f, 30, SEEK_SET) == 0 && std::fputc(1, f) != EOF;
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_image_seeds <corpus folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  fs::create_directories(root / "tiff_reader");
  fs::create_directories(root / "bmp_reader");
  const Seed tiffs[] = {
      {"none.tif"},
      {"g3.tif", COMPRESSION_CCITTFAX3},
      {"g4.tif", COMPRESSION_CCITTFAX4},
      {"lzw.tif", COMPRESSION_LZW},
      {"packbits.tif", COMPRESSION_PACKBITS},
      {"g4_three_pages.tif", COMPRESSION_CCITTFAX4, 1, 1, PHOTOMETRIC_MINISWHITE, ORIENTATION_TOPLEFT, RESUNIT_INCH, 3},
      {"bottom_up.tif", COMPRESSION_PACKBITS, 1, 1, PHOTOMETRIC_MINISWHITE, ORIENTATION_BOTLEFT},
      {"black_is_zero.tif", COMPRESSION_NONE, 1, 1, PHOTOMETRIC_MINISBLACK},
      {"centimetre.tif", COMPRESSION_NONE, 1, 1, PHOTOMETRIC_MINISWHITE, ORIENTATION_TOPLEFT, RESUNIT_CENTIMETER},
      {"no_unit.tif", COMPRESSION_NONE, 1, 1, PHOTOMETRIC_MINISWHITE, ORIENTATION_TOPLEFT, RESUNIT_NONE},
      {"grey_lzw.tif", COMPRESSION_LZW, 8, 1, PHOTOMETRIC_MINISBLACK},
      {"grey_white_is_zero.tif", COMPRESSION_NONE, 8, 1, PHOTOMETRIC_MINISWHITE},
      {"rgb.tif", COMPRESSION_NONE, 8, 3, PHOTOMETRIC_RGB},
  };
  int failures = 0;
  for (const Seed& s : tiffs) failures += !WriteTiff(root / "tiff_reader" / s.name, s);
  const std::pair<const char*, int> bmps[] = {
      {"bilevel.bmp", kPixBilevel}, {"grey4.bmp", kPixGrey4}, {"grey8.bmp", kPixGrey8}, {"rgb24.bmp", kPixRgb24}};
  for (auto [name, type] : bmps) failures += !WriteBmpSeed(root / "bmp_reader" / name, type, false);
  failures += !WriteBmpSeed(root / "bmp_reader" / "compressed.bmp", kPixBilevel, true);
  return failures ? 1 : 0;
}
