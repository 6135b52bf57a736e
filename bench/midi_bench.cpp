// Loading and saving a Standard MIDI File of about 1 MB with 16 tracks, in MB and events per
// second, beside Debian's midicsv converting the same file to text in the same run (the
// ratio midicsv time / our load time is reported as a counter of the midicsv benchmark).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "midi/mid_doc.h"
#include "platform/core/ui_recorder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vuvoze::CMidDoc;

constexpr int kTracks = 16;
constexpr size_t kTargetBytes = 1000000;
constexpr int kPeerRuns = 5;  // our loads timed beside each midicsv measurement

// The file and its number of events: a tempo track and 15 tracks of notes, controllers and
// pitch bends on their own channels, written byte by byte from the file format.
struct BenchFile {
  BenchFile() {
    folder = fs::temp_directory_path() / ("vuvoze-midi-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    path = folder / "bench.mid";
    out = folder / "saved.mid";
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0x01, 0xE0};
    size_t perTrack = kTargetBytes / kTracks;
    for (int t = 0; t < kTracks; ++t) {
      std::vector<uint8_t> data;
      auto add = [&](std::initializer_list<uint8_t> b) {
        data.insert(data.end(), b);
        ++events;
      };
      if (t == 0) {
        add({0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
        for (uint32_t i = 0; data.size() + 12 < perTrack; ++i)
          add({0x83, 0x60, 0xFF, 0x51, 0x03, 0x07, uint8_t(0xA1 + i % 8), 0x20});
      } else {
        uint8_t channel = uint8_t(t - 1);
        add({0x00, uint8_t(0xC0 | channel), uint8_t(t * 5)});
        for (uint32_t i = 0; data.size() + 16 < perTrack; ++i) {
          uint8_t key = uint8_t(36 + (i * 7 + t) % 60);
          add({0x00, uint8_t(0x90 | channel), key, uint8_t(40 + i % 80)});
          add({0x78, key, 0x00});  // running status: a note-on of velocity 0 ends it
          if (i % 8 == 0) add({0x00, uint8_t(0xB0 | channel), 0x07, uint8_t(i % 128)});
          if (i % 16 == 0) add({0x00, uint8_t(0xE0 | channel), uint8_t(i % 128), 0x40});
        }
      }
      add({0x00, 0xFF, 0x2F, 0x00});
      uint32_t n = uint32_t(data.size());
      bytes.insert(bytes.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
      bytes.insert(bytes.end(), data.begin(), data.end());
    }
    size = bytes.size();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
  }
  ~BenchFile() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder, path, out;
  size_t size = 0;
  int64_t events = 0;
};

BenchFile& File() {
  static BenchFile file;
  return file;
}

// A document that reads the file, with messages going to a recorder.
struct Session {
  Session() : scope(ui) {}
  vuvoze::ScriptedUi ui;
  vuvoze::ScopedUserInterface scope;
  CMidDoc doc;
  bool Load() {
    doc.DeleteContents();
    return doc.m_Song.ReadMidiFile(File().path.string()) == 1;
  }
};

void Report(benchmark::State& state) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(File().size));
  state.SetItemsProcessed(int64_t(state.iterations()) * File().events);
  state.counters["events"] = double(File().events);
}

void BM_MidiLoad(benchmark::State& state) {
  Session session;
  for (auto _ : state) {
    if (!session.Load()) state.SkipWithError("load failed");
  }
  Report(state);
}
BENCHMARK(BM_MidiLoad)->Unit(benchmark::kMillisecond);

void BM_MidiSaveToMemory(benchmark::State& state) {
  Session session;
  if (!session.Load() || !session.doc.RebuildMeasureMap()) state.SkipWithError("load failed");
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    if (!session.doc.m_Song.WriteMidiData(vuvoze::kWriteFormat1, bytes)) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  Report(state);
}
BENCHMARK(BM_MidiSaveToMemory)->Unit(benchmark::kMillisecond);

void BM_MidiSaveFile(benchmark::State& state) {
  Session session;
  if (!session.Load() || !session.doc.RebuildMeasureMap()) state.SkipWithError("load failed");
  for (auto _ : state) {
    // Through a temporary file that is flushed to disk and renamed over the old one.
    if (!session.doc.SaveMidiFile(File().out.string(), vuvoze::kWriteFormat1)) state.SkipWithError("save failed");
  }
  Report(state);
}
BENCHMARK(BM_MidiSaveFile)->Unit(benchmark::kMillisecond);

// Runs midicsv on the file, its text output discarded; false when it cannot run.
bool RunMidicsv() {
  const char* argv[] = {"midicsv", File().path.c_str(), "/dev/null", nullptr};
  pid_t pid;
  if (::posix_spawnp(&pid, "midicsv", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_MidicsvConvert(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Session session;
  double peerSeconds = 0, ourSeconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    if (!RunMidicsv()) {
      state.SkipWithError("midicsv is not installed (scripts/setup installs it)");
      break;
    }
    peerSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    auto ours = Clock::now();
    for (int i = 0; i < kPeerRuns; ++i) session.Load();
    ourSeconds += std::chrono::duration<double>(Clock::now() - ours).count() / kPeerRuns;
    state.ResumeTiming();
  }
  Report(state);
  if (ourSeconds > 0) state.counters["midicsv_time_over_vuvoze_load"] = peerSeconds / ourSeconds;
}
BENCHMARK(BM_MidicsvConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
