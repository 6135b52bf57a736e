// The BMP reader over arbitrary bytes, pages kept as read or made bilevel (by the input's
// length); a page read is written back, which walks its whole block.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "images/bmp_file.h"
#include "images/image_messages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vuvoze::SetMessageHook(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int format = 0;
  vuvoze::ShellPtr shell = vuvoze::ReadBmp({data, size}, (size & 1) != 0, &format);
  if (!shell) return 0;
  if (format != vuvoze::kFormatBmp) __builtin_trap();
  static std::FILE* sink = std::fopen("/dev/null", "wb");
  if (!vuvoze::WriteBmp(sink, vuvoze::GetListItem(shell.get(), 0))) __builtin_trap();
  return 0;
}
