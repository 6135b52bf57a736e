// Writes the seed corpora of the image readers' fuzz targets (the recipe of the committed
// seeds): small TIFF files in every compression and layout the reader takes or refuses, and
// BMP files of every bit count; for the page files, a multi-page Group 4 file as PDF
// conversion writes one, and some of the others; for pasted pictures, pictures in the
// formats other programs put on the clipboard and packed DIBs.
// Usage: make_image_seeds <fuzz/corpus folder>
#include <tiffio.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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
  int rowsPerStrip = kHeight;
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
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(s.rowsPerStrip));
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

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A seed whose first byte is the target's choice, the rest a file's bytes.
bool WriteChosen(const fs::path& path, char choice, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << choice << bytes;
  return bool(out);
}

// A small picture with some of everything: dark and light, grey and colour.
QImage Picture(QImage::Format format) {
  QImage picture(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) picture.setPixel(x, y, qRgb(PixelByte(x, y, 8), PixelByte(y, x, 8), x * 9));
  picture.setDotsPerMeterX(11811);
  picture.setDotsPerMeterY(5906);
  return picture.convertToFormat(format);
}

std::string Encoded(const QImage& picture, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, format);
  return bytes.toStdString();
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

  // The page files: the first byte asks for the pages made black and white (odd) or as held.
  fs::create_directories(root / "page_file");
  const Seed converted = {"converted.tif", COMPRESSION_CCITTFAX4, 1, 1, PHOTOMETRIC_MINISWHITE, ORIENTATION_TOPLEFT,
                          RESUNIT_INCH, 4, 1};
  const fs::path convertedPath = root / "page_file" / "converted.tif";
  failures += !WriteTiff(convertedPath, converted);
  const std::string convertedBytes = ReadAll(convertedPath);
  fs::remove(convertedPath);
  failures += !WriteChosen(root / "page_file" / "converted_bilevel", 1, convertedBytes);
  failures += !WriteChosen(root / "page_file" / "converted_held", 0, convertedBytes);
  failures += !WriteChosen(root / "page_file" / "grey_bilevel", 1, ReadAll(root / "tiff_reader" / "grey_lzw.tif"));
  failures += !WriteChosen(root / "page_file" / "bmp_grey4", 0, ReadAll(root / "bmp_reader" / "grey4.bmp"));

  // Pasted pictures: the first byte's lowest bit says a packed DIB (1) or a picture file (0),
  // the next whether it lands on a bilevel page.
  fs::create_directories(root / "pasted_image");
  const std::pair<const char*, QImage::Format> pictures[] = {
      {"png", QImage::Format_RGB32}, {"bmp", QImage::Format_Indexed8}, {"ppm", QImage::Format_RGB32},
      {"png", QImage::Format_Mono}};
  for (int i = 0; i < int(std::size(pictures)); ++i) {
    const auto [format, pixels] = pictures[i];
    const std::string bytes = Encoded(Picture(pixels), format);
    failures += bytes.empty();
    failures += !WriteChosen(root / "pasted_image" / ("picture" + std::to_string(i) + "." + format), char(2 * (i & 1)),
                             bytes);
  }
  constexpr size_t kBmpFileHeader = 14;  // a packed DIB is a BMP file without it
  for (const char* name : {"bilevel.bmp", "grey8.bmp", "rgb24.bmp"}) {
    const std::string bmp = ReadAll(root / "bmp_reader" / name);
    failures += bmp.size() <= kBmpFileHeader;
    failures += !WriteChosen(root / "pasted_image" / (std::string("dib_") + name), 3, bmp.substr(kBmpFileHeader));
  }
  return failures ? 1 : 0;
}
