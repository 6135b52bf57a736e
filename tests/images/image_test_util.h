#pragma once
// Helpers of the image library's tests: images drawn from a rule, pixel access and comparison
// that ignore fill bits, TIFF fixtures written with libtiff itself, and a capture of the
// library's messages.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "images/engine_image.h"

namespace vuvoze::test {

// A bilevel image whose pixel (x, y) is black where black(x, y).
ImagePtr MakeBilevel(int width, int height, const std::function<bool(int, int)>& black);
// A grey8 image with value(x, y).
ImagePtr MakeGrey(int width, int height, const std::function<int(int, int)>& value);
// A pseudo-random bilevel image (reproducible from seed).
ImagePtr MakeNoise(int width, int height, unsigned seed, int blackPercent = 30);

// Pixel (x, y): a bit for bilevel, the value for 8 bits.
int Px(const EngineImage* img, int x, int y);
// Same type, size and pixels (fill bits not compared).
bool SamePixels(const EngineImage* a, const EngineImage* b);
// The slope in degrees (positive: falling to the right) of the line of ink that passes near
// (x0, y0) at about `expectedDegrees`, fitted through its rows at every tenth column within
// 300 pixels of x0. NaN when fewer than 50 columns hold it.
double SlopeNear(const EngineImage* img, int x0, int y0, double expectedDegrees);
// Number of black pixels of a bilevel image.
long CountBlack(const EngineImage* img);
// The image as text rows of '#' (black) and '.' for small bilevel images.
std::string Picture(const EngineImage* img);

// One page of a TIFF fixture. `rows` holds the scanlines as the file stores them, top first:
// (width * bitsPerSample + 7) / 8 bytes each, samples interleaved.
struct TiffPage {
  int width = 0;
  int height = 0;
  int bitsPerSample = 1;
  int samplesPerPixel = 1;
  int photometric = 0;  // 0 WhiteIsZero
  int compression = 1;
  int orientation = 1;
  int resolutionUnit = 0;  // 0: no tag
  float xres = 0.0f;       // 0: no tag
  float yres = 0.0f;
  std::vector<uint8_t> rows;
};
// Writes the pages with libtiff; false on failure.
bool WriteTiffFixture(const std::filesystem::path& path, const std::vector<TiffPage>& pages);
// The scanlines of a bilevel image for a fixture (set bit black, as WhiteIsZero stores it).
std::vector<uint8_t> PackedRows(const EngineImage* img);
// The Compression tags of every page of a TIFF file, read with libtiff.
std::vector<int> TiffCompressions(const std::filesystem::path& path);
// A tag's ASCII value of the first page ("" when absent).
std::string TiffAsciiTag(const std::filesystem::path& path, int tag);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Collects the library's messages (all levels) while it lives.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  const std::vector<std::string>& Lines() const;
  bool Contains(const std::string& text) const;
};

}  // namespace vuvoze::test
