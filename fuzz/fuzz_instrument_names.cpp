// A custom instrument-name file over arbitrary bytes: a file that is refused leaves the names
// as they were; a file that is taken gives names a list can show (at most 63 characters, no
// control characters) for every program and drum key of every naming system.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_file.h"
#include "midi/instrument_names.h"

namespace {

void CheckName(const std::string& name) {
  if (name.size() > 63) __builtin_trap();
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vuvoze::CInstrumentNames reference;
  static const bool reset = (reference.ResetCustomInstrumentNames(), true);
  (void)reset;
  vuvoze::CInstrumentNames names;
  names.ResetCustomInstrumentNames();
  const auto path = fuzzing::WriteInput(data, size, "names.ini");
  if (!names.LoadCustomInstrumentNames(path.string())) {
    for (int n = 0; n < 128; ++n)
      if (names.LookupInstrumentName(n, vuvoze::kCustomInstrumentSet) !=
              reference.LookupInstrumentName(n, vuvoze::kCustomInstrumentSet) ||
          names.LookupDrumName(n, vuvoze::kCustomDrumSet) != reference.LookupDrumName(n, vuvoze::kCustomDrumSet))
        __builtin_trap();
    return 0;
  }
  for (int n = 0; n < 128; ++n) {
    CheckName(names.LookupInstrumentName(n, vuvoze::kCustomInstrumentSet));
    CheckName(names.LookupDrumName(n, vuvoze::kCustomDrumSet));
  }
  int first = 0, count = 0;
  names.GetDrumRange(vuvoze::kCustomDrumSet, &first, &count);
  if (first < 0 || count < 0 || first + count > 128) __builtin_trap();
  return 0;
}
