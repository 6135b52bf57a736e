// MIDI to score: a MIDI file of 35,008 note events (four tracks of 547 measures of 4/4, eight
// eighths a measure of changing pitch, 4,376 notes a track) made into a new score as View >
// Convert MIDI to VEZ makes it, with the default options: analysis, layout, staff writing,
// the score's own sequence built. Reported in milliseconds a conversion, with the time of each
// part of it (means over the iterations, from the progress display each stage opens):
// "read_ms" the sequence read and its notes analysed, "stage1_ms" the staves written,
// "stage3_ms" their rests and ties arranged, "stage2_ms" the score's own sequence built. The
// sequence is read once, outside the timed part.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_app.h"

#include "convert/score_midi_service.h"
#include "document/emf_doc.h"
#include "document/score_doc_services.h"
#include "editor/store_services.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "platform/core/ui.h"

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

// A user interface that answers nothing and notes when each progress display opens and
// closes: the stages of a conversion, timed.
class StageClock final : public IUserInterface {
 public:
  using Clock = std::chrono::steady_clock;
  class Display final : public IProgressDisplay {
   public:
    Display(StageClock& clock, std::string text) : m_clock(clock), m_text(std::move(text)), m_start(Clock::now()) {}
    ~Display() override {
      m_clock.m_ms[m_text] += std::chrono::duration<double, std::milli>(Clock::now() - m_start).count();
    }
    void SetText(const std::string&) override {}
    void SetBar(int, int, int) override {}
    bool Pump() override { return true; }
    bool Alive() const override { return true; }

   private:
    StageClock& m_clock;
    std::string m_text;
    Clock::time_point m_start;
  };
  int MessageBox(const std::string&, const std::string&, unsigned style) override { return DefaultButton(style); }
  int CheckedMessageBox(const std::string&, const std::string&, const std::string&, unsigned style, bool*) override {
    return DefaultButton(style);
  }
  std::unique_ptr<IProgressDisplay> OpenProgress(const std::string& text, bool) override {
    if (m_first == Clock::time_point{}) m_first = Clock::now();
    return std::make_unique<Display>(*this, text);
  }
  void WaitCursor(bool) override {}
  // Milliseconds a display of a text was open, summed; the time before the first opened.
  std::map<std::string, double> m_ms;
  Clock::time_point m_first{};
};

void BM_MidiToScore(benchmark::State& state) {
  // The staff names are measured in the score's fonts: they need the application object.
  if (!bench::EnsureApplication()) {
    state.SkipWithError("no application object");
    return;
  }
  StageClock ui;
  ScopedUserInterface scopedUi(ui);
  CScoreMidiService midi(&EditorStoreServices());
  IScoreMidi* previousMidi = SetScoreMidi(&midi);
  FromMidiShell shell;
  IScoreDocShell* previousShell = SetScoreDocShell(&shell);
  int events = 0;
  const std::vector<uint8_t> bytes = ManyNotes(&events);
  CMidDoc source;
  if (!source.m_Song.ReadMidiData(bytes, "many.mid")) state.SkipWithError("the file was not read");
  midi.SetMidiToScoreSource(&source, [](MidiToScoreOptions&) { return true; });
  bool converted = true;
  double readMs = 0;
  for (auto _ : state) {
    const auto start = StageClock::Clock::now();
    ui.m_first = {};
    auto doc = std::make_unique<CEMFDoc>();
    converted = converted && doc->OnNewDocument();
    state.PauseTiming();
    if (ui.m_first != StageClock::Clock::time_point{})
      readMs += std::chrono::duration<double, std::milli>(ui.m_first - start).count();
    if (doc->GetScoreStore()) midi.RemoveScoreMidDoc(doc->GetScoreStore());
    doc.reset();
    state.ResumeTiming();
  }
  if (!converted) state.SkipWithError("the conversion failed");
  state.counters["events"] = events;
  const double n = double(std::max<int64_t>(1, state.iterations()));
  state.counters["read_ms"] = readMs / n;
  for (const auto& [text, ms] : ui.m_ms) {
    if (text.find("Stage 1") != std::string::npos) state.counters["stage1_ms"] = ms / n;
    if (text.find("Stage 2") != std::string::npos) state.counters["stage2_ms"] = ms / n;
    if (text.find("Stage 3") != std::string::npos) state.counters["stage3_ms"] = ms / n;
  }
  midi.SetMidiToScoreSource(nullptr);
  SetScoreDocShell(previousShell);
  SetScoreMidi(previousMidi);
}
BENCHMARK(BM_MidiToScore)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vuvoze
