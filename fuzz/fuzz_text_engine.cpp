// The text engine on any bilevel image: it must neither crash nor loop. Input: width (2 bytes,
// little-endian, 1 to 320), height (2 bytes, 1 to 160), a resolution code (1 byte: 100, 200,
// 300 or 600 dpi), then the pixel rows, 1 bit a pixel, the leftmost in the high bit (short
// input leaves the rest white). Seeds: make_text_seeds writes small rendered pages of text.
// The image is at most a few words of a line or two: reading costs with the area, and every
// step of the engine (skew, zones, lines, words, characters) is reached on that much.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "images/engine_image.h"
#include "images/image_messages.h"
#include "textocr/page_reading.h"

using namespace vuvoze;

namespace {
constexpr int kMaxWidth = 320;   // pixels
constexpr int kMaxHeight = 160;  // pixels
constexpr int kDpis[4] = {100, 200, 300, 600};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  SetMessageHook(nullptr);
  SetFatalHook(nullptr);
  const int w = (data[0] | data[1] << 8) % kMaxWidth + 1, h = (data[2] | data[3] << 8) % kMaxHeight + 1;
  const int dpi = kDpis[data[4] % 4];
  ImagePtr img = CreateImage(h, w);
  if (!img) return 0;
  ImgSetXDpi(img.get(), dpi);
  ImgSetYDpi(img.get(), dpi);
  const uint8_t* bits = data + 5;
  size_t left = size - 5;
  const size_t rowBytes = size_t(w + 7) / 8;
  for (int y = 0; y < h && left > 0; ++y) {
    const size_t n = left < rowBytes ? left : rowBytes;
    std::memcpy(ImgGetRow(img.get(), y), bits, n);
    bits += n;
    left -= n;
  }
  textocr::EngineRun run;
  run.SetOutputMode(textocr::kFullOutput);
  textocr::RecognizeTextPage(run, *img);
  return 0;
}
