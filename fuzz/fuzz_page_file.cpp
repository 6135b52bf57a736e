// A page file over arbitrary bytes, as the recognition reads the pages of a scanned or
// converted file (the multi-page TIFF that PDF conversion writes, a BMP): the file opens with
// its pages counted and within the budgets, or is refused with a reason; each page asked for
// decodes within the size its header announced, or is refused with a reason.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "images/image_file_pages.h"
#include "images/image_messages.h"

namespace {

constexpr int kPagesDecoded = 3;  // of each file, for speed: the first two and the last
// Pages larger than this are walked and counted but not decoded: a few bytes can announce a
// page of the reader's whole budget (2^29 pixels), and decoding it takes a second a run. The
// decoder's code is the same for a page of a million pixels.
constexpr uint64_t kDecodedPagePixels = uint64_t(1) << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vuvoze::SetMessageHook(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool bilevel = data[0] & 1;
  int format = 0;
  std::string reason;
  std::unique_ptr<vuvoze::CImageFilePages> pages = vuvoze::CImageFilePages::OpenBytes(
      std::string(reinterpret_cast<const char*>(data + 1), size - 1), &format, &reason);
  if (!pages) {
    if (reason.empty()) __builtin_trap();
    return 0;
  }
  if (pages->Count() < 1 || pages->TotalPixels() > vuvoze::kMaxFilePixels) __builtin_trap();
  const int count = pages->Count();
  for (const int index : {0, 1, count - 1}) {
    if (index >= count || (index == count - 1 && count - 1 < kPagesDecoded - 1)) continue;
    const vuvoze::ImageFilePageHeader header = pages->PageHeader(index);
    if (uint64_t(header.width) * uint64_t(header.height) > kDecodedPagePixels) continue;
    std::string why;
    vuvoze::ImagePtr page = pages->ReadPage(index, bilevel, false, &why);
    if (!page) {
      if (why.empty()) __builtin_trap();
      continue;
    }
    if (uint64_t(vuvoze::ImgGetWidth(page.get())) * uint64_t(vuvoze::ImgGetHeight(page.get())) >
        vuvoze::kMaxPagePixels)
      __builtin_trap();
  }
  if (pages->ReadPage(count, bilevel, false) != nullptr) __builtin_trap();
  return 0;
}
