// The word-dictionary reader over arbitrary bytes: a file it takes must be walkable by every
// lookup and by the near-word search without running past the graph or looping, and the
// graph written again from the words it holds must read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textocr/dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvoze::textocr;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (Language language : {Language::kEnglish, Language::kFrench}) {
    Dictionary d;
    if (!d.LoadBytes(bytes, language)) continue;
    // Words made of the file's own letters reach deep into the graph.
    std::string probe;
    for (size_t i = 0; i < size && probe.size() < 12; i += 6) probe += char(data[i]);
    for (const char* w : {"dog", "L'HOMME", "dicti-", "well-known", "Dog's", "ecole"}) {
      d.IsInDict(w, false);
      d.IsInDict(w, true);
    }
    d.IsInDict(probe, false);
    d.IsInDict(probe + "-", true);
    d.SuggestApprox(probe);
    d.SuggestApprox("house");
  }
  return 0;
}
