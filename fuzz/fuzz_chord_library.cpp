// The guitar-chord library readers over arbitrary bytes: the library file (every version) and
// the compact form of the built-in library. A file the reader takes is checked whole: every
// text ends within its field, its labels compose, it sorts, and written again it reads back
// as the same entries; the compact form likewise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "structure/guitar_chord_lib.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Exercise(const vuvoze::CGuitarChordLib& lib) {
  for (int i = 0; i < lib.GetCount(); ++i) {
    const vuvoze::GuitarChordDef& d = *lib.At(i);
    Check(vuvoze::ChordTextsTerminated(d));
    Check(!vuvoze::ComposeChordLabel(d, vuvoze::kChordShortTonality).empty());
    vuvoze::ChordShapesMatch(d, *lib.At(0));
  }
  int index = lib.GetCount() - 1;
  lib.CountLabel(&index);
  if (lib.GetCount() > 0) lib.FindExact(*lib.At(lib.GetCount() - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::vector<vuvoze::GuitarChordDef> entries;
  uint32_t version = 0;
  std::vector<std::string> args;
  if (vuvoze::CGuitarChordLib::ParseFile(bytes, &entries, &version, &args) == 0) {
    Check(version >= 1 && version <= 3 && args.empty());
    vuvoze::CGuitarChordLib lib;
    for (const vuvoze::GuitarChordDef& d : entries) lib.Append(d);
    Exercise(lib);
    if (lib.GetCount() <= 64) lib.Sort();
    const std::vector<uint8_t> again = lib.FileBytes();
    std::vector<vuvoze::GuitarChordDef> back;
    Check(vuvoze::CGuitarChordLib::ParseFile(again, &back, &version, &args) == 0);
    Check(back.size() == size_t(lib.GetCount()));
    Check(back.empty() || std::memcmp(back.data(), lib.At(0), back.size() * sizeof back[0]) == 0);
  } else {
    Check(entries.empty());
  }

  vuvoze::CGuitarChordLib compact;
  if (compact.LoadCompact(bytes) > 0) {
    Exercise(compact);
    const std::vector<uint8_t> again = compact.CompactForm();
    vuvoze::CGuitarChordLib back;
    Check(back.LoadCompact(again) == compact.GetCount());
    Check(back.CompactForm() == again);
  } else {
    Check(compact.GetCount() == 0);
  }
  return 0;
}
