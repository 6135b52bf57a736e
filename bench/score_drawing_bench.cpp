// Drawing a full page of dense piano music into an image: seven grand-staff systems of four
// measures, each measure sixteen beamed sixteenths a staff (chords of two notes on every
// other beat, accidentals, a slur and a dynamic a measure). The goal is a page within one
// frame (8 ms) at screen resolution, a 300 dpi page shown at 96 dpi (zoom 8/25); the page at
// full size (zoom 1/1) is measured beside it. A paint makes its drawing context afresh, as a
// view's paint does.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>

#include "editor/engraving.h"
#include "editor/music_font.h"
#include "editor/scene_score.h"
#include "editor/score_drawer.h"
#include "platform/gfx/draw_context.h"

namespace vuvoze::test {
namespace {

constexpr int kSystems = 7;
constexpr int kMeasures = 4;
constexpr int kNotesPerMeasure = 16;
constexpr int kSystemTop = 300, kSystemStep = 400, kStaffGap = 140;
constexpr int kLeft = 250, kRight = 2450;

QGuiApplication* App() {
  static int argc = 1;
  static char name[] = "vuvoze_benchmarks";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
  return app;
}

// The page, built once.
SceneScore& PianoPage() {
  static std::unique_ptr<SceneScore> page = [] {
    auto score = std::make_unique<SceneScore>();
    score->SetStaves({0x100 | 0x200, 0x100 | 0x400});
    score->AddPage();
    for (int s = 0; s < kSystems; ++s) {
      const int top = kSystemTop + s * kSystemStep;
      score->AddSystem(
          0, Rect16(kLeft, top, kRight, top + 2 * kSceneStaffHeight + kStaffGap),
          {{Rect16(kLeft, top, kRight, top + kSceneStaffHeight)},
           {Rect16(kLeft, top + kSceneStaffHeight + kStaffGap, kRight, top + 2 * kSceneStaffHeight + kStaffGap)}});
    }
    uint16_t id = 1;
    for (int s = 0; s < kSystems; ++s)
      for (int t = 0; t < 2; ++t) {
        score->Enter(1, 0, s, t);
        Engraver e(*score, 1);
        e.SetNeighbours(t == 0 ? kSceneStaffHeight + kStaffGap : 0, t == 1 ? kStaffGap : 0);
        e.Clef(20, t == 0 ? 1 : 2);
        e.KeySignature(100, t == 0 ? 1 : 2, 0, 0, 16, 3);
        const int measureWidth = (kRight - kLeft - 260) / kMeasures;
        for (int m = 0; m < kMeasures; ++m) {
          const int x0 = 260 + m * measureWidth;
          for (int group = 0; group < 4; ++group) {
            std::vector<ChordSpec> chords;
            for (int n = 0; n < 4; ++n) {
              ChordSpec c;
              c.x = x0 + (group * 4 + n) * (measureWidth - 40) / kNotesPerMeasure;
              c.value = 6;
              c.up = t == 1;
              const int step = 129 + (group * 2 + n) % 7;
              c.notes = {NoteSpec(step, n == 1 ? 0x80 : 0)};
              if (n % 2 == 0) c.notes.push_back(NoteSpec(step + 4));
              c.levelsLeft = n == 0 ? 0 : 2;
              c.levelsRight = n == 3 ? 0 : 2;
              chords.push_back(c);
            }
            const int tip = t == 1 ? -30 : 110;
            e.BeamRun(chords, 2, tip, tip - 10, id++);
          }
          e.Slur(Engraver::NotePoint(x0, 137, false), Engraver::NotePoint(x0 + measureWidth / 2, 138, false), false,
                 id++);
          if (t == 0) e.Dynamic(x0, 120, 7);
          e.Barline(x0 + measureWidth - 20, 129, s * kMeasures + m + 1);
        }
      }
    return score;
  }();
  return *page;
}

void DrawPage(benchmark::State& state, int num, int den) {
  App();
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
