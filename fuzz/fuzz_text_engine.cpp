// The text engine on any bilevel image: it must neither crash nor loop. Input: width (2 bytes,
// little-endian, 1 to 320), height (2 bytes, 1 to 160, and at most kMaxPixels / width), a
// resolution code (1 byte: 100, 200, 300 or 600 dpi), then the pixel rows, 1 bit a pixel, the
// leftmost in the high bit (short input leaves the rest white). Seeds: make_text_seeds writes
// small rendered pages of text.
//
// A run costs with the ink on the page (every shape is classified, every touching pair is cut
// at each column), so the page is held to a few words: a line of two or three words at 100
// dpi (256 x 32), two short lines at 200 dpi, a word at 300 dpi. Every step of the engine
// (skew, zones, lines, words, characters, cutting touching letters) is reached on that much,
// and the long strips and tall blocks the width and height allow still give the layout
// several zones.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "images/engine_image.h"
#include "images/image_messages.h"
#include "textocr/page_reading.h"

using namespace vuvoze;

namespace {
constexpr int kMaxWidth = 320;    // pixels
constexpr int kMaxHeight = 160;   // pixels
constexpr int kMaxPixels = 8192;  // width x height
constexpr int kDpis[4] = {100, 200, 300, 600};
}  // namespace

// A run allocates a few hundred kilobytes (a thousand small blocks: shapes, their points, the
// cut tries' pieces) and frees them all before the next: a quarantine of 16 MB still catches a
// use after free within a run, while the default 256 MB kept every allocation on fresh pages
// (page faults and the allocator's refills took half the run time).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  SetMessageHook(nullptr);
  SetFatalHook(nullptr);
  const int w = (data[0] | data[1] << 8) % kMaxWidth + 1;
  const int h = (data[2] | data[3] << 8) % std::min(kMaxHeight, kMaxPixels / w) + 1;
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
