// The image file reader over arbitrary bytes, as LoadImageFile gets them: TIFF through the
// library's libtiff wrapper (a BMP signature is refused first), pages kept as read or made
// bilevel (by the input's length, so both paths are reached).
#include <cstddef>
#include <cstdint>

#include "images/image_file_pages.h"
#include "images/image_files.h"
#include "images/image_messages.h"

namespace {
// Files whose pages hold more pixels than this are not loaded: a few bytes can announce pages
// of the reader's whole budget, and decoding them takes seconds a run; the decoders' code is
// the same for smaller pages. The pages' headers are walked (without decoding) to know.
constexpr uint64_t kLoadedFilePixels = uint64_t(1) << 21;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vuvoze::SetMessageHook(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int format = 0;
  std::string reason;
  const auto pages =
      vuvoze::CImageFilePages::OpenBytes(std::string(reinterpret_cast<const char*>(data), size), &format, &reason);
  if (pages && pages->TotalPixels() > kLoadedFilePixels) return 0;
  vuvoze::ShellPtr shell = vuvoze::LoadImageBuffer({data, size}, (size & 1) != 0, false, &format);
  if (shell && shell->count < 1) __builtin_trap();  // a shell is never empty
  return 0;
}
