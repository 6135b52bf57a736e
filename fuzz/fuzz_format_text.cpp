// Message formatting with "%1".."%9" arguments over arbitrary texts and arguments.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t cut = size / 2;
  std::string out = vuvoze::FormatText(text.substr(0, cut), {text.substr(cut), "", "x"});
  return out.size() > (1u << 30) ? 1 : 0;
}
