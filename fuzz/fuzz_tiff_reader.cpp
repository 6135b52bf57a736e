// The image file reader over arbitrary bytes, as LoadImageFile gets them: TIFF through the
// library's libtiff wrapper (a BMP signature is refused first), pages kept as read or made
// bilevel (by the input's length, so both paths are reached).
#include <cstddef>
#include <cstdint>

#include "images/image_files.h"
#include "images/image_messages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vuvoze::SetMessageHook(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int format = 0;
  vuvoze::ShellPtr shell = vuvoze::LoadImageBuffer({data, size}, (size & 1) != 0, false, &format);
  if (shell && shell->count < 1) __builtin_trap();  // a shell is never empty
  return 0;
}
