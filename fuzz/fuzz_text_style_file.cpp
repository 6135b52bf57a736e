// The text-style library file reader over arbitrary bytes: whatever it keeps are whole styles
// with names that end in time, which write back and read again as the same styles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "store/text_styles.h"
#include "structure/text_style_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vuvoze::CTextStyleLib list;
  list.Truncate(0);
  vuvoze::ReadTextStyleBytes(std::span<const uint8_t>(data, size), &list);
  std::vector<uint8_t> record(vuvoze::kTextStyleRecordBytes);
  for (int i = 0; i < list.Count(); ++i) {
    const vuvoze::TextStyle& style = *list.Get(i);
    if (style.m_strName.size() >= size_t(vuvoze::kTextStyleNameBytes)) std::abort();
    if (!vuvoze::WriteTextStyleRecord(style, record.data())) std::abort();
    vuvoze::TextStyle back;
    if (!vuvoze::ReadTextStyleRecord(record.data(), &back) || !vuvoze::TextStylesEqual(back, style)) std::abort();
    list.FindEqual(style);
  }
  return 0;
}
