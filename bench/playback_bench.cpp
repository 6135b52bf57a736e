// Playback: how late the timing thread sends what comes due (100,000 events on the log sink,
// median, 99th percentile and worst in microseconds; the goal is a 99th percentile under
// 1 ms), and rendering a three-minute piano piece to WAV, in times faster than real time,
// beside FluidSynth's own MIDI file player rendering the same file in the same run.

#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "platform/timing/clock.h"
#include "platform/timing/fluid_output.h"
#include "platform/timing/timing_library.h"
#include "platform/timing/wav_render.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"

namespace {

namespace fs = std::filesystem;
using namespace vuvoze;

constexpr int kEvents = 100'000;
// Ticks a second of the lateness run: an event every tick, one each 100 microseconds.
constexpr uint32_t kTicksPerSecond = 10'000;
// At 10,000 records a second a full buffer lasts about 0.4 seconds, far longer than the 5 ms
// between refills.
constexpr size_t kBufferRecords = 4096;
constexpr int64_t kPieceSeconds = 180;

void BM_DispatchLatenessOnTheLogSink(benchmark::State& state) {
  for (auto _ : state) {
    CLogSink log(kEvents + 1024);
    TimingOptions options;
    options.realDevices = false;
    options.log = &log;
    CTimingLibrary timing(options);
    timing.Open();
    BufferHandle buffer = timing.AllocCircularBuffer(kBufferRecords);
    // The shift binds tighter than the OR, so the rate sits above the low byte that holds the
    // code: 10,000 << 8 is 2,560,000.
    timing.MidiMessage(Code(kCodeTicksPerSecond) | kTicksPerSecond << 8, 0);
    timing.PutEvent(buffer, PlaybackRecord{0, kStartMarker, kStartMarker, kNoReference, kNoReference});
    int put = 0;
    // Tops the buffer up and returns as soon as it is full. Because put is captured by reference,
    // the next call resumes at the first event not yet queued.
    auto fill = [&] {
      while (put < kEvents && !timing.IsBufFull(buffer)) {
        // Notes on and off by turns over 40 keys, one record a tick from tick 10 on.
        uint32_t key = 40 + uint32_t(put / 2 % 40);
        // Even counts switch a key on and the next odd count switches the same key off: 0 and 1
        // use key 40, 78 and 79 use key 79, and 80 starts again at 40.
        uint32_t word = put % 2 ? ShortMessage(0x80, uint8_t(key), 0) : ShortMessage(0x90, uint8_t(key), 90);
        timing.PutEvent(buffer, PlaybackRecord{10 + put, word, word, kNoReference, kNoReference});
        ++put;
      }
    };
    // The buffer is filled before the timer starts, so the first notes are already queued when
    // their ticks come due.
    fill();
    TimerData data;
    data.buffer = buffer;
    timing.EnableSound(1);
    timing.StartTimer(data);
    // The last event stands at tick 100,009, so this loop runs for about ten seconds, refilling
    // until the log has counted every event.
    while (log.Count() < size_t(kEvents)) {
      fill();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    timing.StopTimer();
    std::vector<int64_t> late;
    late.reserve(kEvents);
    // Read only after the timer is stopped. The result is positive when an event went out after
    // its due time.
    for (size_t i = 0; i < size_t(kEvents); ++i) late.push_back(log.At(i).micros - log.At(i).due);
    std::sort(late.begin(), late.end());
    state.counters["median_us"] = double(late[late.size() / 2]);
    // With 100,000 sorted values this is index 99,000, and the median above is index 50,000.
    state.counters["p99_us"] = double(late[late.size() * 99 / 100]);
    state.counters["max_us"] = double(late.back());
    state.counters["events"] = double(late.size());
    timing.Close();
  }
}
// One iteration is a whole run, and the counters are assigned rather than summed. Real time is
// reported because this thread mostly sleeps, which CPU time would not show.
BENCHMARK(BM_DispatchLatenessOnTheLogSink)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// What the machine itself allows: a bare thread with the timing thread's priority and timer
// slack sleeping to absolute times every 100 microseconds, its lateness measured the same way.
// The timing thread cannot be more punctual than this.
void BM_BareThreadWakeLatencyBaseline(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<int64_t> late;
    std::thread sleeper([&] {
      sched_param param{};
      // Half the highest FIFO priority, 49 on Linux where the maximum is 99. The lower bound of 1
      // keeps the value valid for a real-time policy.
      param.sched_priority = std::max(1, sched_get_priority_max(SCHED_FIFO) / 2);
      pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
      // The slack is in nanoseconds, so this is one microsecond. It applies to the calling thread,
      // which is why it is set inside the lambda.
      prctl(PR_SET_TIMERSLACK, 1000UL);
      CMonotonicClock clock;
      // Reserved before the first due time is taken, so that growing the vector never adds to a
      // measured lateness.
      late.reserve(kEvents);
      int64_t due = clock.NowMicros();
      for (int i = 0; i < kEvents; ++i) {
        // Each due time follows from the previous one, not from the wake-up, so one late wake does
        // not shift the later deadlines. The step is 1,000,000 / 10,000 = 100 microseconds.
        due += 1'000'000 / kTicksPerSecond;
        int64_t nanos = clock.ToSystemNanos(due);
        timespec ts{time_t(nanos / 1'000'000'000), long(nanos % 1'000'000'000)};
        // With an absolute time a deadline already past returns at once, so the thread catches up
        // after a long delay.
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        late.push_back(clock.NowMicros() - due);
      }
    });
    // The thread writes to late by reference, so it must have ended before the values are sorted.
    sleeper.join();
    std::sort(late.begin(), late.end());
    state.counters["median_us"] = double(late[late.size() / 2]);
    state.counters["p99_us"] = double(late[late.size() * 99 / 100]);
    state.counters["max_us"] = double(late.back());
  }
}
BENCHMARK(BM_BareThreadWakeLatencyBaseline)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A three-minute piano piece at 120: a left hand of broken chords in eighths and a right hand
// of quarters and eighths, as a format-0 file of division 96.
std::vector<uint8_t> PianoPiece() {
  std::vector<uint8_t> events;
  // Writes a MIDI variable-length number, seven bits a byte with the high bit set on all but the
  // last: 200 becomes 0x81 0x48.
  auto varlen = [&](uint32_t v) {
    std::vector<uint8_t> b{uint8_t(v & 0x7F)};
    while (v >>= 7) b.insert(b.begin(), uint8_t(0x80 | (v & 0x7F)));
    events.insert(events.end(), b.begin(), b.end());
  };
  auto add = [&](uint32_t delta, std::initializer_list<uint8_t> bytes) {
    varlen(delta);
    events.insert(events.end(), bytes);
  };
  // The tempo bytes 0x07A120 are 500,000 microseconds a quarter, which is 120 quarters a minute.
  add(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
  add(0, {0xC0, 0x00});
  const uint8_t chords[4][3] = {{48, 52, 55}, {45, 48, 52}, {41, 45, 48}, {43, 47, 50}};
  const uint8_t melody[8] = {72, 74, 76, 79, 77, 76, 74, 71};
  const int measures = int(kPieceSeconds / 2);  // 2 s a measure at 120 in 4/4
  for (int m = 0; m < measures; ++m) {
    const uint8_t* chord = chords[m % 4];
    for (int eighth = 0; eighth < 8; ++eighth) {
      uint8_t low = chord[eighth % 3];
      uint8_t high = melody[(m + eighth) % 8];
      add(0, {0x90, low, 70});
      add(0, {0x90, high, 90});
      // Only this event moves time on. 48 ticks are an eighth at division 96, so eight passes make
      // 384 ticks, one 4/4 measure.
      add(48, {0x80, low, 0});
      add(0, {0x80, high, 0});
    }
  }
  add(0, {0xFF, 0x2F, 0x00});
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
  uint32_t size = uint32_t(events.size());
  // The track length is big-endian and counts only the event bytes, so it is taken once all events
  // are written.
  file.insert(file.end(), {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
  file.insert(file.end(), events.begin(), events.end());
  return file;
}

// Owns a temporary folder for one benchmark, holding the MIDI piece and the rendered WAV. The
// process id in its name keeps simultaneous runs apart.
struct PieceFiles {
  PieceFiles() {
    folder = fs::temp_directory_path() / ("vuvoze-play-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    midi = folder / "piece.mid";
    std::vector<uint8_t> bytes = PianoPiece();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anyone reads it.
    std::ofstream(midi, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ~PieceFiles() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder, midi;
};

void BM_RenderPianoPieceToWav(benchmark::State& state) {
  PieceFiles files;
  for (auto _ : state) {
    CManualClock clock;
    TimingOptions options;
    options.clock = &clock;
    options.realDevices = false;
    CTimingLibrary timing(options);
    timing.Open();
    CPlaybackSystem system(timing);
    CMidDoc doc;
    if (!doc.m_Song.ReadMidiFile(files.midi.string()) || !doc.RebuildMeasureMap()) {
      state.SkipWithError("the piece could not be read");
      return;
    }
    CSequencePlayback& seq = CSequencePlayback::Attach(doc, system);
    std::string reason;
    auto render = CWavRender::Open(timing, clock, (files.folder / "ours.wav").string(), "", &reason);
    if (!render) {
      state.SkipWithError(reason.c_str());
      return;
    }
    // Loading the piece and opening the renderer stay outside the measured time.
    auto start = std::chrono::steady_clock::now();
    seq.m_Player.Start(&doc.m_Song, 0, 1, false, false);
    // Song time in microseconds, advanced 0.1 seconds a step until the player is idle.
    int64_t t = 0;
    while (!seq.m_Player.IsIdle()) render->RenderUntil(t += 100'000);
    render->Finish();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    // Audio seconds over elapsed seconds: 180 seconds rendered in 2 would give 90.
    state.counters["x_real_time"] = double(t) / 1e6 / seconds;
    // The playback is released while the timing library is still open.
    doc.m_pPlayback.reset();
    timing.Close();
  }
}
BENCHMARK(BM_RenderPianoPieceToWav)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

// FluidSynth's own file player and file renderer on the same piece and soundfont.
void BM_FluidSynthPlayerRendersTheSamePiece(benchmark::State& state) {
  PieceFiles files;
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
  for (auto _ : state) {
    fluid_settings_t* settings = new_fluid_settings();
    // Rate and period match those of the program's own output. Settings are filled in before the
    // synth is created from them.
    fluid_settings_setnum(settings, "synth.sample-rate", CFluidSynthOutput::kSampleRate);
    fluid_settings_setint(settings, "audio.period-size", CFluidSynthOutput::kPeriodFrames);
    fluid_settings_setnum(settings, "synth.gain", 0.6);
    std::string wav = (files.folder / "peer.wav").string();
    fluid_settings_setstr(settings, "audio.file.name", wav.c_str());
    fluid_settings_setstr(settings, "audio.file.type", "wav");
    // The player advances with the samples rendered instead of the system timer, so the piece can
    // run faster than real time.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, DefaultSoundFont().c_str(), 1);
    auto start = std::chrono::steady_clock::now();
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add(player, files.midi.string().c_str());
    fluid_file_renderer_t* renderer = new_fluid_file_renderer(synth);
    fluid_player_play(player);
    int64_t frames = 0;
    while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING) {
      if (fluid_file_renderer_process_block(renderer) != FLUID_OK) break;
      frames += CFluidSynthOutput::kPeriodFrames;
    }
    // Deleted before the time is read, so closing the WAV is counted, as Finish is in the
    // benchmark above.
    delete_fluid_file_renderer(renderer);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["x_real_time"] = double(frames) / CFluidSynthOutput::kSampleRate / seconds;
    // The player uses the synth and the synth uses the settings, so they are deleted in that
    // order.
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
  }
}
BENCHMARK(BM_FluidSynthPlayerRendersTheSamePiece)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

}  // namespace
