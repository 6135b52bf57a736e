// The input script of vuvoze_play --record over arbitrary bytes: a script is read whole or
// refused with the line at fault; one that reads has times that never go back and whole
// messages; a short one is recorded into a new sequence whose MIDI file is written and reads
// again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "play_tool.h"

namespace {

constexpr int64_t kRecordedMs = 20'000;  // longer scripts are read but not played (speed)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::vector<vuvoze::play::ScriptEvent> events;
  std::string error;
  if (!vuvoze::play::ReadInputScript(in, events, &error)) {
    if (error.rfind("line ", 0) != 0) __builtin_trap();
    return 0;
  }
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].ms < 0 || (i > 0 && events[i].ms < events[i - 1].ms)) __builtin_trap();
    if ((events[i].message & 0x80) == 0 || events[i].message >> 24) __builtin_trap();
  }
  if (!events.empty() && events.back().ms > kRecordedMs) return 0;
  vuvoze::play::Options options;
  options.scriptIn = fuzzing::WriteInput(data, size, "script.tsv").string();
  options.midiOut = (fuzzing::Folder() / "recorded.mid").string();
  std::ostringstream out, err;
  if (vuvoze::play::Run(options, out, err) != 0) __builtin_trap();  // a script that reads records
  vuvoze::CMidDoc recorded;
  if (!recorded.m_Song.ReadMidiFile(options.midiOut)) __builtin_trap();
  return 0;
}
