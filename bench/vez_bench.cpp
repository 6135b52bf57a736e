// VEZ score files: encoding a generated 100-page score, reading it back into a fresh store,
// and saving it to disk (a temporary file, flushed, renamed over the old one), in bytes per
// second of the file. The score is built outside the timed part: two score-parts of 50
// pages, four systems of four staves a page, every staff holding one record of every kind,
// a text and lyrics (about 1,700 bytes of file a staff).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "document/vez_test_score.h"
#include "midi/drum_tracks.h"
#include "platform/core/files.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"

namespace vuvoze {
namespace {

const test::ScoreShape kHundredPages{.parts = 2, .pages = 50, .systems = 4, .staves = 4};

// The score, made once for all the benchmarks of this file.
test::VezTestScore& Score() {
  static test::VezTestScore score(kHundredPages);
  return score;
}

void BM_VezEncode100Pages(benchmark::State& state) {
  test::VezTestScore& score = Score();
  std::string file;
  for (auto _ : state) {
    if (!score.ok || !EncodeVEZ(*score.context, score.drums, file)) {
      state.SkipWithError("the score could not be written");
      return;
    }
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  state.counters["file_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_VezEncode100Pages)->Unit(benchmark::kMillisecond);

void BM_VezLoad100Pages(benchmark::State& state) {
  test::VezTestScore& score = Score();
  std::string file;
  if (!score.ok || !EncodeVEZ(*score.context, score.drums, file)) {
    state.SkipWithError("the score could not be written");
    return;
  }
  for (auto _ : state) {
    // A load makes its store and its blocks; the store is destroyed outside the timing.
    CScoreStore* store = CreateScoreStore();
    auto context = std::make_unique<CScoreContext>(store, nullptr);
    DrumTrackList drums;
    const bool read = LoadVEZFromMemory(*context, drums, file, "bench.vez");
    state.PauseTiming();
    context.reset();
    DestroyScoreStore(store);
    state.ResumeTiming();
    if (!read) {
      state.SkipWithError("the file could not be read");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_VezLoad100Pages)->Unit(benchmark::kMillisecond);

void BM_VezSave100PagesToDisk(benchmark::State& state) {
  test::VezTestScore& score = Score();
  const std::filesystem::path path = files::TempFolder() / "vuvoze-bench-score.vez";
  for (auto _ : state) {
    if (!score.ok || !SaveVEZ(*score.context, score.drums, path.string())) {
      state.SkipWithError("the score could not be saved");
      return;
    }
  }
  std::error_code ec;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path, ec)));
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_VezSave100PagesToDisk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvoze
