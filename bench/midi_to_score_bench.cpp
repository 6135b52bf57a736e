// MIDI to score: a MIDI file of 35,008 note events (four tracks of 547 measures of 4/4, eight
// eighths a measure of changing pitch, 4,376 notes a track) made into a new score as View >
// Convert MIDI to VEZ makes it, with the default options: analysis, layout, staff writing,
// the score's own sequence built. Reported in milliseconds a conversion. The sequence is read
// once, outside the timed part.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "convert/score_midi_service.h"
#include "document/emf_doc.h"
#include "document/score_doc_services.h"
#include "editor/store_services.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "platform/core/ui_recorder.h"
#include "store/score_editor_bridge.h"

namespace vuvoze {
namespace {

constexpr int kTracks = 4, kMeasures = 547, kEighthsAMeasure = 8, kDivision = 96;

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void PutVlq(std::vector<uint8_t>& b, uint32_t v) {
  uint8_t tmp[5];
  int n = 0;
  do {
    tmp[n++] = uint8_t(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n--) b.push_back(uint8_t(tmp[n] | (n ? 0x80 : 0)));
}

// A format-1 file: a conductor track, then kTracks tracks of eighths on their own channels.
std::vector<uint8_t> ManyNotes(int* events) {
  std::vector<uint8_t> b{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, uint8_t(kTracks + 1), 0, kDivision};
  auto track = [&](const std::vector<uint8_t>& body) {
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
  };
  track({0, 0xFF, 0x58, 4, 4, 2, 24, 8, 0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x2F, 0});
  *events = 0;
  for (int t = 0; t < kTracks; ++t) {
    std::vector<uint8_t> body;
    const int base = 48 + 7 * t;
    for (int i = 0; i < kMeasures * kEighthsAMeasure; ++i) {
      const uint8_t key = uint8_t(base + (i * 5 + t) % 14);
      PutVlq(body, 0);
      body.insert(body.end(), {uint8_t(0x90 | t), key, 90});
      PutVlq(body, kDivision / 2);
      body.insert(body.end(), {uint8_t(0x80 | t), key, 0});
      *events += 2;
    }
    body.insert(body.end(), {0, 0xFF, 0x2F, 0});
    track(body);
  }
  return b;
}

class FromMidiShell : public IScoreDocShell {
 public:
  uint32_t GetAppFlags() override { return kSourceMidi; }
};

void BM_MidiToScore(benchmark::State& state) {
  ScriptedUi ui;
  ScopedUserInterface scopedUi(ui);
  IScoreEditorBridge* previousBridge = InstallEditorStoreServices();
  CScoreMidiService midi;
  IScoreMidi* previousMidi = SetScoreMidi(&midi);
  FromMidiShell shell;
  IScoreDocShell* previousShell = SetScoreDocShell(&shell);
  int events = 0;
  const std::vector<uint8_t> bytes = ManyNotes(&events);
  CMidDoc source;
  if (!source.m_Song.ReadMidiData(bytes, "many.mid")) state.SkipWithError("the file was not read");
  midi.SetMidiToScoreSource(&source, [](MidiToScoreOptions&) { return true; });
  bool converted = true;
  for (auto _ : state) {
    auto doc = std::make_unique<CEMFDoc>();
    converted = converted && doc->OnNewDocument();
    state.PauseTiming();
    if (doc->GetScoreStore()) midi.RemoveScoreMidDoc(doc->GetScoreStore());
    doc.reset();
    state.ResumeTiming();
  }
  if (!converted) state.SkipWithError("the conversion failed");
  state.counters["events"] = events;
  midi.SetMidiToScoreSource(nullptr);
  SetScoreDocShell(previousShell);
  SetScoreMidi(previousMidi);
  SetScoreEditorBridge(previousBridge);
}
BENCHMARK(BM_MidiToScore)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vuvoze
