// The VEZ reader over arbitrary bytes: read into a fresh store; a file that reads must write,
// what is written must read again, and one more write and read must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "midi/drum_tracks.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "silent_ui.h"
#include "store/store_blocks.h"

namespace {

// Reads bytes into a fresh store and, when that succeeds, writes the score into *out.
bool ReadAndWrite(std::string_view bytes, std::string* out) {
  vuvoze::CScoreStore* store = vuvoze::CreateScoreStore();
  bool written = false;
  {
    vuvoze::CScoreContext context(store, nullptr);
    vuvoze::DrumTrackList drums;
    if (vuvoze::LoadVEZFromMemory(context, drums, bytes, "fuzz.vez")) {
      if (!vuvoze::EncodeVEZ(context, drums, *out)) __builtin_trap();  // a score that reads must write
      written = true;
    }
  }
  vuvoze::DestroyScoreStore(store);
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::SilentUi ui;
  static bool installed = (vuvoze::SetUserInterface(&ui), true);
  (void)installed;
  std::string first, second, third;
  if (!ReadAndWrite({reinterpret_cast<const char*>(data), size}, &first)) return 0;
  // Our own output must read. A block left with fewer than 128 free bytes grows once as it
  // is read, so the written form settles after one more round.
  if (!ReadAndWrite(first, &second)) __builtin_trap();
  if (!ReadAndWrite(second, &third) || third != second) __builtin_trap();
  return 0;
}
