// Drawing a full page of dense piano music into an image: seven grand-staff systems of four
// measures, each measure sixteen beamed sixteenths a staff (chords of two notes on every
// other beat, accidentals, a slur and a dynamic a measure). The goal is a page within one
// frame (8 ms) at screen resolution, a 300 dpi page shown at 96 dpi (zoom 8/25); the page at
// full size (zoom 1/1) is measured beside it. A paint makes its drawing context afresh, as a
// view's paint does.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include "bench_app.h"

#include "editor/music_font.h"
#include "editor/scene_score.h"
#include "editor/score_drawer.h"
#include "piano_scene.h"
#include "platform/gfx/draw_context.h"

namespace vuvoze::test {
namespace {

// The page, built once: with key signatures, slurs and dynamics.
SceneScore& PianoPage() {
  static std::unique_ptr<SceneScore> page = [] {
    auto score = std::make_unique<SceneScore>();
    AddPianoPages(*score, 1);
    PianoOptions options;
    options.keySignature = options.slurs = options.dynamics = true;
    options.sharpedSeconds = false;
    uint16_t id = 1;
    for (int s = 0; s < kPianoSystems; ++s)
      for (int t = 0; t < 2; ++t) EngravePianoStaff(*score, 0, s, t, id, options);
    return score;
  }();
  return *page;
}

void DrawPage(benchmark::State& state, int num, int den) {
  bench::EnsureApplication();
  if (LoadMusicFont().isEmpty()) {
    state.SkipWithError("the music font is fetched by scripts/setup");
    return;
  }
  SceneScore& score = PianoPage();
  const CZoomRatio zoom(num, den);
  QImage image(zoom.Scale(2550), zoom.Scale(3300), QImage::Format_RGB32);
  score.Enter(1, 0, 0, 0);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    CDrawContext dc(&painter);
    benchmark::DoNotOptimize(DrawScorePage(*score.context, 1, dc, zoom, false));
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(image.width()) + "x" + std::to_string(image.height()) + " pixels");
}

void BM_DrawPianoPageAtScreenResolution(benchmark::State& state) { DrawPage(state, 8, 25); }
void BM_DrawPianoPageAtFullSize(benchmark::State& state) { DrawPage(state, 1, 1); }
BENCHMARK(BM_DrawPianoPageAtScreenResolution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPianoPageAtFullSize)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvoze::test
