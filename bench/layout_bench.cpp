// Laying out a whole generated score of 100 pages of dense piano music, each page seven
// grand-staff systems of four measures, sixteen beamed sixteenths a staff and measure (chords
// of two notes on every other note, sharps). A score-part holds at most 64 pages, so the
// score is two parts of 64 and 36 pages, each held by a score of its own here. Every chord
// column of every staff is laid out, as after loading or recognising a score. The goal is the
// 100 pages in under a second on one core, under 10 ms a page; the counters give systems a
// second and the milliseconds a page (shown with an "s" by the library's inverted rate).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "editor/scene_score.h"
#include "editor/score_layout.h"
#include "piano_scene.h"
#include "store/staff_block.h"

namespace vuvoze::test {
namespace {

constexpr int kPartPages[] = {64, 36};  // a part holds at most 64 pages
constexpr int kPages = kPartPages[0] + kPartPages[1];

// Where building the score stopped, when it did.
std::string g_BuildFailure;

std::unique_ptr<SceneScore> BuildPart(int pages) {
  auto s = std::make_unique<SceneScore>();
  if (!AddPianoPages(*s, pages)) g_BuildFailure = "adding the pages";
  uint16_t id = 1;
  for (int p = 0; p < pages && g_BuildFailure.empty(); ++p)
    for (int y = 0; y < kPianoSystems; ++y)
      for (int t = 0; t < 2; ++t)
        if (!EngravePianoStaff(*s, p, y, t, id, {}))
          g_BuildFailure = "page " + std::to_string(p) + ", system " + std::to_string(y);
  return s;
}

SceneScore& Part(int i) {
  static std::unique_ptr<SceneScore> parts[] = {BuildPart(kPartPages[0]), BuildPart(kPartPages[1])};
  return *parts[i];
}

// Lays out both parts; the staves laid out, -1 when a layout failed.
int LayoutWholeScore() {
  int staves = 0;
  for (int i = 0; i < 2; ++i) {
    const int n = LayoutScoreChords(*Part(i).context);
    if (n < 0) return -1;
    staves += n;
  }
  return staves;
}

void BM_LayoutWholeScore(benchmark::State& state) {
  Part(0);
  if (!g_BuildFailure.empty()) {
    state.SkipWithError(("the score could not be built: " + g_BuildFailure).c_str());
    return;
  }
  if (const int staves = LayoutWholeScore(); staves != kPages * kPianoSystems * 2) {
    state.SkipWithError(("the score could not be laid out: " + std::to_string(staves)).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(LayoutWholeScore());
  const double iterations = double(state.iterations());
  state.counters["systems/s"] = benchmark::Counter(iterations * kPages * kPianoSystems, benchmark::Counter::kIsRate);
  // An inverted rate is seconds per counted item: pages counted in thousands give ms/page.
  state.counters["ms/page"] =
      benchmark::Counter(iterations * kPages / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutWholeScore)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvoze::test
