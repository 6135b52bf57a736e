// The NIFF import over arbitrary bytes: a file the reader accepts is imported whole into a
// fresh score (every object of every staff through the store's insertions and the layout of
// the editor whose context it works through); refused or imported, nothing may crash or read
// outside the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "document/niff_import.h"
#include "editor/score_editor.h"
#include "platform/core/ui.h"
#include "silent_ui.h"
#include "store/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::SilentUi ui;
  static bool installed = (vuvoze::SetUserInterface(&ui), true);
  (void)installed;
  vuvoze::CScoreStore* store = vuvoze::CreateScoreStore();
  if (!store) return 0;
  vuvoze::ScoreHeader* h = vuvoze::InitScoreStore(store);
  {
    vuvoze::CScoreEditor editor(store, h);
    vuvoze::CNiffImport import(editor);
    import.ImportBytes(std::span<const uint8_t>(data, size), "fuzz.nif");
  }
  vuvoze::DestroyScoreStore(store);
  return 0;
}
